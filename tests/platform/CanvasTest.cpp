#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/headless/BitmapPaintSession.h"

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
  TBitmap b(40, 36);  // 3 x 3 tiles, those of the last column and row cut short by the picture
  TCanvas c(b);
  std::vector<TRect> taken;
  c.TakeChanges(taken);
  EXPECT_TRUE(taken.empty());
  c.Brush.Color = clBlue;
  c.FillRect({-3, 20, 99, 99});
  c.SetPixel(1, 1, clOlive);
  c.SetPixel(-1, 0, clOlive);
  c.SetPixel(40, 0, clOlive);
  c.SetPixel(2147483647, -2147483647, clOlive);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 40; ++x) {
      const TColor expected = y >= 20 ? clBlue : (x == 1 && y == 1 ? clOlive : clWhite);
      EXPECT_EQ(b.Pixel(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(c.GetPixel(40, 0), 0xFFFFFFFFu);
  // The calls that reached the picture marked the tiles they touched, within the picture.
  c.TakeChanges(taken);
  EXPECT_EQ(taken, (std::vector<TRect>{{0, 0, 16, 16}, {0, 16, 40, 36}}));
  // Calls that reach no pixel mark nothing.
  c.SetPixel(-1, 0, clOlive);
  c.SetPixel(40, 35, clOlive);
  c.FillRect({-9, -9, 0, 50});
  c.Brush.Style = TBrushStyle::bsClear;
  c.FillRect(c.ClipRect());
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
  EXPECT_FALSE(c.HasChanges());
  c.TakeChanges(taken);
  EXPECT_TRUE(taken.empty());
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

// A component user who stores a pen style by number gets what the numbers mean to users of such
// components: 0 solid, 2 dotted (gaps in the brush colour), 5 clear; a line inside the picture and
// one that needs clipping alike.
TEST(Canvas, PenStylesByTheirNumbers) {
  const struct {
    int number;
    TColor second, third;  // the pixels after the first along the line
  } cases[] = {{0, clNavy, clNavy}, {2, clBlue, clNavy}, {5, clBlack, clBlack}};
  for (const auto& c : cases) {
    for (const std::int32_t from : {0, -4}) {
      TBitmap b(8, 3);
      TCanvas canvas(b);
      canvas.Brush.Color = clBlack;
      canvas.FillRect(canvas.ClipRect());
      canvas.Brush.Color = clBlue;
      canvas.Pen.Color = clNavy;
      canvas.Pen.Style = static_cast<TPenStyle>(c.number);
      canvas.MoveTo(from, 1);
      canvas.LineTo(7, 1);
      const TColor first = c.number == 5 ? clBlack : clNavy;
      EXPECT_EQ(b.Pixel(0, 1), first) << c.number << " from " << from;
      EXPECT_EQ(b.Pixel(1, 1), c.second) << c.number << " from " << from;
      EXPECT_EQ(b.Pixel(2, 1), c.third) << c.number << " from " << from;
    }
  }
}

// Memory handed out from outside, as a window system hands out shared memory.
class TOutsideMemory : public TPictureMemory {
 public:
  explicit TOutsideMemory(std::vector<TColor>& pixels) : TPictureMemory(pixels.data(), TPixelOrder::RedBlueSwapped) {}
};

// The canvas keeps what it draws lines with from one line to the next. Whatever changed between two
// lines (a part of the pen or of the brush, the picture's pixel order, or nothing) the second line
// comes out as a new canvas with that pen and brush draws it. The first line is 10 pixels long, so
// that a dotted pattern starts the second line where a new canvas starts it.
TEST(Canvas, ALineAfterAChangeOfPenBrushOrPixelOrderIsDrawnAsANewCanvasDrawsIt) {
  const struct {
    const char* change;
    void (*apply)(TCanvas&);
    bool swapOrder;
  } cases[] = {
      {"nothing", [](TCanvas&) {}, false},
      {"pen colour", [](TCanvas& c) { c.Pen.Color = clOlive; }, false},
      {"pen style", [](TCanvas& c) { c.Pen.Style = TPenStyle::psSolid; }, false},
      {"pen width", [](TCanvas& c) { c.Pen.Width = 2; }, false},
      {"brush colour", [](TCanvas& c) { c.Brush.Color = clOlive; }, false},
      {"brush style", [](TCanvas& c) { c.Brush.Style = TBrushStyle::bsClear; }, false},
      {"pixel order", [](TCanvas&) {}, true},
  };
  for (const auto& k : cases) {
    std::vector<TColor> memory(12 * 6), freshMemory(12 * 6);
    TBitmap b(12, 6), fresh(12, 6);
    TCanvas c(b);
    c.Pen.Color = clNavy;
    c.Pen.Style = TPenStyle::psDot;
    c.Brush.Color = clBlue;
    c.MoveTo(0, 1);
    c.LineTo(10, 1);
    k.apply(c);
    if (k.swapOrder) {
      b.UseMemory(std::make_unique<TOutsideMemory>(memory));
      fresh.UseMemory(std::make_unique<TOutsideMemory>(freshMemory));
    }
    c.MoveTo(1, 3);
    c.LineTo(11, 3);
    TCanvas f(fresh);
    f.Pen = c.Pen;
    f.Brush = c.Brush;
    f.MoveTo(1, 3);
    f.LineTo(11, 3);
    for (int y = 3; y < 6; ++y)
      for (int x = 0; x < 12; ++x) EXPECT_EQ(b.Pixel(x, y), fresh.Pixel(x, y)) << k.change << " at " << x << "," << y;
  }
}

// A picture taken into memory in the other channel order (as a 24-bit screen keeps its pixels) is
// drawn on, read and painted with the same colours as one that keeps its own memory.
TEST(Canvas, PicturesInAnotherPixelOrderKeepEveryColour) {
  TBitmap plain(23, 17), moved(23, 17);
  TCanvas a(plain), b(moved);
  const auto draw = [](TCanvas& c, int step) {
    c.Brush.Color = step ? clBlack : clBlue;
    c.FillRect(c.ClipRect());
    c.Pen.Color = clOlive;
    c.Pen.Width = 2;
    c.MoveTo(-5, 3 + step);
    c.LineTo(30, 12);
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::psDot;
    c.Pen.Color = clNavy;
    c.Brush.Color = clBlue;  // the gaps
    c.LineTo(2, 16 - step);
    c.SetPixel(7, 1, TColor(0x123456));
    c.Pen.Style = TPenStyle::psSolid;
  };
  draw(a, 0);
  draw(b, 0);
  std::vector<TColor> memory(23 * 17, 0xDEADBEEF);
  moved.UseMemory(std::make_unique<TOutsideMemory>(memory));
  ASSERT_NE(moved.Memory(), nullptr);
  ASSERT_EQ(moved.Row(0), memory.data());
  for (int step = 0; step < 2; ++step) {
    if (step) {
      draw(a, 1);
      draw(b, 1);
    }
    for (std::int32_t y = 0; y < 17; ++y)
      for (std::int32_t x = 0; x < 23; ++x) {
        ASSERT_EQ(moved.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y << " step " << step;
        ASSERT_EQ(b.GetPixel(x, y), a.GetPixel(x, y));
        ASSERT_EQ(memory[y * 23 + x], TBitmap::SwapRedBlue(plain.Pixel(x, y)));
      }
  }
  EXPECT_EQ(moved.Pixel(7, 1), TColor(0x123456));
  EXPECT_EQ(memory[23 + 7], TColor(0x563412));
  // Painted into a window, the picture shows its colours.
  TBitmap shown(30, 20);
  {
    TBitmapPaintSession session(shown);
    session.Copy({0, 0, 30, 20}, moved, 3, 2);
  }
  for (std::int32_t y = 0; y < 17; ++y)
    for (std::int32_t x = 0; x < 23; ++x) ASSERT_EQ(shown.Pixel(x + 3, y + 2), plain.Pixel(x, y));
  EXPECT_EQ(shown.Pixel(2, 2), clWhite);
  // A copy keeps its own memory, in TColor's order, with the same colours.
  const TBitmap copy = moved;
  EXPECT_EQ(copy.Memory(), nullptr);
  EXPECT_EQ(copy.Order(), TPixelOrder::Color);
  EXPECT_EQ(copy.Pixel(7, 1), TColor(0x123456));
  EXPECT_EQ(copy.Row(1)[7], TColor(0x123456));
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

// Random drawing, clears of the whole picture in one colour or another, and changes taken at random
// moments (as repaints take them): each take holds every pixel that changed since the one before,
// and each clear leaves every pixel in its colour.
TEST(Canvas, TakenChangesHoldEveryChangedPixel) {
  std::mt19937 random(11);
  TBitmap b(150, 90);
  TCanvas c(b);
  std::vector<TColor> taken(b.Pixels().begin(), b.Pixels().end());  // the picture at the last take
  std::vector<TRect> rects;
  for (int round = 0; round < 3000; ++round) {
    std::uniform_int_distribution<std::int32_t> x(-20, 170), y(-20, 110);
    switch (random() % 8) {
      case 0:
      case 1: {
        c.Brush.Color = random() % 4 ? clBlack : clBlue;
        c.FillRect(c.ClipRect());
        for (TColor p : b.Pixels()) ASSERT_EQ(p, c.Brush.Color) << round;
        break;
      }
      case 2: {
        c.Brush.Color = clNavy;
        const std::int32_t left = x(random), top = y(random);
        c.FillRect({left, top, left + 9, top + 6});
        break;
      }
      case 3: c.SetPixel(x(random), y(random), clOlive); break;
      case 4: {
        c.TakeChanges(rects);
        EXPECT_FALSE(c.HasChanges());
        for (std::int32_t py = 0; py < b.Height(); ++py)
          for (std::int32_t px = 0; px < b.Width(); ++px) {
            const std::size_t i = static_cast<std::size_t>(py) * b.Width() + px;
            if (b.Pixels()[i] == taken[i]) continue;
            ASSERT_TRUE(std::any_of(
                rects.begin(), rects.end(),
                [&](const TRect& r) { return px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom; }))
                << "round " << round << ": " << px << "," << py << " changed but was not taken";
          }
        taken.assign(b.Pixels().begin(), b.Pixels().end());
        break;
      }
      default:
        c.Pen = {clOlive, random() % 2 ? TPenStyle::psDot : TPenStyle::psSolid, std::array{1, 2, 3}[random() % 3]};
        c.Brush.Color = clBlue;
        c.MoveTo(x(random), y(random));
        c.LineTo(x(random), y(random));
    }
  }
}

// Random drawing between clears, its changes taken before each clear: the clear changes no more
// than the 16 x 16 tiles drawn on since the previous clear, and its take holds every pixel it
// changed.
TEST(Canvas, AClearChangesOnlyTheTilesDrawnOnSinceThePreviousClear) {
  std::mt19937 random(5);
  TBitmap b(150, 90);
  TCanvas c(b);
  c.Brush.Color = clBlack;
  c.FillRect(c.ClipRect());
  std::vector<TRect> taken;
  c.TakeChanges(taken);
  for (int round = 0; round < 200; ++round) {
    const int ops = std::uniform_int_distribution<int>(0, 6)(random);
    for (int op = 0; op < ops; ++op) {
      std::uniform_int_distribution<std::int32_t> x(-20, 170), y(-20, 110);
      c.Pen.Width = std::array{1, 2, 4}[random() % 3];
      c.Pen.Style = random() % 2 ? TPenStyle::psDot : TPenStyle::psSolid;
      c.Pen.Color = clOlive;
      c.Brush.Color = clBlue;
      switch (random() % 3) {
        case 0:
          c.MoveTo(x(random), y(random));
          c.LineTo(x(random), y(random));
          break;
        case 1: c.SetPixel(x(random), y(random), clNavy); break;
        default: {
          const std::int32_t left = x(random), top = y(random);
          c.FillRect({left, top, left + 7, top + 5});
        }
      }
      c.Brush.Color = clBlack;
    }
    TTileRegion drawn;
    drawn.Reset(b.Width(), b.Height());
    c.TakeChanges(taken);
    for (const TRect& r : taken) drawn.Add(r);
    const std::vector<TColor> before(b.Pixels().begin(), b.Pixels().end());
    c.FillRect(c.ClipRect());
    c.TakeChanges(taken);
    for (std::int32_t py = 0; py < b.Height(); ++py) {
      for (std::int32_t px = 0; px < b.Width(); ++px) {
        ASSERT_EQ(b.Pixel(px, py), clBlack) << round;
        const bool reported = std::any_of(taken.begin(), taken.end(), [&](const TRect& r) {
          return px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom;
        });
        if (before[static_cast<std::size_t>(py) * b.Width() + px] != clBlack) {
          ASSERT_TRUE(reported) << round << ": " << px << "," << py;
        }
        if (reported) {
          ASSERT_TRUE(drawn.TileSet(px / 16, py / 16)) << round << ": " << px << "," << py;
        }
      }
    }
  }
}

// Each primitive alone on a picture that was last filled whole: every pixel that it changes lies in
// the changes taken after it, and the next fill of the whole picture with the same colour, which only
// refills what was drawn since, leaves every pixel as a real fill of every pixel would.
TEST(Canvas, ChangedAreaCoversEveryChangedPixelAndTheRefillRestoresThem) {
  constexpr std::int32_t kMax = 2147483647, kMin = -2147483647 - 1;
  struct Step {
    enum { Fill, Pixel, Line } kind;
    std::int32_t x0, y0, x1, y1;
    std::int32_t width = 1;
    TPenStyle style = TPenStyle::psSolid;
    TBrushStyle brush = TBrushStyle::bsSolid;
  };
  const struct {
    const char* name;
    Step step;
  } cases[] = {
      {"fill inside", {Step::Fill, 3, 4, 10, 9}},
      {"fill over the edges", {Step::Fill, -5, 20, 100, 100}},
      {"fill of one pixel in the corner", {Step::Fill, 39, 29, 40, 30}},
      {"pixel inside", {Step::Pixel, 17, 11, 0, 0}},
      {"pixel in the far corner", {Step::Pixel, 39, 29, 0, 0}},
      {"pixel outside", {Step::Pixel, 40, 3, 0, 0}},
      {"line 1 px", {Step::Line, 2, 3, 30, 20}},
      {"line 1 px steep, backwards", {Step::Line, 30, 28, 27, 1}},
      {"line 2 px", {Step::Line, 2, 3, 30, 20, 2}},
      {"line 2 px on the right edge", {Step::Line, 39, 1, 39, 28, 2}},
      {"line 4 px", {Step::Line, 5, 5, 25, 12, 4}},
      {"line 4 px to the far corner", {Step::Line, 30, 20, 39, 29, 4}},
      {"line 4 px, one point", {Step::Line, 20, 15, 20, 15, 4}},
      {"line 4 px upwards", {Step::Line, 20, 25, 14, 2, 4}},
      {"dotted, solid brush", {Step::Line, 1, 28, 38, 2, 1, TPenStyle::psDot}},
      {"dotted, clear brush", {Step::Line, 1, 28, 38, 2, 1, TPenStyle::psDot, TBrushStyle::bsClear}},
      {"clipped from the 32-bit limits", {Step::Line, kMin, kMin, kMax, kMax}},
      {"clipped 4 px across a corner", {Step::Line, -10, 15, kMax, kMax, 4}},
      {"clipped 2 px along the bottom", {Step::Line, kMin, 29, kMax, 29, 2}},
  };
  constexpr std::int32_t W = 40, H = 30;
  for (const auto& c : cases) {
    TBitmap b(W, H);
    TCanvas canvas(b);
    canvas.Brush.Color = clBlack;
    canvas.FillRect(canvas.ClipRect());
    std::vector<TRect> changed;
    canvas.TakeChanges(changed);
    const std::vector<TColor> before(b.Pixels().begin(), b.Pixels().end());
    const Step& s = c.step;
    canvas.Pen = {clOlive, s.style, s.width};
    canvas.Brush = {clBlue, s.brush};
    switch (s.kind) {
      case Step::Fill: canvas.FillRect({s.x0, s.y0, s.x1, s.y1}); break;
      case Step::Pixel: canvas.SetPixel(s.x0, s.y0, clNavy); break;
      case Step::Line:
        canvas.MoveTo(s.x0, s.y0);
        canvas.LineTo(s.x1, s.y1);
        break;
    }
    canvas.TakeChanges(changed);
    int differing = 0;
    for (std::int32_t y = 0; y < H; ++y)
      for (std::int32_t x = 0; x < W; ++x) {
        if (b.Pixel(x, y) == before[y * W + x]) continue;
        ++differing;
        const bool inside = std::any_of(changed.begin(), changed.end(), [&](const TRect& r) {
          return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        });
        EXPECT_TRUE(inside) << c.name << ": pixel (" << x << ", " << y << ") changed outside the taken area";
        if (!inside) {
          y = H;  // the first such pixel names the fault
          break;
        }
      }
    EXPECT_EQ(differing == 0, std::string(c.name) == "pixel outside") << c.name << ": changed " << differing;
    canvas.Brush = {clBlack, TBrushStyle::bsSolid};
    canvas.FillRect(canvas.ClipRect());
    for (std::int32_t i = 0; i < W * H; ++i) {
      if (b.Pixels()[i] != clBlack) {
        ADD_FAILURE() << c.name << ": pixel (" << i % W << ", " << i / W << ") survived the refill";
        break;
      }
    }
  }
}

}  // namespace
}  // namespace zarn
