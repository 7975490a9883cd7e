#include "platform/LineRaster.h"

#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace zarn {
namespace {

using Pixels = std::set<std::pair<std::int64_t, std::int64_t>>;
using i64 = std::int64_t;

// A line as the reference draws it.
struct RefLine {
  i64 x0, y0, x1, y1;
  std::int32_t width = 1;
  bool dotted = false;
  bool fillGaps = true;
  TColor color = clBlack, gap = clWhite;
};

// The reference rasteriser: the documented pixel rule evaluated pixel by pixel, with no stepping and
// no clipping arithmetic. Step i (0..dM, dM the longer of the two extents) of the unclipped line
// sits at major offset i and minor offset floor((2·i·dN + dM) / (2·dM)), i.e. i·dN/dM rounded to
// nearest with halves away from the start, worked out in 128-bit integers. A 1-pixel line covers
// steps 0..dM-1 (not its end pixel) and advances the pattern phase by dM; a wider line is a w × w
// square, (w-1)/2 pixels before its centre, stamped at steps 0..dM, and is always solid. A dotted
// step is on when phase + i is even; its off steps take the gap colour when the gaps are filled.
// Every major position that can reach the picture is visited, so the cost is the picture's size,
// not the line's, whatever its ends.
void ReferenceLine(std::vector<TColor>& picture, i64 w, i64 h, const RefLine& l, std::uint32_t& phase) {
  const i64 dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const i64 dM = xMajor ? adx : ady, dN = xMajor ? ady : adx;
  const i64 m0 = xMajor ? l.x0 : l.y0, n0 = xMajor ? l.y0 : l.x0;
  const i64 sm = (xMajor ? dx : dy) < 0 ? -1 : 1, sn = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const bool wide = l.width > 1;
  const i64 last = wide ? dM : dM - 1;
  const std::uint32_t startPhase = phase;
  if (!wide) phase += static_cast<std::uint32_t>(dM);
  const i64 pen = wide ? l.width : 1, before = (pen - 1) / 2, after = pen - 1 - before;
  const i64 extent = xMajor ? w : h;
  for (i64 m = -after; m < extent + before; ++m) {
    const i64 i = (m - m0) * sm;
    if (i < 0 || i > last) continue;
    const __int128 q = dM == 0 ? 0 : (__int128(2) * i * dN + dM) / (__int128(2) * dM);
    const i64 n = n0 + sn * static_cast<i64>(q);
    const i64 x = xMajor ? m : n, y = xMajor ? n : m;
    const bool on = wide || !l.dotted || (startPhase + static_cast<std::uint32_t>(i)) % 2 == 0;
    if (!on && !l.fillGaps) continue;
    for (i64 py = y - before; py <= y + after; ++py)
      for (i64 px = x - before; px <= x + after; ++px)
        if (px >= 0 && py >= 0 && px < w && py < h) picture[py * w + px] = on ? l.color : l.gap;
  }
}

// The pixels of the unclipped 1-pixel line (end excluded) that fall inside a w × h picture.
Pixels Reference(i64 w, i64 h, i64 x0, i64 y0, i64 x1, i64 y1) {
  std::vector<TColor> picture(static_cast<std::size_t>(w * h), clWhite);
  std::uint32_t phase = 0;
  ReferenceLine(picture, w, h, {x0, y0, x1, y1}, phase);
  Pixels out;
  for (i64 i = 0; i < w * h; ++i)
    if (picture[i] == clBlack) out.insert({i % w, i / w});
  return out;
}

Pixels Drawn(const TBitmap& b, TColor c) {
  Pixels out;
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == c) out.insert({x, y});
  return out;
}

constexpr std::int32_t kMax = 2147483647;
constexpr std::int32_t kMin = -2147483647 - 1;

TEST(LineRaster, ClipsExactlyLikeTheUnclippedLine) {
  const struct {
    const char* name;
    std::int32_t x0, y0, x1, y1;
  } cases[] = {
      {"inside shallow", 2, 3, 30, 11},
      {"inside steep", 5, 1, 9, 28},
      {"inside reversed", 30, 11, 2, 3},
      {"crosses left", -20, 4, 10, 9},
      {"crosses right", 25, 4, 60, 20},
      {"crosses top", 10, -15, 14, 12},
      {"crosses bottom", 10, 12, 3, 70},
      {"corner to corner through", -10, -10, 50, 50},
      {"cuts a corner", -5, 6, 6, -5},
      {"entirely above", -5, -3, 60, -1},
      {"entirely left, steep", -2, -40, -1, 80},
      {"misses past the corner", 35, -1, 41, 5},
      {"horizontal through", -100, 7, 100, 7},
      {"vertical through", 13, 100, 13, -100},
      {"ends at the 32-bit limits", kMin, kMin, kMax, kMax},
      {"from the far right to inside", kMax, 5, 10, 6},
      {"huge steep across", 3, kMin, 17, kMax},
      {"huge, passing outside", kMax, kMin + 1, kMax - 1000, kMax},
      {"huge shallow far below", kMin, kMax, kMax, kMax - 5},
      {"opposite limits through the middle", kMin, kMax, kMax, kMin},
  };
  for (const auto& c : cases) {
    TBitmap b(32, 24);
    std::uint32_t phase = 0;
    DrawLine(b, c.x0, c.y0, c.x1, c.y1, TLineStyle{clBlack}, phase);
    EXPECT_EQ(Drawn(b, clBlack), Reference(32, 24, c.x0, c.y0, c.x1, c.y1)) << c.name;
  }
}

// The canvas's lines against the reference, pixel for pixel after every line: a table of lines on,
// along and just outside every edge and single pixels, for each pen, then a long random polyline
// (fixed seed) whose ends reach to the 32-bit limits, with pens of 1, 2 and 4 pixels, solid and
// dotted, with a solid and a clear brush, the dot phase running on from line to line.
TEST(LineRaster, CanvasMatchesTheReferencePixelForPixel) {
  struct Size {
    std::int32_t w, h;
  };
  for (const Size size : {Size{61, 47}, Size{7, 3}, Size{1, 1}}) {
    const std::int32_t W = size.w, H = size.h;
    TBitmap bitmap(W, H);
    TCanvas canvas(bitmap);
    std::vector<TColor> expected(static_cast<std::size_t>(W) * H, clWhite);
    std::uint32_t phase = 0;
    int count = 0;
    // Draws one line both ways and compares the whole picture.
    auto draw = [&](bool move, i64 x0, i64 y0, i64 x1, i64 y1, std::int32_t width, bool dotted, bool solidBrush) {
      ++count;
      const TColor color = 0x10000u + static_cast<TColor>(count), gap = 0x20000u + static_cast<TColor>(count);
      if (move) canvas.MoveTo(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0));
      const TPoint from = canvas.PenPos();
      canvas.Pen = {color, dotted ? TPenStyle::psDot : TPenStyle::psSolid, width};
      canvas.Brush = {gap, solidBrush ? TBrushStyle::bsSolid : TBrushStyle::bsClear};
      canvas.LineTo(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1));
      const std::uint32_t phaseBefore = phase;
      ReferenceLine(expected, W, H, {from.X, from.Y, x1, y1, width, dotted, solidBrush, color, gap}, phase);
      for (std::int32_t i = 0; i < W * H; ++i) {
        if (bitmap.Pixels()[i] != expected[i]) {
          ADD_FAILURE() << W << " x " << H << " picture, line " << count << " from (" << from.X << ", " << from.Y
                        << ") to (" << x1 << ", " << y1 << "), pen " << width << (dotted ? " dotted" : " solid")
                        << (solidBrush ? ", solid brush" : ", clear brush") << ", phase " << phaseBefore
                        << ": first differing pixel (" << i % W << ", " << i / W << ") is 0x" << std::hex
                        << bitmap.Pixels()[i] << ", expected 0x" << expected[i];
          return false;
        }
      }
      return true;
    };

    // Along, on and just outside every edge, corner to corner, and single pixels at the corners.
    const i64 r = W - 1, b = H - 1;
    const i64 table[][4] = {
        {0, 0, r, 0},  {r, 0, r, b},     {r, b, 0, b},       {0, b, 0, 0},       {-1, -1, W, -1},    {W, -1, W, H},
        {W, H, -1, H}, {-1, H, -1, -1},  {0, 0, r, b},       {r, 0, 0, b},       {-3, b, W + 3, b},  {r, -9, r, H + 9},
        {1, b, r, b},  {r, 1, r, b - 1}, {0, 0, 0, 0},       {r, b, r, b},       {r, 0, r, 0},       {0, b, 0, b},
        {W, H, W, H},  {-1, -1, -1, -1}, {r, b, kMax, kMax}, {kMin, kMin, 0, 0}, {kMax, 0, kMin, b},
    };
    for (const std::int32_t width : {1, 2, 4})
      for (const bool dotted : {false, true})
        for (const auto& t : table)
          if (!draw(true, t[0], t[1], t[2], t[3], width, dotted, true)) return;

    std::mt19937_64 random(20261216);
    auto pick = [&](std::uint64_t n) { return static_cast<i64>(random() % n); };
    auto coordinate = [&](std::int32_t extent) -> i64 {
      switch (pick(5)) {
        case 0: return pick(extent + 16) - 8;
        case 1: {
          const i64 edges[] = {-1, 0, 1, extent - 2, extent - 1, extent};
          return edges[pick(6)];
        }
        case 2: {
          const i64 limits[] = {kMax, kMin, -kMax, kMax - 1, kMin + 1};
          return limits[pick(5)];
        }
        case 3: return static_cast<std::int32_t>(random());
        default: return (pick(2) ? 1 : -1) * (extent + pick(5000));
      }
    };
    for (int i = 0; i < 3000; ++i) {
      const std::int32_t widths[] = {1, 1, 2, 4};
      const bool move = pick(4) == 0;  // otherwise the polyline goes on and carries the dot phase
      const i64 x0 = coordinate(W), y0 = coordinate(H);
      if (!draw(move, x0, y0, coordinate(W), coordinate(H), widths[pick(4)], pick(3) != 0, pick(3) != 0)) return;
    }
  }
}

TEST(LineRaster, ThinLinesLeaveOutTheirEndPixel) {
  TBitmap b(8, 8);
  std::uint32_t phase = 0;
  DrawLine(b, 1, 1, 5, 1, TLineStyle{clBlack}, phase);
  EXPECT_EQ(Drawn(b, clBlack), (Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  DrawLine(b, 6, 6, 6, 6, TLineStyle{clBlack}, phase);  // zero length: nothing
  EXPECT_EQ(b.Pixel(6, 6), clWhite);
  EXPECT_EQ(phase, 4u);
}

TEST(LineRaster, DottedLineAlternatesAcrossShortSegmentsAndClipping) {
  // A chain of 1- to 3-pixel segments along row 2, part of it off the picture: the pattern
  // runs on by pixel count, so the dots sit on every other column throughout.
  TBitmap b(20, 5);
  std::uint32_t phase = 0;
  TLineStyle dotted{clNavy, TPenStyle::psDot, 1, clBlue, true};
  std::int32_t x = -4;
  for (int len : {1, 2, 3, 1, 1, 2, 3, 3, 2, 1, 1, 2, 3}) {
    DrawLine(b, x, 2, x + len, 2, dotted, phase);
    x += len;
  }
  ASSERT_EQ(x, 21);
  for (std::int32_t px = 0; px < 20; ++px) {
    EXPECT_EQ(b.Pixel(px, 2), (px + 4) % 2 == 0 ? clNavy : clBlue) << px;
  }
}

TEST(LineRaster, DottedGapsAreLeftAloneWithAClearBrush) {
  TBitmap b(10, 3);
  std::uint32_t phase = 0;
  DrawLine(b, 0, 1, 10, 1, TLineStyle{clNavy, TPenStyle::psDot, 1, clBlue, false}, phase);
  for (std::int32_t px = 0; px < 10; ++px) EXPECT_EQ(b.Pixel(px, 1), px % 2 == 0 ? clNavy : clWhite) << px;
}

TEST(LineRaster, WidePolylineHasNoGapsAtJoins) {
  // A closed square of 2-pixel lines: every pixel of the 1-pixel outline, corners included, is
  // covered, and the band is two pixels across on each side.
  TBitmap b(20, 20);
  std::uint32_t phase = 0;
  TLineStyle wide{clOlive, TPenStyle::psSolid, 2};
  const std::int32_t pts[][2] = {{4, 4}, {15, 4}, {15, 15}, {4, 15}, {4, 4}};
  for (int i = 0; i < 4; ++i) DrawLine(b, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], wide, phase);
  TBitmap thin(20, 20);
  for (int i = 0; i < 4; ++i)
    DrawLine(thin, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], TLineStyle{clBlack}, phase);
  for (const auto& [px, py] : Drawn(thin, clBlack)) EXPECT_EQ(b.Pixel(px, py), clOlive) << px << "," << py;
  int across = 0;
  for (std::int32_t py = 0; py < 10; ++py) across += b.Pixel(10, py) == clOlive;
  EXPECT_EQ(across, 2);
  EXPECT_EQ(b.Pixel(10, 10), clWhite);
}

TEST(LineRaster, WideLineNearTheEdgeStaysInside) {
  TBitmap b(6, 6);
  std::uint32_t phase = 0;
  DrawLine(b, -1, -1, 7, 7, TLineStyle{clBlack, TPenStyle::psSolid, 3}, phase);
  DrawLine(b, kMin, 0, kMax, 5, TLineStyle{clBlack, TPenStyle::psSolid, 100}, phase);
  EXPECT_EQ(Drawn(b, clBlack).size(), 36u);
}

TEST(LineRaster, DottedAndWideIsSolid) {
  TBitmap b(10, 4);
  std::uint32_t phase = 0;
  DrawLine(b, 0, 1, 9, 1, TLineStyle{clNavy, TPenStyle::psDot, 2, clBlue, true}, phase);
  for (std::int32_t px = 0; px < 10; ++px) EXPECT_EQ(b.Pixel(px, 1), clNavy);
}

}  // namespace
}  // namespace zarn
