#include "platform/LineRaster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

namespace zarn {
namespace {

using Pixels = std::set<std::pair<std::int64_t, std::int64_t>>;

// The pixels of the unclipped line that fall inside a w × h picture, computed one major-axis
// position at a time from the closed form (no stepping, no clipping arithmetic).
Pixels Reference(std::int64_t w, std::int64_t h, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                 bool includeEnd) {
  Pixels out;
  const std::int64_t dx = x1 - x0, dy = y1 - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const std::int64_t dM = xMajor ? adx : ady, dN = xMajor ? ady : adx;
  const std::int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
  const int sm = (xMajor ? dx : dy) < 0 ? -1 : 1, sn = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t last = includeEnd ? dM : dM - 1;
  const std::int64_t extent = xMajor ? w : h;
  for (std::int64_t m = 0; m < extent; ++m) {
    const std::int64_t i = (m - m0) * sm;
    if (i < 0 || i > last) continue;
    const __int128 q = dM == 0 ? 0 : (__int128(2) * i * dN + dM) / (__int128(2) * dM);
    const std::int64_t n = n0 + sn * static_cast<std::int64_t>(q);
    const std::int64_t x = xMajor ? m : n, y = xMajor ? n : m;
    if (x >= 0 && y >= 0 && x < w && y < h) out.insert({x, y});
  }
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
  const struct { const char* name; std::int32_t x0, y0, x1, y1; } cases[] = {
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
    EXPECT_EQ(Drawn(b, clBlack), Reference(32, 24, c.x0, c.y0, c.x1, c.y1, false)) << c.name;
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
  for (int i = 0; i < 4; ++i) DrawLine(thin, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], TLineStyle{clBlack}, phase);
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
