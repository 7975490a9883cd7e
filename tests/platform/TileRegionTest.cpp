// The repaint region: 16 x 16 tiles, their rectangles and the bounding box.
#include "platform/TileRegion.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zarn {
namespace {

TEST(TileRegion, RectanglesCoverTheTouchedTilesClippedToTheArea) {
  const struct {
    std::int32_t width, height;
    std::vector<TRect> added;
    std::vector<TRect> rects;
    TRect bounds;
  } cases[] = {
      {100, 40, {}, {}, {}},
      {100, 40, {{5, 5, 5, 9}, {200, 0, 300, 10}}, {}, {}},  // empty, or outside the area
      {100, 40, {{5, 5, 6, 6}}, {{0, 0, 16, 16}}, {5, 5, 6, 6}},
      {100, 40, {{15, 0, 17, 1}}, {{0, 0, 32, 16}}, {15, 0, 17, 1}},
      {100, 40, {{-50, -50, 1000, 1000}}, {{0, 0, 100, 40}}, {0, 0, 100, 40}},
      {100, 40, {{99, 39, 100, 40}}, {{96, 32, 100, 40}}, {99, 39, 100, 40}},
      {100, 40, {{0, 0, 1, 1}, {40, 0, 41, 1}}, {{0, 0, 16, 16}, {32, 0, 48, 16}}, {0, 0, 41, 1}},
      // A run that goes on unchanged below is merged; one that changes or pauses is not.
      {100, 40, {{0, 0, 20, 40}, {50, 20, 51, 21}}, {{0, 0, 32, 40}, {48, 16, 64, 32}}, {0, 0, 51, 40}},
      {100, 40, {{0, 0, 16, 16}, {0, 32, 16, 40}}, {{0, 0, 16, 16}, {0, 32, 16, 40}}, {0, 0, 16, 40}},
      {100, 40, {{0, 0, 32, 16}, {0, 16, 16, 32}}, {{0, 0, 32, 16}, {0, 16, 16, 32}}, {0, 0, 32, 32}},
      // More than 64 tiles in a row: runs that cross and touch the words of the mask.
      {2100, 20, {{1000, 0, 1100, 1}}, {{992, 0, 1104, 16}}, {1000, 0, 1100, 1}},
      {2100,
       20,
       {{1023, 0, 1024, 1}, {2048, 0, 2049, 1}},
       {{1008, 0, 1024, 16}, {2048, 0, 2064, 16}},
       {1023, 0, 2049, 1}},
      {2100, 20, {{0, 0, 2100, 20}}, {{0, 0, 2100, 20}}, {0, 0, 2100, 20}},
  };
  for (const auto& c : cases) {
    TTileRegion region;
    region.Reset(c.width, c.height);
    for (const TRect& r : c.added) region.Add(r);
    std::vector<TRect> rects;
    region.Rectangles(rects);
    EXPECT_EQ(rects, c.rects) << c.width << " x " << c.height << ", " << c.added.size() << " added";
    EXPECT_EQ(region.Bounds(), c.bounds);
    EXPECT_EQ(region.Empty(), c.rects.empty());
    region.Clear();
    region.Rectangles(rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_TRUE(region.Empty());
  }
}

// Random rectangles against a pixel-by-pixel model: the rectangles are disjoint and cover exactly
// the pixels whose tile some added rectangle touches.
TEST(TileRegion, RandomRectanglesMatchAPixelModel) {
  std::mt19937 random(9);
  const std::int32_t width = 1100, height = 70;  // 69 tiles a row: two words
  for (int round = 0; round < 200; ++round) {
    TTileRegion region;
    region.Reset(width, height);
    std::vector<char> touched(static_cast<std::size_t>((width + 15) / 16) * ((height + 15) / 16), 0);
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) {
      std::uniform_int_distribution<std::int32_t> x(-40, width + 40), y(-40, height + 40), size(0, 300);
      const std::int32_t left = x(random), top = y(random);
      const TRect r{left, top, left + size(random), top + size(random) / 8};
      region.Add(r);
      for (std::int32_t py = std::max(r.Top, 0); py < std::min(r.Bottom, height); ++py)
        for (std::int32_t px = std::max(r.Left, 0); px < std::min(r.Right, width); ++px)
          touched[static_cast<std::size_t>(py / 16) * ((width + 15) / 16) + px / 16] = 1;
    }
    std::vector<TRect> rects;
    region.Rectangles(rects);
    std::vector<int> cover(static_cast<std::size_t>(width) * height, 0);
    for (const TRect& r : rects)
      for (std::int32_t py = r.Top; py < r.Bottom; ++py)
        for (std::int32_t px = r.Left; px < r.Right; ++px) ++cover[static_cast<std::size_t>(py) * width + px];
    for (std::int32_t py = 0; py < height; ++py)
      for (std::int32_t px = 0; px < width; ++px) {
        const int expected = touched[static_cast<std::size_t>(py / 16) * ((width + 15) / 16) + px / 16];
        ASSERT_EQ(cover[static_cast<std::size_t>(py) * width + px], expected) << round << ": " << px << "," << py;
        ASSERT_EQ(region.TileSet(px / 16, py / 16), expected == 1);
      }
  }
}

}  // namespace
}  // namespace zarn
