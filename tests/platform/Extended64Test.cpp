// The 64-bit-significand type of targets without the x87 format, checked where that format exists:
// on x86-64 every operation is compared bit for bit with the x87 unit itself, over random operands
// shaped to hit the hard cases (ties, carries, long borrows, far exponents, denormals, overflow).
#include "platform/Extended64.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace zarn {
namespace {

#if LDBL_MANT_DIG == 64 && !defined(__wasm__)

TExtended64 FromX87(long double v) { return TExtended64::Exact(static_cast<TQuad>(v)); }

// Equal bit for bit: the same value and, for zeros, the same sign; NaN matches NaN.
::testing::AssertionResult Same(long double expected, TExtended64 actual) {
  const long double got = static_cast<long double>(actual.Value());
  if (std::isnan(expected) && std::isnan(got)) return ::testing::AssertionSuccess();
  if (expected == got && std::signbit(expected) == std::signbit(got)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "x87 gives " << std::hexfloat << expected << ", the type gives " << got;
}

class TOperands {
 public:
  explicit TOperands(std::uint64_t seed) : random_(seed) {}

  // A 64-bit significand: uniform, or with long runs of ones or zeros at the bottom, which make
  // ties and carries; a power of two with a stray low bit (a tie broken only by the sticky bit);
  // or short (a double's 53 bits, a small integer).
  std::uint64_t Significand() {
    std::uint64_t m = random_() | (1ull << 63);
    switch (random_() % 7) {
      case 4: m = (1ull << 63) | (1ull << (random_() % 8)); break;
      case 0: m &= ~0ull << (random_() % 64); break;
      case 1: m |= (1ull << (random_() % 64)) - 1; break;
      case 2: m &= ~0ull << 11; break;
      case 3: m = (m >> (random_() % 64)) | 1; break;
      default: break;
    }
    return m;
  }

  long double Value(int minExp, int maxExp) {
    const int e = minExp + static_cast<int>(random_() % static_cast<std::uint64_t>(maxExp - minExp + 1));
    const long double v = std::ldexp(static_cast<long double>(Significand()), e);
    return random_() % 2 ? -v : v;
  }

  std::uint64_t Next() { return random_(); }

 private:
  std::mt19937_64 random_;
};

// Exponent ranges of the operand pairs: close, far apart, near the denormals and near overflow.
struct TRange {
  int minA, maxA, minB, maxB;
};
constexpr TRange kRanges[] = {
    {-70, -60, -70, -60},
    {-70, 70, -70, 70},
    {-200, 200, -200, 200},
    {0, 0, -140, 0},
    {-16445, -16380, -16445, -16380},
    {-8300, -8190, -8300, -8190},
    {16300, 16320, 16300, 16320},
    {16318, 16320, -10, 10},
};

template <class X87, class Ours>
void CompareBinary(X87 x87, Ours ours, std::uint64_t seed) {
  TOperands operands(seed);
  for (const TRange& r : kRanges) {
    for (int i = 0; i < 40000; ++i) {
      const long double a = operands.Value(r.minA, r.maxA), b = operands.Value(r.minB, r.maxB);
      const long double expected = x87(a, b);
      ASSERT_TRUE(Same(expected, ours(FromX87(a), FromX87(b)))) << std::hexfloat << a << " and " << b;
    }
  }
}

TEST(Extended64, AdditionAndSubtractionRoundAsX87) {
  CompareBinary([](long double a, long double b) { return a + b; }, [](TExtended64 a, TExtended64 b) { return a + b; },
                1);
  CompareBinary([](long double a, long double b) { return a - b; }, [](TExtended64 a, TExtended64 b) { return a - b; },
                2);
}

TEST(Extended64, MultiplicationRoundsAsX87) {
  CompareBinary([](long double a, long double b) { return a * b; }, [](TExtended64 a, TExtended64 b) { return a * b; },
                3);
  // Products that reach the denormals and underflow entirely.
  CompareBinary([](long double a, long double b) { return a * std::ldexp(b, -16383); },
                [](TExtended64 a, TExtended64 b) { return a * (b * FromX87(std::ldexp(1.0L, -16383))); }, 4);
}

TEST(Extended64, DivisionRoundsAsX87) {
  CompareBinary([](long double a, long double b) { return a / b; }, [](TExtended64 a, TExtended64 b) { return a / b; },
                5);
}

TEST(Extended64, SquareRootRoundsAsX87) {
  TOperands operands(6);
  for (const TRange& r : kRanges) {
    for (int i = 0; i < 40000; ++i) {
      const long double a = std::fabs(operands.Value(r.minA, r.maxA));
      ASSERT_TRUE(Same(std::sqrt(a), RoundedSqrt(FromX87(a)))) << std::hexfloat << a;
    }
  }
  // The squares of 64-bit values and their neighbours: roots just above, on and below a place.
  for (int i = 0; i < 20000; ++i) {
    const long double root = std::ldexp(static_cast<long double>(operands.Significand()), -63);
    const long double square = root * root;
    for (const long double a : {square, std::nextafter(square, 0.0L), std::nextafter(square, 4.0L)}) {
      ASSERT_TRUE(Same(std::sqrt(a), RoundedSqrt(FromX87(a)))) << std::hexfloat << a;
    }
  }
}

TEST(Extended64, RoundingToDoubleIsTheX87Store) {
  TOperands operands(7);
  for (int i = 0; i < 200000; ++i) {
    const long double a = operands.Value(-1100, 1030);
    const double expected = static_cast<double>(a);
    const double got = static_cast<double>(FromX87(a));
    ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << std::hexfloat << a;
  }
}

TEST(Extended64, QuadValuesRoundToSixtyFourBits) {
  // A quad literal with more than 64 significant bits rounds as the x87 unit loads it.
  TOperands operands(8);
  for (int i = 0; i < 100000; ++i) {
    const long double hi = operands.Value(-40, 40);
    const TQuad quad =
        static_cast<TQuad>(hi) + static_cast<TQuad>(std::ldexp(hi, -64 - static_cast<int>(operands.Next() % 50)));
    // The compiler's conversion to the x87 format rounds correctly: the nearer 64-bit neighbour.
    ASSERT_TRUE(Same(static_cast<long double>(quad), TExtended64(quad))) << std::hexfloat << hi;
  }
}

TEST(Extended64, SpecialValuesFollowX87) {
  const long double inf = INFINITY, nan = NAN;
  const long double cases[][2] = {{0.0L, -0.0L}, {-0.0L, -0.0L}, {inf, 1}, {inf, -inf}, {inf, inf},
                                  {nan, 1},      {1, 0},         {0, 0},   {-1, inf}};
  for (const auto& c : cases) {
    const TExtended64 a = FromX87(c[0]), b = FromX87(c[1]);
    EXPECT_TRUE(Same(c[0] + c[1], a + b)) << c[0] << " + " << c[1];
    EXPECT_TRUE(Same(c[0] - c[1], a - b)) << c[0] << " - " << c[1];
    EXPECT_TRUE(Same(c[0] * c[1], a * b)) << c[0] << " * " << c[1];
    EXPECT_TRUE(Same(c[0] / c[1], a / b)) << c[0] << " / " << c[1];
  }
  EXPECT_TRUE(Same(std::sqrt(-0.0L), RoundedSqrt(FromX87(-0.0L))));
  EXPECT_TRUE(Same(std::sqrt(inf), RoundedSqrt(FromX87(inf))));
  EXPECT_TRUE(IsNaN(RoundedSqrt(FromX87(-1))));
  // x - x is +0, and the largest finite values overflow to infinity.
  const long double big = LDBL_MAX;
  EXPECT_TRUE(Same(big - big, FromX87(big) - FromX87(big)));
  EXPECT_TRUE(Same(big + big, FromX87(big) + FromX87(big)));
  EXPECT_TRUE(Same(big * 2, FromX87(big) * 2));
}

#endif

// Worked cases that hold on every target: double rounding through 64 bits, ties at the 64th bit.
TEST(Extended64, RoundsAtTheSixtyFourthBit) {
  const TExtended64 one = 1, tiny = TExtended64(std::ldexp(1.0, -64));
  EXPECT_EQ(one + tiny, one);                                          // a tie, to even: 1
  EXPECT_EQ(one + tiny * 3, one + TExtended64(std::ldexp(1.0, -62)));  // above the tie: up
  EXPECT_EQ(static_cast<double>(one + TExtended64(std::ldexp(1.0, -53)) + TExtended64(std::ldexp(1.0, -65))), 1.0);
  // As the x87 unit gives them: 1/3·3 is 1; √2 and its square, which falls one place below 2.
  EXPECT_EQ(TExtended64(1) / 3 * 3, 1);
  const TExtended64 root2 = RoundedSqrt(TExtended64(2));
  EXPECT_EQ(root2, TExtended64::Exact(0xb.504f333f9de6484p-3L));
  EXPECT_EQ(root2 * root2, TExtended64(2) - TExtended64(std::ldexp(1.0, -63)));
}

}  // namespace
}  // namespace zarn
