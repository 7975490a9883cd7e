// Extended-precision helpers. `Extended` carries a 64-bit significand: `long double` where that is
// the x87 format (x86-64), otherwise a type that rounds exactly as it does (WebAssembly, whose long
// double is IEEE quad). Results are rounded to double (to nearest, ties to even) where they are
// stored. Every helper refuses to let a NaN or an infinity through silently: it raises the typed
// error instead.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/MathErrors.h"

#if LDBL_MANT_DIG == 64
#define ZARN_X87_EXTENDED 1
#else
#include "platform/Extended64.h"
#define ZARN_X87_EXTENDED 0
#endif

namespace zarn {

#if ZARN_X87_EXTENDED
using Extended = long double;
inline bool IsNaN(Extended v) { return std::isnan(v); }
inline bool IsFinite(Extended v) { return std::isfinite(v); }
inline Extended Abs(Extended v) { return std::fabs(v); }
inline Extended RoundedSqrt(Extended v) { return std::sqrt(v); }
// A constant written with at most 64 significant bits.
inline constexpr Extended ExactExtended(long double v) { return v; }
#else
using Extended = TExtended64;
inline constexpr Extended ExactExtended(long double v) { return TExtended64::Exact(v); }
#endif

// π/180, π/60 and 2π held to a 64-bit significand (0.0174532925199432957692, π/60 as the 64-bit π
// divided by 60 and rounded, 6.28318530717958647693), written exactly.
inline constexpr Extended kDegToRad = ExactExtended(0x8.efa351294e9c8aep-9L);
inline constexpr Extended kPiOver60 = ExactExtended(0xd.6774f9bdf5ead05p-8L);
inline constexpr Extended kTwoPi = ExactExtended(0xc.90fdaa22168c235p-1L);

// Raises the error that a non-finite result stands for: NaN is an invalid operation, an infinity
// an overflow. An infinite argument also counts as an overflow: no infinity travels on.
[[noreturn]] void RaiseNonFinite(Extended value);

// Rounds an extended intermediate to double; raises when the result is not finite.
inline double ToDouble(Extended value) {
  const double d = static_cast<double>(value);
  if (!std::isfinite(d)) [[unlikely]]
    RaiseNonFinite(value);
  return d;
}

// a / b in extended precision: 0/0 is an invalid operation, x/0 a division by zero.
inline Extended Divide(Extended a, Extended b) {
  if (b == 0) [[unlikely]] {
    if (a == 0 || IsNaN(a)) throw EInvalidOp();
    throw EZeroDivide();
  }
  return a / b;
}

// Square root in extended precision; a negative or NaN argument is an invalid operation.
inline Extended Sqrt(Extended a) {
  if (!(a >= 0)) [[unlikely]]
    throw EInvalidOp();
  return RoundedSqrt(a);
}

// Sine and cosine that give 0 for arguments of magnitude 2^63 or more, as the FPU does. Where
// Extended is the x87 format they are the desktop library's. Elsewhere (WebAssembly) they are the
// correctly rounded values, corrected to the desktop's last bit for the 1,498 angles this program
// uses (the tick's n·π/180 and the circle's steps) and for no other: another program's angles may
// differ from the desktop's in the last of the 64 bits.
inline constexpr Extended kTrigLimit = ExactExtended(9223372036854775808.0L);  // 2^63
Extended Sin(Extended x);
Extended Cos(Extended x);

// Rounds a double to the nearest integer, ties to even (the rounding mode, which nothing here
// changes). The caller keeps it within int32 range.
#if ZARN_X87_EXTENDED
// One SSE2 conversion (cvtsd2si) in the current rounding mode, through the compiler's builtin
// rather than <emmintrin.h>, which would reach every program that includes this header.
inline std::int32_t RoundToInt32(double v) {
  using TDoublePair = double __attribute__((vector_size(16)));
  return __builtin_ia32_cvtsd2si(TDoublePair{v, 0});
}
#else
inline std::int32_t RoundToInt32(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }
#endif

// The product a * b formed with a 64-bit significand and rounded to double, worked out in double
// arithmetic where that is certain to give the same bits: true with the result in `product`. The
// double product differs from the doubly rounded one only when the exact product lies within half
// a 64-bit unit of a point halfway between two doubles without being on it; its exact remainder
// (Dekker's product, no fused multiply-add needed) shows whether it can. (Just below a power of
// two the units halve; the one halfway point there rounds, as a tie, to the power itself, which is
// the double product.) False (nothing stored) near such points, and beyond the range where the
// remainder is exact.
inline bool ProductAsExtended(double a, double b, double& product) {
  const double p = a * b;
  const double size = std::fabs(p);
  const double sizeA = std::fabs(a), sizeB = std::fabs(b);
  if (!(size > 0x1p-900 && size < 0x1p+900) || !(sizeA > 0x1p-900 && sizeA < 0x1p+900) ||
      !(sizeB > 0x1p-900 && sizeB < 0x1p+900)) {
    return false;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &p, sizeof bits);
  const std::uint64_t exponentBits = bits & 0x7FF0000000000000ull;
  double power;  // 2^exponent of p
  std::memcpy(&power, &exponentBits, sizeof power);
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ta = kSplit * a, ah = ta - (ta - a), al = a - ah;
  const double tb = kSplit * b, bh = tb - (tb - b), bl = b - bh;
  const double remainder = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  // One unit of p is power * 2^-52; halfway is power * 2^-53, and the doubtful band around it
  // reaches power * 2^-64 either way: allowed up to power * (2^-53 - 2^-63).
  if (!(std::fabs(remainder) < power * (0x1p-53 - 0x1p-63))) return false;
  product = p;
  return true;
}

// 32-bit integer addition that raises instead of wrapping.
inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    throw EIntOverflow();
  return r;
}

inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
    throw EIntOverflow();
  return r;
}

}  // namespace zarn
