#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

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

// Random drawing between clears: the clear reports, in one call, rectangles that hold every pixel
// it changed, and reports no more than the 16 x 16 tiles drawn on since the previous clear.
TEST(Canvas, AClearReportsTheTilesItRepaints) {
  std::mt19937 random(5);
  TBitmap b(150, 90);
  TCanvas c(b);
  c.Brush.Color = clBlack;
  c.FillRect(c.ClipRect());
  for (int round = 0; round < 200; ++round) {
    TTileRegion drawn;
    drawn.Reset(b.Width(), b.Height());
    {
      TCanvasRecorder drawing(c);
      const int ops = std::uniform_int_distribution<int>(0, 6)(random);
      for (int op = 0; op < ops; ++op) {
        std::uniform_int_distribution<std::int32_t> x(-20, 170), y(-20, 110);
        c.Pen.Width = std::array{1, 2, 4}[random() % 3];
        c.Pen.Style = random() % 2 ? TPenStyle::psDot : TPenStyle::psSolid;
        c.Pen.Color = clOlive;
        c.Brush.Color = clBlue;
        switch (random() % 3) {
          case 0: c.MoveTo(x(random), y(random)); c.LineTo(x(random), y(random)); break;
          case 1: c.SetPixel(x(random), y(random), clNavy); break;
          default: {
            const std::int32_t left = x(random), top = y(random);
            c.FillRect({left, top, left + 7, top + 5});
          }
        }
        c.Brush.Color = clBlack;
      }
      for (const TRect& r : drawing.areas) drawn.Add(r);
    }
    const std::vector<TColor> before = b.Pixels();
    TCanvasRecorder clear(c);
    c.FillRect(c.ClipRect());
    ASSERT_LE(clear.calls, 1);
    for (std::int32_t py = 0; py < b.Height(); ++py)
      for (std::int32_t px = 0; px < b.Width(); ++px) {
        ASSERT_EQ(b.Pixel(px, py), clBlack) << round;
        const bool reported = std::any_of(clear.areas.begin(), clear.areas.end(), [&](const TRect& r) {
          return px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom;
        });
        if (before[static_cast<std::size_t>(py) * b.Width() + px] != clBlack) {
          ASSERT_TRUE(reported) << round << ": " << px << "," << py;
        }
        if (reported) ASSERT_TRUE(drawn.TileSet(px / 16, py / 16)) << round << ": " << px << "," << py;
      }
  }
}

}  // namespace
}  // namespace zarn
