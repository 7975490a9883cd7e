// World-to-pixel plotting and the drawing surface.
#include <gtest/gtest.h>

#include <limits>

#include "platform/FloatMath.h"
#include "plot/TImageI.h"
#include "tests/support/PaintAlone.h"

namespace zarn {
namespace {

TEST(DrawingSurface, ConstructionDefaults) {
  TImageI image(nullptr);
  EXPECT_EQ(image.Width(), 100);
  EXPECT_EQ(image.Height(), 100);
  EXPECT_EQ(image.Origin(), (TPoint{0, 0}));
  EXPECT_EQ(image.Dots(), 20);
  // There is no picture until something draws; in the tests below the first Plot or Clear makes
  // it.
  EXPECT_EQ(image.Picture(), nullptr);
}

TEST(DrawingSurface, WorldToPixelRoundsTiesToEvenAndClamps) {
  const struct {
    std::uint16_t dots;
    TPoint origin;
    double x, y;
    std::int32_t px, py;
  } cases[] = {
      {20, {339, 247}, 0.125, 0.125, 342, 244},
      {20, {339, 247}, 0.375, -0.125, 346, 250},
      {20, {0, 0}, -0.125, 0, -2, 0},
      {1, {0, 0}, 2147483647.0, -2147483647.0, 2147483647, 2147483647},
      {1, {0, 0}, 2147483647.5, 2147483647.5, 2147483647, -2147483647},
      {1, {0, 0}, -2147483647.5, -2147483648.0, -2147483647, 2147483647},
      {1, {0, 0}, -2147483648.0, 1e300, -2147483647, -2147483647},
      {20, {339, 247}, 1e12, 1e12, 2147483647, -2147483647},
      {20, {339, 247}, -1e12, -1e12, -2147483647, 2147483647},
      {0, {339, 247}, 1e300, -7.5, 339, 247},
      {20, {339, 247}, 5e-324, -5e-324, 339, 247},
  };
  for (const auto& c : cases) {
    TImageI image(nullptr);
    image.SetDots(c.dots);
    image.SetOrigin(c.origin.X, c.origin.Y);
    std::int32_t px = 0, py = 0;
    image.WorldToPixel(c.x, c.y, px, py);
    EXPECT_EQ(px, c.px) << c.x;
    EXPECT_EQ(py, c.py) << c.y;
  }
}

TEST(DrawingSurface, WorldToPixelRaisesOnOverflowAndNaN) {
  TImageI image(nullptr);
  std::int32_t px, py;
  // At the default 20 dots, 1e308 becomes 2e309, beyond the largest double, and raises. The 1e300
  // in the table above stays finite when scaled and is only clamped.
  EXPECT_THROW(image.WorldToPixel(1e308, 0, px, py), EOverflow);
  EXPECT_THROW(image.WorldToPixel(0, -1e308, px, py), EOverflow);
  EXPECT_THROW(image.WorldToPixel(std::numeric_limits<double>::quiet_NaN(), 0, px, py), EInvalidOp);
  // Zero dots do not hide a NaN, since NaN times 0 is still NaN.
  image.SetDots(0);
  EXPECT_THROW(image.WorldToPixel(0, std::numeric_limits<double>::quiet_NaN(), px, py), EInvalidOp);
}

// Half the size is cut down to a whole pixel: 495 / 2 gives 247 and 677 / 2 gives 338. The origin
// is read after a paint, which is what centres it.
TEST(DrawingSurface, PaintCentresTheOriginOnTheControl) {
  TImageI image(nullptr);
  image.SetBounds(0, 0, 678, 495);
  PaintAlone(image);
  EXPECT_EQ(image.Origin(), (TPoint{339, 247}));
  image.SetBounds(0, 0, 677, 495);
  PaintAlone(image);
  EXPECT_EQ(image.Origin().X, 338);
}

// The origin is still (0, 0) here, so world zero falls on the corner. Plot also has to make the
// picture, as nothing was drawn before.
TEST(DrawingSurface, BeforeTheFirstPaintWorldZeroIsTheTopLeftPixel) {
  TImageI image(nullptr);
  image.SetPenColor(clNavy);
  image.Plot(0, 0);
  EXPECT_EQ(image.Picture()->Pixel(0, 0), clNavy);
}

TEST(DrawingSurface, ResizeAfterThePictureExistsMovesTheOriginButNotThePicture) {
  TImageI image(nullptr);
  image.SetBounds(0, 0, 678, 495);
  // Clear makes the picture at the size the control has now, 678 by 495. It has to come before the
  // second SetBounds, or there would be no older picture to keep.
  image.Clear(clBlack);
  image.SetBounds(0, 0, 800, 600);
  PaintAlone(image);
  EXPECT_EQ(image.Origin(), (TPoint{400, 300}));
  EXPECT_EQ(image.Picture()->Width(), 678);
  EXPECT_EQ(image.Picture()->Height(), 495);
  image.SetPenColor(clBlue);
  image.Plot(0, 0);     // pixel (400, 300) is inside
  image.Plot(15, -10);  // pixel (700, 500) is beyond the picture: lost
  EXPECT_EQ(image.Picture()->Pixel(400, 300), clBlue);
}

// Any finite coordinate times 0 is 0, so Plot, MoveTo and LineTo all land on (50, 40).
TEST(DrawingSurface, DotsZeroPutsEverythingOnTheOrigin) {
  TImageI image(nullptr);
  image.SetOrigin(50, 40);
  image.SetDots(0);
  image.Clear(clBlack);
  image.SetPenColor(clOlive);
  image.Plot(123.4, -99);
  image.MoveTo(-5, 5);
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{50, 40}));
  image.LineTo(7, 8);
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{50, 40}));
  // This pixel is Plot's work: a 1-pixel line that starts and ends on the same point draws
  // nothing.
  EXPECT_EQ(image.Picture()->Pixel(50, 40), clOlive);
}

TEST(DrawingSurface, ClearFillsAndKeepsTheBrush) {
  TImageI image(nullptr);
  image.SetBrushColor(clBlue);
  image.SetBrushStyle(TBrushStyle::bsSolid);
  image.SetPenColor(clOlive);
  // Canvas() takes pixels, not world units, so the pen really stands at (3, 4), and Clear must
  // leave it there.
  image.Canvas().MoveTo(3, 4);
  image.Clear(clBlack);
  for (TColor c : image.Picture()->Pixels()) ASSERT_EQ(c, clBlack);
  EXPECT_EQ(image.Canvas().Brush.Color, clBlue);
  EXPECT_EQ(image.Canvas().Brush.Style, TBrushStyle::bsSolid);
  EXPECT_EQ(image.Canvas().Pen.Color, clOlive);
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{3, 4}));
  // A clear brush paints no interior, so the fill must not depend on the style set here, and the
  // style must still be bsClear afterwards.
  image.SetBrushStyle(TBrushStyle::bsClear);
  image.Clear(clWhite);
  EXPECT_EQ(image.Picture()->Pixel(0, 0), clWhite);
  EXPECT_EQ(image.Canvas().Brush.Style, TBrushStyle::bsClear);
}

TEST(DrawingSurface, PlotSetsOnePixelWhateverThePen) {
  TImageI image(nullptr);
  image.SetOrigin(50, 50);
  image.Clear(clBlack);
  image.SetPenColor(clNavy);
  image.SetPenStyle(TPenStyle::psDot);
  // If Plot drew with the pen, a width of 2 could cover several pixels and a dotted style could
  // leave gaps; the count below must be exactly 1.
  image.SetPenWidth(2);
  image.Plot(0, 0);
  int set = 0;
  for (TColor c : image.Picture()->Pixels()) set += c != clBlack;
  EXPECT_EQ(set, 1);
  EXPECT_EQ(image.Picture()->Pixel(50, 50), clNavy);
}

TEST(DrawingSurface, LinesGoThroughWorldPoints) {
  TImageI image(nullptr);
  image.SetOrigin(50, 50);
  image.Clear(clBlack);
  image.SetPenColor(clOlive);
  image.MoveTo(0, 0);
  // The pen ends at 50 + 1 * 20 = 70, but a line leaves out its end pixel, so 69 is the last one
  // painted and the one checked below.
  image.LineTo(1, 0);  // 20 pixels to the right
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{70, 50}));
  EXPECT_EQ(image.Picture()->Pixel(50, 50), clOlive);
  EXPECT_EQ(image.Picture()->Pixel(69, 50), clOlive);
  image.LineTo(1, 1);  // y up: 20 pixels up
  EXPECT_EQ(image.Canvas().PenPos(), (TPoint{70, 30}));
}

}  // namespace
}  // namespace zarn
