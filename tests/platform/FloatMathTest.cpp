#include "platform/FloatMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zarn {
namespace {

TEST(FloatMath, RoundsToIntegerWithTiesToEven) {
  const struct { double v; std::int32_t expected; } cases[] = {
      {341.5, 342}, {346.5, 346}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999999, 2}, {2147483647.0, 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt32(c.v), c.expected) << c.v;
}

TEST(FloatMath, ToDoubleRaisesOnNonFiniteResults) {
  EXPECT_THROW(ToDouble(Extended(std::numeric_limits<long double>::quiet_NaN())), EInvalidOp);
  EXPECT_THROW(ToDouble(1e308L * 10), EOverflow);
  EXPECT_THROW(ToDouble(-1e4000L), EOverflow);
  EXPECT_EQ(ToDouble(1e-320L), 1e-320);  // underflow to a denormal passes silently
  EXPECT_EQ(ToDouble(0.1L), 0.1);
}

TEST(FloatMath, ExtendedIntermediateRoundsTwice) {
  // 1 + 2^-53 + 2^-64 in 64 bits rounds to 1 + 2^-53 (the 2^-64 is below the last place), and
  // then to double as an exact tie, to even: 1.
  const Extended v = Extended(1.0) + Extended(std::ldexp(1.0, -53)) + Extended(std::ldexp(1.0, -65));
  EXPECT_EQ(ToDouble(v), 1.0);
}

TEST(FloatMath, ConstantsHoldSixtyFourBits) {
  // Written exactly in hexadecimal; these are the decimal values rounded to 64 bits.
#if ZARN_X87_EXTENDED
  EXPECT_EQ(kDegToRad, 0.0174532925199432957692L);
  EXPECT_EQ(kPiOver60, 3.14159265358979323846264338327950288L / 60.0L);
  EXPECT_EQ(kTwoPi, 6.28318530717958647692528676655900577L);
#endif
  EXPECT_EQ(ToDouble(kDegToRad), 0.017453292519943295);
  EXPECT_EQ(ToDouble(kTwoPi), 6.283185307179586);
  EXPECT_EQ(ToDouble(135 * kDegToRad), 2.356194490192345);
}

TEST(FloatMath, DivisionErrors) {
  EXPECT_THROW(Divide(0, 0), EInvalidOp);
  EXPECT_THROW(Divide(1, 0), EZeroDivide);
  EXPECT_THROW(Divide(-1, 0), EZeroDivide);
  EXPECT_EQ(Divide(1, 4), 0.25L);
  EXPECT_THROW(Sqrt(-1), EInvalidOp);
}

TEST(FloatMath, SineAndCosineGiveZeroFromTwoToTheSixtyThree) {
  const Extended limit = ExactExtended(std::ldexp(1.0L, 63));
  EXPECT_EQ(Sin(limit), 0);
  EXPECT_EQ(Cos(-limit), 0);
  EXPECT_EQ(Cos(1e300L), 0);
  EXPECT_NE(Sin(std::ldexp(1.0L, 63) - 0.5L), 0);  // the 64-bit value just below 2^63
  EXPECT_THROW(Sin(Extended(std::numeric_limits<long double>::quiet_NaN())), EInvalidOp);
}

TEST(FloatMath, IntegerOverflowRaises) {
  EXPECT_EQ(CheckedAdd(135, 359), 494);
  EXPECT_THROW(CheckedAdd(2147483647, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(-2147483647 - 1, 1), EIntOverflow);
}

}  // namespace
}  // namespace zarn
