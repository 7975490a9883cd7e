/*
 * Turns TColor values into the pixels a window stores, by way of three tables of 256 entries, one
 * for each channel. The private constructor checks the masks, fills the tables and picks the
 * cheapest way to convert a row; both public constructors with masks delegate to it. The
 * conversion methods then only read what it set up. ConvertRow follows the kind chosen there,
 * while FillRow needs a single lookup and follows the pixel size.
 */
#include "platform/PixelLayout.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Bitmap.h"

namespace zarn {
namespace {

// Shifted down to bit 0, a run is all ones, and adding one makes a power of two: 0xF800 gives
// 0x1F, then 0x20. The sum is taken in 64 bits because a full 32-bit mask would wrap to 0.
bool IsRun(std::uint32_t mask) { return mask && std::has_single_bit((mask >> std::countr_zero(mask)) + 1ull); }

// The channel value for an 8-bit level on a linear screen, before it moves to its place.
std::uint32_t LinearValue(unsigned level, int bits) {
  if (bits <= 8) return level >> (8 - bits);
  std::uint32_t value = 0;
  // With 10 bits, level 255 first goes in at shift 2 as 1020; then its top two bits fill the gap
  // (255 >> 6 = 3), which makes 1023.
  for (int at = bits - 8;; at -= 8) {
    if (at <= 0) return value | level >> -at;
    value |= level << at;
  }
}

// The value of `ramp` whose intensity is nearest to the 8-bit level (the first of equals).
std::uint32_t NearestValue(unsigned level, const TPixelLayout::TRamp& ramp, std::uint32_t most) {
  // The factor stretches a level to the ramp's range exactly: 255 * 257 = 65535.
  const long want = static_cast<long>(level) * 257;
  std::uint32_t best = 0;
  // The smaller bound keeps the index inside the ramp and the result inside the channel. The ramp
  // must not be empty, as ramp[0] is the first candidate.
  const std::size_t values = std::min<std::size_t>(ramp.size(), most + 1ull);
  for (std::uint32_t v = 1; v < values; ++v) {
    if (std::labs(ramp[v] - want) < std::labs(ramp[best] - want)) best = v;
  }
  return best;
}

}  // namespace

TPixelLayout::TPixelLayout(int bitsPerPixel, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                           std::uint32_t opaque)
    : TPixelLayout(bitsPerPixel, {redMask, greenMask, blueMask}, opaque, {}) {}

TPixelLayout::TPixelLayout(int bitsPerPixel, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                           const std::array<TRamp, 3>& ramps)
    : TPixelLayout(bitsPerPixel, {redMask, greenMask, blueMask}, 0, ramps) {}

TPixelLayout::TPixelLayout(int bitsPerPixel, const std::array<std::uint32_t, 3>& masks, std::uint32_t opaque,
                           const std::array<TRamp, 3>& ramps)
    : bitsPerPixel_(bitsPerPixel), masks_(masks), opaque_(opaque) {
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
    throw std::invalid_argument("no pixel layout of " + std::to_string(bitsPerPixel) + " bits");
  }
  // Worked out in 64 bits, where a shift by 32 is still defined.
  const std::uint64_t room = (1ull << bitsPerPixel) - 1;
  for (const std::uint32_t mask : masks_) {
    if (!IsRun(mask) || mask > room || (mask & opaque)) {
      throw std::invalid_argument("a channel mask that is no run of bits of its own in the pixel");
    }
  }
  ramped_ = !ramps[0].empty() || !ramps[1].empty() || !ramps[2].empty();
  std::array<std::uint32_t, 256>* tables[3] = {&red_, &green_, &blue_};
  for (int channel = 0; channel < 3; ++channel) {
    const std::uint32_t mask = masks_[channel];
    const int shift = std::countr_zero(mask), bits = std::popcount(mask);
    const TRamp& ramp = ramps[channel];
    for (unsigned level = 0; level < 256; ++level) {
      // One ramp is enough to set ramped_, yet a channel whose own ramp is empty still gets linear
      // values.
      const std::uint32_t value =
          ramped_ && !ramp.empty() ? NearestValue(level, ramp, mask >> shift) : LinearValue(level, bits);
      (*tables[channel])[level] = value << shift;
    }
  }
  if (bitsPerPixel == 8) {
    kind_ = TKind::Table8;
  } else if (bitsPerPixel == 16) {
    kind_ = TKind::Table16;
  } else if (bitsPerPixel == 24) {
    kind_ = TKind::Table24;
  } else if (const std::optional<TPixelOrder> order = PictureOrder()) {
    // PictureOrder reads the size, the masks, the opaque bits and ramped_, so they must all be set
    // by now.
    kind_ = *order == TPixelOrder::Color ? TKind::SameAsColour : TKind::SwapRedBlue;
  } else {
    kind_ = TKind::Table32;
  }
}

// Opaque bits or a ramp rule out an order even when the masks fit: copying or swapping the
// colour's bytes would apply neither.
std::optional<TPixelOrder> TPixelLayout::PictureOrder() const {
  if (bitsPerPixel_ != 32 || ramped_ || opaque_ || masks_[1] != 0xFF00) return std::nullopt;
  if (masks_[0] == 0xFF && masks_[2] == 0xFF0000) return TPixelOrder::Color;
  if (masks_[0] == 0xFF0000 && masks_[2] == 0xFF) return TPixelOrder::RedBlueSwapped;
  return std::nullopt;
}

template <class TOut>
void TPixelLayout::ConvertByTable(TOut* __restrict to, const TColor* __restrict from, std::size_t count) const {
  // A picture holds runs of one colour (the background, a line's pixels): each colour is looked up
  // once per run, not once per pixel.
  if (count == 0) return;
  // The first pixel primes the remembered pair, so an empty row has to return before this read.
  TColor colour = from[0];
  TOut pixel = static_cast<TOut>(Pixel(colour));
  for (std::size_t x = 0; x < count; ++x) {
    if (from[x] != colour) [[unlikely]] {
      colour = from[x];
      pixel = static_cast<TOut>(Pixel(colour));
    }
    to[x] = pixel;
  }
}

void TPixelLayout::ConvertRow(std::uint8_t* to, const TColor* from, std::size_t count) const {
  switch (kind_) {
    case TKind::SameAsColour: std::memcpy(to, from, count * 4); break;
    case TKind::SwapRedBlue: {
      auto* __restrict dst = reinterpret_cast<std::uint32_t*>(to);
      const TColor* __restrict src = from;
      for (std::size_t x = 0; x < count; ++x) dst[x] = TBitmap::SwapRedBlue(src[x]);
      break;
    }
    case TKind::Table32: ConvertByTable(reinterpret_cast<std::uint32_t*>(to), from, count); break;
    case TKind::Table16: ConvertByTable(reinterpret_cast<std::uint16_t*>(to), from, count); break;
    case TKind::Table8: ConvertByTable(to, from, count); break;
    // No integer type here is three bytes wide, so this size is stored byte by byte and looks up
    // each pixel.
    case TKind::Table24:
      for (std::size_t x = 0; x < count; ++x, to += 3) {
        const std::uint32_t pixel = Pixel(from[x]);
        to[0] = static_cast<std::uint8_t>(pixel);
        to[1] = static_cast<std::uint8_t>(pixel >> 8);
        to[2] = static_cast<std::uint8_t>(pixel >> 16);
      }
      break;
  }
}

// With a red mask of 0xF800, colour 0x0000FF becomes 31 << 11 = 0xF800, and that one value is
// repeated along the row.
void TPixelLayout::FillRow(std::uint8_t* to, TColor colour, std::size_t count) const {
  const std::uint32_t pixel = Pixel(colour);
  switch (bitsPerPixel_) {
    case 8: std::memset(to, static_cast<int>(pixel), count); break;
    case 16: {
      auto* dst = reinterpret_cast<std::uint16_t*>(to);
      std::fill(dst, dst + count, static_cast<std::uint16_t>(pixel));
      break;
    }
    case 24:
      for (std::size_t x = 0; x < count; ++x, to += 3) {
        to[0] = static_cast<std::uint8_t>(pixel);
        to[1] = static_cast<std::uint8_t>(pixel >> 8);
        to[2] = static_cast<std::uint8_t>(pixel >> 16);
      }
      break;
    default: {
      auto* dst = reinterpret_cast<std::uint32_t*>(to);
      std::fill(dst, dst + count, pixel);
    }
  }
}

}  // namespace zarn
