#include "platform/Extended64.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>

namespace zarn {
namespace {

using U128 = unsigned __int128;

// The x87 format's smallest place: denormals have 63 bits below 2^-16382.
constexpr int kMinLastPlace = -16445;
// The quad format: 112 fraction bits, exponent bias 16383, smallest place 2^-16494.
constexpr int kQuadFraction = 112;
constexpr int kQuadBias = 16383;
constexpr int kQuadMaxBiased = 32767;

struct TParts {
  bool negative = false;
  U128 m = 0;  // value = ±m · 2^exp
  int exp = 0;
};

int TopBit(U128 m) {
  const auto hi = static_cast<std::uint64_t>(m >> 64);
  return hi ? 127 - __builtin_clzll(hi) : 63 - __builtin_clzll(static_cast<std::uint64_t>(m));
}

int TrailingZeros(U128 m) {
  const auto lo = static_cast<std::uint64_t>(m);
  return lo ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(static_cast<std::uint64_t>(m >> 64));
}

bool IsSpecial(TQuad v) { return v == 0 || v != v || v - v != 0; }  // zero, NaN or infinity

// A finite, non-zero quad as sign, integer significand and exponent, the significand without
// trailing zeros (at most 64 bits for every value this type holds).
TParts Split(TQuad v) {
  std::uint64_t word[2];
  static_assert(sizeof(TQuad) == sizeof word);
  std::memcpy(word, &v, sizeof word);  // little-endian: low word first
  const std::uint64_t hi = word[1];
  TParts p;
  p.negative = hi >> 63;
  const int biased = static_cast<int>((hi >> 48) & 0x7FFF);
  p.m = (static_cast<U128>(hi & 0xFFFFFFFFFFFFull) << 64) | word[0];
  if (biased == 0) {
    p.exp = 1 - kQuadBias - kQuadFraction;
  } else {
    p.m |= static_cast<U128>(1) << kQuadFraction;
    p.exp = biased - kQuadBias - kQuadFraction;
  }
  const int zeros = TrailingZeros(p.m);
  p.m >>= zeros;
  p.exp += zeros;
  return p;
}

// ±m · 2^exp as a quad; m · 2^exp must be a multiple of 2^-16494 with m < 2^113 (or overflow).
TQuad Compose(bool negative, U128 m, int exp) {
  if (m == 0) return negative ? -TQuad(0) : TQuad(0);
  const int top = TopBit(m);
  int biased = exp + top + kQuadBias;
  U128 fraction;
  if (biased >= kQuadMaxBiased) {
    const TQuad inf = static_cast<TQuad>(__builtin_inf());
    return negative ? -inf : inf;
  }
  if (biased <= 0) {  // a quad denormal: the fraction holds m at the place 2^-16494
    fraction = m << (exp - (1 - kQuadBias - kQuadFraction));
    biased = 0;
  } else {
    fraction = (m << (kQuadFraction - top)) & ((static_cast<U128>(1) << kQuadFraction) - 1);
  }
  const std::uint64_t word[2] = {static_cast<std::uint64_t>(fraction), (static_cast<std::uint64_t>(negative) << 63) |
                                                                           (static_cast<std::uint64_t>(biased) << 48) |
                                                                           static_cast<std::uint64_t>(fraction >> 64)};
  TQuad v;
  std::memcpy(&v, word, sizeof word);
  return v;
}

// Rounds ±m · 2^exp to a 64-bit significand (or the denormal places), to nearest, ties to even.
// m may carry a sticky bit jammed into its lowest place when at least two places are dropped.
TQuad Round(bool negative, U128 m, int exp) {
  if (m == 0) return Compose(negative, 0, 0);
  const int top = TopBit(m);
  int drop = top - 63;
  if (kMinLastPlace - exp > drop) drop = kMinLastPlace - exp;
  if (drop > 0) {
    if (drop > 128) return Compose(negative, 0, 0);  // below half of the smallest place
    const U128 rest = drop == 128 ? m : m & ((static_cast<U128>(1) << drop) - 1);
    const U128 half = static_cast<U128>(1) << (drop - 1);
    m = drop == 128 ? 0 : m >> drop;
    exp += drop;
    if (rest > half || (rest == half && (m & 1))) ++m;
  }
  return Compose(negative, m, exp);
}

// Brings a significand to [2^63, 2^64), adjusting the exponent.
void Normalize(TParts& p) {
  const int shift = 63 - TopBit(p.m);
  p.m <<= shift;
  p.exp -= shift;
}

// The integer square root of n, n < 2^128.
U128 IntegerSqrt(U128 n) {
  if (n == 0) return 0;
  // Newton's iteration from above converges down to the floor.
  U128 r = static_cast<U128>(1) << ((TopBit(n) + 2) / 2);
  for (;;) {
    const U128 next = (r + n / r) >> 1;
    if (next >= r) break;
    r = next;
  }
  return r;
}

}  // namespace

TExtended64::TExtended64(TQuad v) : value_(v) {
  if (IsSpecial(v)) return;
  const TParts p = Split(v);
  value_ = Round(p.negative, p.m, p.exp);
}

TExtended64 operator*(TExtended64 a, TExtended64 b) {
  if (IsSpecial(a.value_) || IsSpecial(b.value_)) return TExtended64::Exact(a.value_ * b.value_);
  const TParts x = Split(a.value_), y = Split(b.value_);
  // Both significands have at most 64 bits: the product is exact in 128.
  return TExtended64::Exact(Round(x.negative != y.negative, x.m * y.m, x.exp + y.exp));
}

TExtended64 operator+(TExtended64 a, TExtended64 b) {
  if (IsSpecial(a.value_) || IsSpecial(b.value_)) return TExtended64::Exact(a.value_ + b.value_);
  TParts x = Split(a.value_), y = Split(b.value_);
  Normalize(x);
  Normalize(y);
  if (y.exp > x.exp || (y.exp == x.exp && y.m > x.m)) std::swap(x, y);  // x is the larger
  // 62 spare places below each significand: the smaller one is shifted exactly while the exponents
  // differ by up to 62; beyond that it only decides the sticky bit, far below the rounding place.
  const U128 big = x.m << 62;
  U128 small = y.m << 62;
  const int distance = x.exp - y.exp;
  if (distance >= 128) {
    small = 1;
  } else if (distance > 0) {
    const bool sticky = (small & ((static_cast<U128>(1) << distance) - 1)) != 0;
    small = (small >> distance) | sticky;
  }
  const bool subtract = x.negative != y.negative;
  const U128 sum = subtract ? big - small : big + small;
  // An exact zero difference is +0 when rounding to nearest.
  return TExtended64::Exact(Round(sum == 0 ? false : x.negative, sum, x.exp - 62));
}

TExtended64 operator/(TExtended64 a, TExtended64 b) {
  if (IsSpecial(a.value_) || IsSpecial(b.value_)) return TExtended64::Exact(a.value_ / b.value_);
  TParts x = Split(a.value_), y = Split(b.value_);
  Normalize(x);
  Normalize(y);
  // 2^64·x / y lies in (2^63, 2^65); two more quotient bits and a sticky bit for the rest.
  const U128 n = x.m << 64;
  U128 q = n / y.m, r = n % y.m;
  q = (q << 2) | ((r << 2) / y.m);
  r = (r << 2) % y.m;
  return TExtended64::Exact(Round(x.negative != y.negative, q | (r != 0), x.exp - y.exp - 66));
}

bool IsNaN(TExtended64 v) { return v.Value() != v.Value(); }

bool IsFinite(TExtended64 v) { return v.Value() - v.Value() == 0; }

TExtended64 Abs(TExtended64 v) { return v < 0 ? -v : v; }

TExtended64 RoundedSqrt(TExtended64 v) {
  const TQuad x = v.Value();
  if (IsSpecial(x) || x < 0) {
    if (x < 0 || x != x) return TExtended64::Exact(x != x ? x : (x - x) / (x - x));  // NaN
    return v;  // ±0 and +infinity are their own roots
  }
  TParts p = Split(x);
  Normalize(p);
  // sqrt(m · 2^e) with m · 2^k in [2^126, 2^128) and e - k even.
  const int k = ((p.exp - 64) % 2 == 0) ? 64 : 63;
  const U128 n = p.m << k;
  U128 r = IntegerSqrt(n);
  // r has 64 bits; the root lies above r + 1/2 exactly when n - r² > r (it is never a tie).
  if (n - r * r > r) ++r;
  return TExtended64::Exact(Round(false, r, (p.exp - k) / 2));
}

std::ostream& operator<<(std::ostream& out, TExtended64 v) {
  // Exact in hexadecimal: sign, 64-bit significand and exponent.
  if (IsNaN(v)) return out << "nan";
  if (!IsFinite(v)) return out << (v < 0 ? "-inf" : "inf");
  if (v == 0) return out << (v.Value() < 0 || 1 / v.Value() < 0 ? "-0" : "0");
  const TParts p = Split(v.Value());
  const auto flags = out.flags();
  out << (p.negative ? "-0x" : "0x") << std::hex << static_cast<std::uint64_t>(p.m) << std::dec << "p" << p.exp;
  out.flags(flags);
  return out;
}

}  // namespace zarn
