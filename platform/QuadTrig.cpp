#include "platform/QuadTrig.h"

#include <cmath>
#include <cstdint>

namespace zarn {
namespace {

// π/2 in three pieces: the first two have 49 significant bits, so that k times either is exact
// for any k below 2^63, and the third carries on to 211 bits in all; enough for the cancellation
// that a 64-bit argument near a multiple of π/2 can cause.
// (Quad literals need GNU extensions: the third piece is the exact sum of two 64-bit ones.)
constexpr __float128 kHalfPi1 = 0x1.921fb54442d1p+0L;
constexpr __float128 kHalfPi2 = 0x1.08d313198a2ep-49L;
constexpr __float128 kHalfPi3 = __float128(0x1.b839a252049c111p-104L) + __float128(0x4cf98e804177dp-216L);
constexpr long double kTwoOverPi = 0x1.45f306dc9c882a54p-1L;

// Taylor series for |r| <= π/4 (a little more when the quadrant is chosen one off): the first
// omitted terms are below 2^-120.
constexpr int kTerms = 17;

struct TSeries {
  __float128 sin[kTerms], cos[kTerms];  // (-1)^i / (2i + 1)! and (-1)^i / (2i)!
  TSeries() {
    __float128 f = 1;
    for (int n = 0; n < 2 * kTerms; ++n) {
      if (n > 0) f /= n;
      const __float128 term = (n / 2) % 2 == 0 ? f : -f;
      if (n % 2 == 0)
        cos[n / 2] = term;
      else
        sin[n / 2] = term;
    }
  }
};

const TSeries& Series() {
  static const TSeries series;
  return series;
}

__float128 Polynomial(const __float128 (&c)[kTerms], __float128 r2) {
  __float128 sum = c[kTerms - 1];
  for (int i = kTerms - 2; i >= 0; --i) sum = sum * r2 + c[i];
  return sum;
}

// sin and cos of x: x = k·π/2 + r, then the quadrant's pair of series.
__float128 Quadrant(long double x, bool cosine) {
  const long double k = std::nearbyint(x * kTwoOverPi);
  const __float128 kq = k;
  const __float128 r = ((__float128(x) - kq * kHalfPi1) - kq * kHalfPi2) - kq * kHalfPi3;
  const __float128 r2 = r * r;
  const TSeries& s = Series();
  // Quadrant k mod 4 (k may be negative): sin(r), cos(r), -sin(r), -cos(r) for the sine; the
  // cosine is a quadrant further on.
  const int quadrant = static_cast<int>(static_cast<std::int64_t>(std::fmod(k, 4.0L)) & 3) + (cosine ? 1 : 0);
  const bool useCos = quadrant % 2 == 1;
  const __float128 value = useCos ? Polynomial(s.cos, r2) : r * Polynomial(s.sin, r2);
  return quadrant % 4 >= 2 ? -value : value;
}

}  // namespace

__float128 QuadSin(long double x) { return Quadrant(x, false); }
__float128 QuadCos(long double x) { return Quadrant(x, true); }

}  // namespace zarn
