// The view state: the tick's view vectors, the turning and tumbling sequences and the click.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/FloatMath.h"
#include "tests/app/GlobeFixture.h"

namespace zarn {
namespace {

TEST(ViewOf, WorkedViewVectorsToTheLastBit) {
  const struct {
    int lon, lat;
    double x, y, z, upZ;
  } cases[] = {
      {135, 37, -0.5647205848508178, 0.5647205848508179, 0.6018150231520483, 1},
      {135, 143, 0.5647205848508178, -0.564720584850818, 0.6018150231520483, -1},
  };
  for (const auto& c : cases) {
    const TView v = ViewOf(c.lon, c.lat);
    EXPECT_EQ(v.X, c.x) << c.lon << "," << c.lat;
    EXPECT_EQ(v.Y, c.y) << c.lon << "," << c.lat;
    EXPECT_EQ(v.Z, c.z) << c.lon << "," << c.lat;
    EXPECT_EQ(v.UpZ, c.upZ);
  }
}

// The radians of a whole number of degrees, worked out in integers: π/180 as the decimal
// 0.0174532925199432957692 rounded to a 64-bit significand, the exact product with the degrees
// rounded to a 64-bit significand, then to a double's 53 bits, each time to nearest, ties to even.
double ExactRadians(int degrees) {
  using u128 = unsigned __int128;
  // Rounds v to `bits` significant bits; the exponent of the dropped bits is added to `scale`.
  auto round = [](u128 v, int bits, int& scale) {
    int length = 0;
    for (u128 t = v; t != 0; t >>= 1) ++length;
    if (length <= bits) return v;
    const int drop = length - bits;
    const u128 kept = v >> drop, rest = v & ((u128(1) << drop) - 1), half = u128(1) << (drop - 1);
    const bool up = rest > half || (rest == half && (kept & 1) != 0);
    scale += drop;
    return kept + (up ? 1 : 0);  // a carry to bits + 1 bits leaves a power of two: still exact
  };
  // π/180 = N / 10^22 = m · 2^-69 with m of 64 bits: the quotient by long division, then rounded.
  const u128 n = (u128(17453292519943295ULL) * 10000) + 7692, d = u128(10000000000ULL) * 1000000000000ULL;
  u128 quotient = 0, remainder = n;
  for (int i = 0; i < 69; ++i) {
    remainder <<= 1;
    quotient = (quotient << 1) | (remainder >= d ? 1 : 0);
    if (remainder >= d) remainder -= d;
  }
  const bool up = 2 * remainder > d || (2 * remainder == d && (quotient & 1) != 0);
  int scale = -69;
  const u128 m = round(quotient + (up ? 1 : 0), 64, scale);
  const u128 product = m * static_cast<u128>(degrees < 0 ? -degrees : degrees);
  const u128 extended = round(product, 64, scale);
  const u128 mantissa = round(extended, 53, scale);
  const double magnitude = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(mantissa)), scale);
  return degrees < 0 ? -magnitude : magnitude;
}

// Every angle that the tick turns into radians, longitudes -89 to 539 and latitudes -89 to 90 and
// 270 to 359, against the exact radians: the view vector is their extended sine and cosine,
// rounded to double.
TEST(ViewOf, RadiansAreTheExtendedProductRoundedToDouble) {
  ASSERT_EQ(ExactRadians(180), 3.141592653589793);
  ASSERT_EQ(ExactRadians(-90), -1.5707963267948966);
  ASSERT_EQ(ExactRadians(1), 0.017453292519943295);
  // The platform's extended sine and cosine, of the exact radians.
  auto cosOf = [](int n) { return ToDouble(Cos(static_cast<Extended>(ExactRadians(n)))); };
  auto sinOf = [](int n) { return ToDouble(Sin(static_cast<Extended>(ExactRadians(n)))); };
  for (int n = -89; n <= 539; ++n) {
    const TView v = ViewOf(n, 0);
    EXPECT_EQ(v.X, cosOf(n)) << "longitude " << n;
    EXPECT_EQ(v.Y, sinOf(n)) << "longitude " << n;
  }
  for (int n = -89; n <= 359; n = n == 90 ? 270 : n + 1) {
    const TView v = ViewOf(0, n);
    EXPECT_EQ(v.X, cosOf(n)) << "latitude " << n;
    EXPECT_EQ(v.Z, sinOf(n)) << "latitude " << n;
  }
}

TEST(ViewOf, RangesAndPoles) {
  const struct {
    int lat;
    double upZ;
  } cases[] = {{0, 1}, {89, 1}, {90, 1}, {91, -1}, {180, -1}, {269, -1}, {270, 1}, {271, 1}, {359, 1}};
  for (const auto& c : cases) EXPECT_EQ(ViewOf(135, c.lat).UpZ, c.upZ) << c.lat;
  // Over a pole the view is not exactly along the axis, but within far less than 1e-10 of it.
  EXPECT_NEAR(ViewOf(135, 90).X, -4.3e-17, 1e-17);
  EXPECT_EQ(ViewOf(135, 90).Z, 1);
  EXPECT_EQ(ViewOf(135, 270).Z, -1);
  // The far range gives the plain formula's vector to within about 1e-15.
  for (int lat = 91; lat < 270; ++lat) {
    const double t = lat * 3.14159265358979323846 / 180, l = 135 * 3.14159265358979323846 / 180;
    EXPECT_NEAR(ViewOf(135, lat).X, std::cos(l) * std::cos(t), 2e-15) << lat;
    EXPECT_NEAR(ViewOf(135, lat).Z, std::sin(t), 2e-15) << lat;
  }
}

TEST_F(GlobeTest, EachTickDrawsTheStateItFindsThenAdvances) {
  Tick();
  const TView first = ViewOf(135, 37);
  EXPECT_EQ(Form1->DruxImage1->ViewPoint(), (T3D{first.X, first.Y, first.Z}));
  EXPECT_EQ(Form1->DruxImage1->Up(), (T3D{0, 0, 1}));
  EXPECT_EQ(ViewLongitude, 134);
  EXPECT_EQ(ViewLatitude, 37);
}

TEST_F(GlobeTest, TurningGoesAroundThroughZero) {
  std::vector<int> drawn;
  for (int i = 0; i < 137; ++i) {
    drawn.push_back(ViewLongitude);
    Tick();
  }
  EXPECT_EQ(drawn[0], 135);
  EXPECT_EQ(drawn[135], 0);
  EXPECT_EQ(drawn[136], 359);
  Tick(360 - 137);
  EXPECT_EQ(ViewLongitude, 135);  // one turn in 360 ticks
  EXPECT_EQ(ViewLatitude, 37);
}

TEST_F(GlobeTest, TumblingGoesOverThePolesWithTheUpVectorTurning) {
  app.RunFor(0);  // the window is shown; the click reaches it
  backend.Click(339, 247);
  Tick();  // draws (135, 37) and advances in the new mode
  EXPECT_EQ(ViewLongitude, 135);
  EXPECT_EQ(ViewLatitude, 38);
  const struct {
    int lat;
    double upZ;
  } expected[] = {{89, 1}, {90, 1}, {91, -1}, {269, -1}, {270, 1}, {271, 1}};
  for (const auto& e : expected) {
    for (int guard = 0; ViewLatitude != e.lat && guard < 360; ++guard) Tick();
    Tick();
    EXPECT_EQ(Form1->DruxImage1->Up().Z, e.upZ) << e.lat;
  }
  for (int guard = 0; ViewLatitude != 359 && guard < 360; ++guard) Tick();
  Tick();
  EXPECT_EQ(ViewLatitude, 0);
  EXPECT_EQ(ViewLongitude, 135);
}

TEST_F(GlobeTest, ThePoleFrameTakesTheFallbackOrientation) {
  ViewLatitude = 90;
  Tick();
  const auto& m = Form1->DruxImage1->Matrix();
  EXPECT_NEAR(m[0][0], 1, 1e-16);  // longitude 0 to the right
  EXPECT_NEAR(m[1][1], 1, 1e-16);  // 90 east up
  ViewLatitude = 270;
  Tick();
  EXPECT_NEAR(m[0][0], 1, 1e-16);
  EXPECT_NEAR(m[1][1], -1, 1e-16);  // 90 east down
}

TEST_F(GlobeTest, AClickTakesEffectWhenTheNextTickAdvances) {
  Tick();
  backend.Click(100, 100);
  app.RunFor(10);
  EXPECT_EQ(LongitudeStep, 0);
  EXPECT_EQ(LatitudeStep, 1);
  Tick();  // still draws (134, 37), then tumbles
  const TView drawn = ViewOf(134, 37);
  EXPECT_EQ(Form1->DruxImage1->ViewPoint(), (T3D{drawn.X, drawn.Y, drawn.Z}));
  EXPECT_EQ(ViewLongitude, 134);
  EXPECT_EQ(ViewLatitude, 38);
}

TEST_F(GlobeTest, TwoClicksCancelAndADoubleClickSwitchesOnce) {
  app.RunFor(0);
  backend.Click(10, 10);
  backend.Click(10, 10);
  Tick();
  EXPECT_EQ(LongitudeStep, 359);
  backend.DoubleClick(10, 10);
  Tick();
  EXPECT_EQ(LongitudeStep, 0);
  backend.Click(10, 10, TMouseButton::mbRight);
  backend.Click(10, 10, TMouseButton::mbMiddle);
  Tick();
  EXPECT_EQ(LongitudeStep, 0);
}

TEST_F(GlobeTest, ClickOverAPoleTurnsAboutThePoleForever) {
  app.RunFor(0);
  backend.Click(10, 10);  // tumbling
  for (int guard = 0; ViewLatitude != 90 && guard < 360; ++guard) Tick();
  backend.Click(10, 10);  // turning, straight over the pole
  Tick();
  const TBitmap before = Picture();
  Tick(5);
  EXPECT_EQ(ViewLatitude, 90);
  // The coastlines stand still: only points exactly on the equator could change pen.
  std::size_t differ = 0;
  for (std::size_t i = 0; i < before.Pixels().size(); ++i) differ += before.Pixels()[i] != Picture().Pixels()[i];
  EXPECT_LT(differ, 40u);
}

}  // namespace
}  // namespace zarn
