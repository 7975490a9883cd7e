// The planar transform and circles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "platform/FloatMath.h"
#include "plot/TImageII.h"
#include "tests/support/PaintAlone.h"

namespace zarn {
namespace {

TEST(PlanarTransform, IdentityAfterConstruction) {
  TImageII image(nullptr);
  EXPECT_EQ(image.ScaleX(), 1);
  EXPECT_EQ(image.ScaleY(), 1);
  EXPECT_EQ(image.Rotation(), 0);
  EXPECT_EQ(image.RotCos(), 1);
  EXPECT_EQ(image.RotSin(), 0);
  EXPECT_EQ(image.OffsetX(), 0);
  for (double v : {0.1, -3.75e-300, 1e308, 12345.678}) {
    double tx, ty;
    image.Transform(v, -v, tx, ty);
    EXPECT_EQ(tx, v);
    EXPECT_EQ(ty, -v);
  }
}

TEST(PlanarTransform, RotationIsNotSnapped) {
  const double halfPi = 1.5707963267948966;  // the double nearest π/2
  const double cosHalfPi = 6.123233995736766e-17;
  const struct {
    double degrees, x, y, tx, ty;
  } cases[] = {
      {90, 1, 0, cosHalfPi, 1},
      {-90, 1, 0, cosHalfPi, -1},
      {90, 0, 1, -1, cosHalfPi},
  };
  ASSERT_EQ(static_cast<double>(90 * kDegToRad), halfPi);
  for (const auto& c : cases) {
    TImageII image(nullptr);
    image.SetRotation(c.degrees);
    EXPECT_EQ(image.Rotation(), c.degrees);
    double tx, ty;
    image.Transform(c.x, c.y, tx, ty);
    EXPECT_DOUBLE_EQ(tx, c.tx) << c.degrees;
    EXPECT_EQ(ty, c.ty) << c.degrees;
  }
}

TEST(PlanarTransform, ScaleThenRotateThenShift) {
  TImageII image(nullptr);
  image.SetScale(2, 1);
  image.SetRotation(30);
  double tx, ty;
  image.Transform(1, 0, tx, ty);
  EXPECT_NEAR(tx, std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(ty, 1, 1e-15);
  image.SetOffset(10, -20);  // the offset is neither scaled nor rotated
  image.Transform(1, 0, tx, ty);
  EXPECT_NEAR(tx, 10 + std::sqrt(3.0), 1e-14);
  EXPECT_NEAR(ty, -19, 1e-14);
  image.SetScale(0, 0);
  image.Transform(123, 456, tx, ty);
  EXPECT_EQ(tx, 10);
  EXPECT_EQ(ty, -20);
}

TEST(PlanarTransform, OverflowAndNaNRaise) {
  TImageII image(nullptr);
  image.SetScale(1e300, 1);
  double tx, ty;
  EXPECT_THROW(image.Transform(1e300, 0, tx, ty), EOverflow);
  EXPECT_THROW(image.SetRotation(std::nan("")), EInvalidOp);
  EXPECT_EQ(image.Rotation(), 0);  // the failed call stored nothing
  EXPECT_EQ(image.RotCos(), 1);
  image.SetRotation(1e300);  // the angle is beyond 2^63 radians: cosine and sine give 0
  EXPECT_EQ(image.RotCos(), 0);
  EXPECT_EQ(image.RotSin(), 0);
}

// The outline as the application draws it: 120 lines through the points at every third degree,
// the first from the move's point at 0 degrees; the pen ends where it started.
TEST(PlanarTransform, CircleWithTheApplicationsSettings) {
  TImageII image(nullptr);
  image.SetBounds(0, 0, 678, 495);
  PaintAlone(image);
  image.SetScale(0.0009, 0.0009);
  image.Clear(clBlack);
  image.SetPenColor(clBlue);
  image.Circle(0, 0, 10000);
  const TBitmap& b = *image.Picture();
  EXPECT_EQ(b.Pixel(519, 247), clBlue);  // the move's point starts the first line
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{519, 247}));
  // Each corner of the polygon (3 degrees apart, 9 pixels on the circle) is drawn, and the pixels
  // just inside and outside it along the radius are not.
  for (int k = 1; k <= 120; ++k) {
    const double a = k * std::numbers::pi / 60;
    const std::int32_t x = 339 + static_cast<std::int32_t>(std::lround(180 * std::cos(a)));
    const std::int32_t y = 247 - static_cast<std::int32_t>(std::lround(180 * std::sin(a)));
    EXPECT_EQ(b.Pixel(x, y), clBlue) << k;
    const double inX = 339 + 177 * std::cos(a), inY = 247 - 177 * std::sin(a);
    const double outX = 339 + 183 * std::cos(a), outY = 247 - 183 * std::sin(a);
    EXPECT_EQ(b.Pixel(static_cast<std::int32_t>(std::lround(inX)), static_cast<std::int32_t>(std::lround(inY))),
              clBlack)
        << k;
    EXPECT_EQ(b.Pixel(static_cast<std::int32_t>(std::lround(outX)), static_cast<std::int32_t>(std::lround(outY))),
              clBlack)
        << k;
  }
  EXPECT_EQ(b.Pixel(519, 238), clBlue);  // the first line's end, 3 degrees up
  EXPECT_EQ(b.Pixel(339, 67), clBlue);
  EXPECT_EQ(b.Pixel(159, 247), clBlue);
  EXPECT_EQ(b.Pixel(339, 427), clBlue);
  image.PlotTransformed(0, 0);
  EXPECT_EQ(image.Picture()->Pixel(339, 247), clBlue);
}

// A line through the transform ends on the pixel of the transformed point, whatever the settings,
// for points anywhere and for points whose pixel coordinate lies a few units in the last place
// from a tie (where rounding the scale step once or twice can part).
TEST(PlanarTransform, LinesEndOnThePixelOfTheTransformedPoint) {
  const struct {
    double scaleX, scaleY, degrees, offsetX, offsetY;
  } settings[] = {
      {0.0009, 0.0009, 0, 0, 0},  // the application's
      {1, 1, 0, 0, 0},
      {0.0009, 0.0009, 180, 0, 0},
      {0.0009, 0.0009, 30, 0, 0},
      {0.0009, 0.0009, 0, 0.25, 0},
      {0.0009, 0.0009, 0, 0, -0.025},
      {-0.37, 2.5e-3, 0, 0, 0},
  };
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> anywhere(-20000, 20000);
  std::uniform_int_distribution<int> pixel(-400, 400), nudge(-4, 4);
  for (const auto& s : settings) {
    TImageII image(nullptr);
    image.SetOrigin(339, 247);
    image.SetScale(s.scaleX, s.scaleY);
    image.SetRotation(s.degrees);
    image.SetOffset(s.offsetX, s.offsetY);
    image.Clear(clBlack);
    for (int i = 0; i < 20000; ++i) {
      double x = anywhere(random), y = anywhere(random);
      if (i % 2) {
        // World x whose scaled value puts the pixel coordinate at a half, moved a few units.
        x = (pixel(random) + 0.5) / image.Dots() / s.scaleX;
        for (int k = nudge(random); k != 0; k += k > 0 ? -1 : 1) x = std::nextafter(x, k > 0 ? 1e300 : -1e300);
        y = (pixel(random) + 0.5) / image.Dots() / s.scaleY;
      }
      double tx, ty;
      image.Transform(x, y, tx, ty);
      std::int32_t px, py;
      image.WorldToPixel(tx, ty, px, py);
      image.LineToTransformed(x, y);
      ASSERT_EQ(image.Canvas().PenPos(), (TPoint{px, py}))
          << "scale " << s.scaleX << " turn " << s.degrees << " at " << x << ", " << y;
    }
  }
}

// The same on one image whose turn and shift are changed one after the other, in either order, away
// from none and back again.
TEST(PlanarTransform, LinesFollowEveryChangeOfTurnAndShift) {
  TImageII image(nullptr);
  image.SetOrigin(339, 247);
  image.SetScale(0.0009, 0.0009);
  image.Clear(clBlack);
  const std::function<void()> changes[] = {
      [&] { image.SetRotation(30); },    [&] { image.SetRotation(0); },  [&] { image.SetOffset(0.25, 0); },
      [&] { image.SetRotation(180); },   [&] { image.SetOffset(0, 0); }, [&] { image.SetRotation(360); },
      [&] { image.SetOffset(0, -0.5); }, [&] { image.SetRotation(0); },  [&] { image.SetOffset(0, 0); },
  };
  int step = 0;
  for (const auto& change : changes) {
    change();
    for (const double x : {1234.5, -8000.25}) {
      double tx, ty;
      image.Transform(x, 3000, tx, ty);
      std::int32_t px, py;
      image.WorldToPixel(tx, ty, px, py);
      image.LineToTransformed(x, 3000);
      ASSERT_EQ(image.Canvas().PenPos(), (TPoint{px, py})) << "after change " << step;
    }
    ++step;
  }
}

TEST(PlanarTransform, DegenerateRadii) {
  TImageII image(nullptr);
  image.SetOrigin(50, 50);
  image.Clear(clBlack);
  image.SetPenColor(clBlue);
  // Every line of a circle of no size starts and ends at the centre, so a 1-pixel pen draws none
  // of them (a line leaves out its end pixel).
  image.Circle(0, 0, 0);
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{50, 50}));
  for (TColor p : image.Picture()->Pixels()) ASSERT_EQ(p, clBlack);
  // A negative radius starts on the opposite side, and the polygon goes all the way round.
  image.Circle(0, 0, -2);
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{10, 50}));
  for (const TPoint p : {TPoint{10, 50}, TPoint{50, 90}, TPoint{90, 50}, TPoint{50, 10}}) {
    EXPECT_EQ(image.Picture()->Pixel(p.X, p.Y), clBlue) << p.X << "," << p.Y;
  }
  EXPECT_EQ(image.Picture()->Pixel(50, 50), clBlack);
}

}  // namespace
}  // namespace zarn
