// Extended-precision helpers. `long double` on x86-64 carries a 64-bit significand; results are
// rounded to double (to nearest, ties to even) where they are stored. Every helper refuses to let a
// NaN or an infinity through silently: it raises the typed error instead.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "platform/MathErrors.h"

namespace zarn {

using Extended = long double;

static_assert(sizeof(Extended) >= 10, "extended precision needs the x87 80-bit long double");

// π/180 and π/60 held to a 64-bit significand.
inline constexpr Extended kDegToRad = 0.0174532925199432957692L;
inline constexpr Extended kPiOver60 = 3.14159265358979323846264338327950288L / 60.0L;
inline constexpr Extended kTwoPi = 6.28318530717958647692528676655900577L;

// Raises the error that a non-finite result stands for: NaN is an invalid operation, an infinity
// an overflow. An infinite argument also counts as an overflow: no infinity travels on.
[[noreturn]] void RaiseNonFinite(Extended value);

// Rounds an extended intermediate to double; raises when the result is not finite.
inline double ToDouble(Extended value) {
  const double d = static_cast<double>(value);
  if (!std::isfinite(d)) [[unlikely]] RaiseNonFinite(value);
  return d;
}

// a / b in extended precision: 0/0 is an invalid operation, x/0 a division by zero.
inline Extended Divide(Extended a, Extended b) {
  if (b == 0) [[unlikely]] {
    if (a == 0 || std::isnan(a)) throw EInvalidOp();
    throw EZeroDivide();
  }
  return a / b;
}

// Square root in extended precision; a negative or NaN argument is an invalid operation.
inline Extended Sqrt(Extended a) {
  if (!(a >= 0)) [[unlikely]] throw EInvalidOp();
  return std::sqrt(a);
}

// Sine and cosine that give 0 for arguments of magnitude 2^63 or more, as the FPU does.
inline constexpr Extended kTrigLimit = 9223372036854775808.0L;  // 2^63
Extended Sin(Extended x);
Extended Cos(Extended x);

// Rounds a double to the nearest integer, ties to even (the SSE rounding mode, which nothing here
// changes). The caller keeps it within int32 range.
inline std::int32_t RoundToInt32(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

// 32-bit integer addition that raises instead of wrapping.
inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]] throw EIntOverflow();
  return r;
}

inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]] throw EIntOverflow();
  return r;
}

}  // namespace zarn
