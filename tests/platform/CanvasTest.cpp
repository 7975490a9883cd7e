#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "tests/support/CanvasRecorder.h"

namespace zarn {
namespace {

TEST(Canvas, NewCanvasHasSolidBlackPenAndSolidWhiteBrush) {
  TBitmap b(4, 4);
  TCanvas c(b);
  EXPECT_EQ(c.Pen.Color, clBlack);
  EXPECT_EQ(c.Pen.Style, TPenStyle::psSolid);
  EXPECT_EQ(c.Pen.Width, 1);
  EXPECT_EQ(c.Brush.Color, clWhite);
  EXPECT_EQ(c.Brush.Style, TBrushStyle::bsSolid);
  EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 4, 4}));
}

TEST(Canvas, FillRectAndSetPixelAreClippedAndMarkChanges) {
  TBitmap b(5, 4);
  TCanvas c(b);
  TCanvasRecorder recorder(c);
  c.Brush.Color = clBlue;
  c.FillRect({-3, 2, 99, 99});
  c.SetPixel(1, 1, clOlive);
  c.SetPixel(-1, 0, clOlive);
  c.SetPixel(5, 0, clOlive);
  c.SetPixel(2147483647, -2147483647, clOlive);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const TColor expected = y >= 2 ? clBlue : (x == 1 && y == 1 ? clOlive : clWhite);
      EXPECT_EQ(b.Pixel(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(c.GetPixel(7, 0), 0xFFFFFFFFu);
  // Each call that reached the picture reported what it changed, once; the others nothing.
  EXPECT_EQ(recorder.areas, (std::vector<TRect>{{0, 2, 5, 4}, {1, 1, 2, 2}}));
  c.Brush.Style = TBrushStyle::bsClear;
  c.FillRect(c.ClipRect());
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
}

TEST(Canvas, LineToUsesThePenAndMovesTheCurrentPosition) {
  TBitmap b(6, 6);
  TCanvas c(b);
  c.Pen.Color = clNavy;
  c.MoveTo(0, 0);
  c.LineTo(3, 0);
  c.LineTo(3, 3);
  EXPECT_EQ(c.PenPos(), (TPoint{3, 3}));
  EXPECT_EQ(b.Pixel(0, 0), clNavy);
  EXPECT_EQ(b.Pixel(3, 0), clNavy);
  EXPECT_EQ(b.Pixel(3, 2), clNavy);
  EXPECT_EQ(b.Pixel(3, 3), clWhite);
}

TEST(ImageControl, PictureIsCreatedAtFirstCanvasUseAndNeverResized) {
  TImage image(nullptr);
  image.SetBounds(0, 0, 678, 495);
  EXPECT_EQ(image.Picture(), nullptr);
  image.Canvas();
  ASSERT_NE(image.Picture(), nullptr);
  image.SetBounds(0, 0, 800, 600);
  image.Canvas().SetPixel(700, 550, clBlack);  // beyond the picture: lost
  EXPECT_EQ(image.Picture()->Width(), 678);
  EXPECT_EQ(image.Picture()->Height(), 495);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// A fill of the whole picture with the colour it was last filled with only repaints what was drawn
// since; the result must be the same as filling every pixel.
TEST(Canvas, RepeatedClearsLeaveEveryPixelInTheNewColour) {
  TBitmap b(40, 30);
  TCanvas c(b);
  c.Brush.Color = clBlack;
  c.FillRect(c.ClipRect());
  for (int round = 0; round < 3; ++round) {
    c.Pen.Color = clOlive;
    c.Pen.Width = 2 + round;
    c.MoveTo(-5, 3 + round);
    c.LineTo(39, 29);
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::psDot;
    c.Brush.Color = clBlue;
    c.LineTo(2147483647, -2147483647);
    c.SetPixel(0, 29, clNavy);
    c.SetPixel(39, 0, clNavy);
    c.Brush.Color = clBlue;
    c.FillRect({10, 10, 12, 12});
    c.Brush.Color = clBlack;
    c.FillRect(c.ClipRect());
    for (TColor p : b.Pixels()) ASSERT_EQ(p, clBlack) << "round " << round;
  }
  c.Brush.Color = clWhite;
  c.FillRect(c.ClipRect());
  for (TColor p : b.Pixels()) ASSERT_EQ(p, clWhite);
}

}  // namespace
}  // namespace zarn
