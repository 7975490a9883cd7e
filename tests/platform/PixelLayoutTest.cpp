// Colours into the pixels of every layout a window may have: a few colours worked out by hand for
// each, and the row converter writing exactly those, each pixel in its own place and no further.
#include "platform/PixelLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarn {
namespace {

// Black, white, the globe's blue, olive and navy, the button face, and a colour whose channels show
// where keeping the top bits differs from rounding (red 0x47, green 0x86, blue 0x1C).
constexpr TColor kMid = 0x1C8647;
const TColor kColours[] = {clBlack, clWhite, clBlue, clOlive, clNavy, clBtnFace, kMid};

struct TCase {
  const char* name;
  TPixelLayout layout;
  std::uint32_t pixels[7];  // for kColours, in order
  std::optional<TPixelOrder> order;
};

TPixelLayout::TRamp Ramp(std::initializer_list<std::uint16_t> levels) { return levels; }

std::vector<TCase> Cases() {
  const TPixelLayout::TRamp squares = Ramp({0, 1000, 4000, 9000, 16000, 25000, 36000, 65535});
  return {
      {"8-bit 3-3-2", TPixelLayout(8, 0xE0, 0x1C, 0x03), {0x00, 0xFF, 0x03, 0x90, 0x02, 0xFF, 0x50}, {}},
      {"15-bit", TPixelLayout(16, 0x7C00, 0x03E0, 0x001F), {0, 0x7FFF, 0x001F, 0x4200, 0x0010, 0x7BDE, 0x2203}, {}},
      {"16-bit red high",
       TPixelLayout(16, 0xF800, 0x07E0, 0x001F),
       {0, 0xFFFF, 0x001F, 0x8400, 0x0010, 0xF79E, 0x4423},
       {}},
      {"16-bit red low",
       TPixelLayout(16, 0x001F, 0x07E0, 0xF800),
       {0, 0xFFFF, 0xF800, 0x0410, 0x8000, 0xF79E, 0x1C28},
       {}},
      {"24 in 32, red high",
       TPixelLayout(32, 0xFF0000, 0xFF00, 0xFF),
       {0, 0xFFFFFF, 0x0000FF, 0x808000, 0x000080, 0xF0F0F0, 0x47861C},
       TPixelOrder::RedBlueSwapped},
      {"24 in 32, red low",
       TPixelLayout(32, 0xFF, 0xFF00, 0xFF0000),
       {0, 0xFFFFFF, 0xFF0000, 0x008080, 0x800000, 0xF0F0F0, 0x1C8647},
       TPixelOrder::Color},
      {"packed 24, red high",
       TPixelLayout(24, 0xFF0000, 0xFF00, 0xFF),
       {0, 0xFFFFFF, 0x0000FF, 0x808000, 0x000080, 0xF0F0F0, 0x47861C},
       {}},
      {"32 with alpha",
       TPixelLayout(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
       {0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0xFF808000, 0xFF000080, 0xFFF0F0F0, 0xFF47861C},
       {}},
      // Ten bits a channel: the 8 bits repeated into the low ones, so that white is full white.
      {"30-bit",
       TPixelLayout(32, 0x3FF00000, 0xFFC00, 0x3FF),
       {0, 0x3FFFFFFF, 0x3FF, 0x20280800, 0x202, 0x3C3F0FC3, 0x11D86870},
       {}},
      {"30-bit red low",
       TPixelLayout(32, 0x3FF, 0xFFC00, 0x3FF00000),
       {0, 0x3FFFFFFF, 0x3FF00000, 0x80A02, 0x20200000, 0x3C3F0FC3, 0x0708691D},
       {}},
      // A direct-colour map: each level takes the value whose intensity is nearest (olive's 0x80,
      // 32896, is nearer 36000 than 25000; blue's 0x80 nearer 30000 than 40000).
      {"8-bit direct colour",
       TPixelLayout(8, 0xE0, 0x1C, 0x03, {squares, squares, Ramp({0, 30000, 40000, 65535})}),
       {0x00, 0xFF, 0x03, 0xD8, 0x01, 0xFF, 0x98},
       {}},
  };
}

TEST(PixelLayout, ColoursBecomeTheLayoutsPixels) {
  for (const TCase& c : Cases()) {
    for (std::size_t i = 0; i < std::size(kColours); ++i) {
      EXPECT_EQ(c.layout.Pixel(kColours[i]), c.pixels[i]) << c.name << ", colour " << std::hex << kColours[i];
    }
    EXPECT_EQ(c.layout.PictureOrder(), c.order) << c.name;
  }
}

std::uint32_t Read(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  switch (bytes) {
    case 1: return p[0];
    case 2: {
      std::uint16_t h;
      std::memcpy(&h, p, 2);
      return h;
    }
    case 3: return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    default: std::memcpy(&v, p, 4); return v;
  }
}

TEST(PixelLayout, RowsAreWrittenPixelByPixelAndNoFurther) {
  // Runs of one colour and single pixels, as a frame has them.
  std::vector<TColor> row;
  for (std::size_t i = 0; i < std::size(kColours); ++i) row.insert(row.end(), i % 3 + 1, kColours[i]);
  for (const TCase& c : Cases()) {
    const int bytes = c.layout.BitsPerPixel() / 8;
    std::vector<std::uint8_t> converted((row.size() + 2) * bytes, 0x5A), filled(converted);
    c.layout.ConvertRow(converted.data() + bytes, row.data(), row.size());
    c.layout.FillRow(filled.data() + bytes, clOlive, row.size());
    for (std::size_t x = 0; x < row.size(); ++x) {
      const std::size_t colour = std::find(std::begin(kColours), std::end(kColours), row[x]) - std::begin(kColours);
      ASSERT_EQ(Read(converted.data() + (x + 1) * bytes, bytes), c.pixels[colour]) << c.name << " at " << x;
      ASSERT_EQ(Read(filled.data() + (x + 1) * bytes, bytes), c.pixels[3]) << c.name << " at " << x;
    }
    for (const auto* written : {&converted, &filled}) {
      for (int b = 0; b < bytes; ++b) {
        EXPECT_EQ((*written)[b], 0x5A) << c.name << ": before the row";
        EXPECT_EQ((*written)[written->size() - 1 - b], 0x5A) << c.name << ": after the row";
      }
    }
  }
}

TEST(PixelLayout, LayoutsThatAreNoneAreRefused) {
  EXPECT_THROW(TPixelLayout(12, 0xF00, 0xF0, 0xF), std::invalid_argument);
  EXPECT_THROW(TPixelLayout(16, 0xF800, 0x07E0, 0), std::invalid_argument);                   // no blue
  EXPECT_THROW(TPixelLayout(16, 0xF800, 0x07A0, 0x001F), std::invalid_argument);              // green not one run
  EXPECT_THROW(TPixelLayout(16, 0x1F0000, 0x07E0, 0x001F), std::invalid_argument);            // red beyond the pixel
  EXPECT_THROW(TPixelLayout(32, 0xFF0000, 0xFF00, 0xFF, 0x00FF0000), std::invalid_argument);  // alpha on red
}

}  // namespace
}  // namespace zarn
