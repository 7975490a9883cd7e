#include "platform/FloatMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace zarn {
namespace {

TEST(FloatMath, RoundsToIntegerWithTiesToEven) {
  const struct {
    double v;
    std::int32_t expected;
  } cases[] = {
      {341.5, 342}, {346.5, 346}, {-2.5, -2},     {-3.5, -4},
      {0.5, 0},     {1.5, 2},     {2.4999999, 2}, {2147483647.0, 2147483647},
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

// The double-arithmetic product stands in for the doubly rounded extended one only where it gives
// the same bits: random operands, operands whose exact products land on or near the points halfway
// between doubles (where the two roundings part), powers of two, and the ends of the range.
TEST(FloatMath, ProductAsExtendedAgreesWithTheExtendedProduct) {
  std::mt19937_64 random(64);
  const auto withBits = [&random](int bits, int exponent) {
    // A significand of `bits` bits (the top one set), scaled to 2^exponent.
    const std::uint64_t top = std::uint64_t{1} << (bits - 1);
    const std::uint64_t significand = top | (random() & (top - 1));
    return std::ldexp(static_cast<double>(significand), exponent - bits + 1) * (random() & 1 ? -1 : 1);
  };
  std::uint64_t quick = 0, doubtful = 0, parted = 0;
  const auto check = [&](double a, double b) {
    const double extended = static_cast<double>(static_cast<Extended>(a) * b);
    if (extended != a * b) ++parted;
    double product = 0;
    if (ProductAsExtended(a, b, product)) {
      ++quick;
      ASSERT_EQ(std::memcmp(&product, &extended, sizeof product), 0) << std::hexfloat << a << " * " << b;
    } else {
      ++doubtful;
    }
  };
  for (int i = 0; i < 400000; ++i) {
    // Significands whose exact product has 54 to 66 bits: on, just beside, or away from halfway points.
    const int bitsA = 20 + static_cast<int>(random() % 33), bitsB = 54 + static_cast<int>(random() % 13) - bitsA + 1;
    check(withBits(bitsA, static_cast<int>(random() % 40) - 20),
          withBits(std::max(bitsB, 1), static_cast<int>(random() % 40) - 20));
    check(withBits(53, static_cast<int>(random() % 200) - 100), withBits(53, static_cast<int>(random() % 200) - 100));
  }
  for (const double a : {0.0, -0.0, 1.0, 0.5, 0x1p-950, 0x1p+950, 0x1.0000000000001p+0, 1e300, 1e-300,
                         std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    for (const double b : {0.0009, -3.0, 0x1p-100, 1e300, 1e-300, 0.0}) {
      double product = 0;
      if (ProductAsExtended(a, b, product)) {
        const double extended = static_cast<double>(static_cast<Extended>(a) * b);
        ASSERT_EQ(std::memcmp(&product, &extended, sizeof product), 0) << std::hexfloat << a << " * " << b;
      }
    }
  }
  // The quick path serves nearly everything, and the doubtful cases were met: some products do part.
  EXPECT_GT(quick, 700000u);
  EXPECT_GT(parted, 0u);
  EXPECT_GE(doubtful, parted);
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

// Every argument the program gives Sin and Cos: the tick's n·π/180 for n from -89 to 539 (both
// ranges of the view angles) and the 120 angles the circle steps through.
std::vector<double> AnglesUsed() {
  std::vector<double> angles;
  for (int n = -89; n <= 539; ++n) angles.push_back(ToDouble(n * kDegToRad));
  double a = 0;
  do {
    a = ToDouble(a + kPiOver60);
    angles.push_back(a);
  } while (!(a > kTwoPi));
  return angles;
}

// The desktop's 64-bit results for those arguments, in the order of AnglesUsed: sine, cosine.
constexpr long double kDesktopSineCosine[][2] = {
#include "tests/platform/DesktopSineCosine.inc"
};

TEST(FloatMath, SineAndCosineEqualTheDesktopsForEveryAngleUsed) {
  // The 64-bit results themselves, not only their doubles: they go on into extended products.
  const std::vector<double> angles = AnglesUsed();
  ASSERT_EQ(angles.size(), std::size(kDesktopSineCosine));
  for (std::size_t i = 0; i < angles.size(); ++i) {
    EXPECT_EQ(Sin(angles[i]), ExactExtended(kDesktopSineCosine[i][0])) << "sin of " << angles[i];
    EXPECT_EQ(Cos(angles[i]), ExactExtended(kDesktopSineCosine[i][1])) << "cos of " << angles[i];
  }
}

#if ZARN_X87_EXTENDED
// Writes DesktopSineCosine.inc from the desktop build:
//   platform_tests --gtest_also_run_disabled_tests --gtest_filter='*PrintDesktopSineCosine'
TEST(FloatMath, DISABLED_PrintDesktopSineCosine) {
  for (const double a : AnglesUsed()) std::printf("{%LaL, %LaL},\n", Sin(a), Cos(a));
}
#else
// Writes the corrections the quad functions need (platform/DesktopTrigCorrections.inc) from a build
// without the x87 format: the angles whose desktop value is not the quad result rounded to 64 bits.
//   node platform_tests.js --gtest_also_run_disabled_tests --gtest_filter='*PrintSineCosineCorrections'
TEST(FloatMath, DISABLED_PrintSineCosineCorrections) {
  const std::vector<double> angles = AnglesUsed();
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const long double a = angles[i];
    for (const bool cosine : {false, true}) {
      const Extended desktop = ExactExtended(kDesktopSineCosine[i][cosine]);
      if (Extended(cosine ? cosl(a) : sinl(a)) == desktop) continue;
      std::ostringstream line;
      line << desktop;  // exact, in hexadecimal
      std::printf("{%a, %s, %sL},\n", angles[i], cosine ? "true" : "false", line.str().c_str());
    }
  }
}
#endif

}  // namespace
}  // namespace zarn
