// How a window keeps its pixels, and how a colour becomes one of them: where each channel's bits
// lie in a pixel of 8, 16, 24 (three bytes) or 32 bits, and, for a direct-colour map, the intensity
// each channel value shows.
//
// On a linear screen (true colour) each 8-bit channel keeps its top bits where the pixel has fewer,
// and is repeated into the low bits where it has more, so that white stays full white. With a ramp
// (direct colour) each 8-bit level takes the channel value whose shown intensity is nearest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/PictureMemory.h"
#include "platform/Types.h"

namespace zarn {

class TPixelLayout {
 public:
  // The shown intensity (0-65535) of each value of a channel, from 0 to its largest.
  using TRamp = std::vector<std::uint16_t>;

  // Each mask a run of bits within bitsPerPixel (8, 16, 24 or 32); `opaque` is set in every pixel
  // (an alpha channel). Throws std::invalid_argument for anything else.
  TPixelLayout(int bitsPerPixel, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
               std::uint32_t opaque = 0);
  // The same with a direct-colour map's ramps, red, green and blue: a ramp shorter than its channel's
  // values leaves the values beyond it unused.
  TPixelLayout(int bitsPerPixel, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
               const std::array<TRamp, 3>& ramps);

  int BitsPerPixel() const { return bitsPerPixel_; }
  std::uint32_t RedMask() const { return masks_[0]; }
  std::uint32_t GreenMask() const { return masks_[1]; }
  std::uint32_t BlueMask() const { return masks_[2]; }
  bool HasRamp() const { return ramped_; }

  std::uint32_t Pixel(TColor colour) const {
    return red_[colour & 0xFF] | green_[(colour >> 8) & 0xFF] | blue_[(colour >> 16) & 0xFF] | opaque_;
  }
  // Where this layout's pixels are colours stored in some order (32 bits, 8-bit channels in the
  // low three bytes, linear, nothing else set), that order.
  std::optional<TPixelOrder> PictureOrder() const;

  // Writes `count` pixels from `to` on (native byte order; three bytes low first at 24 bits).
  void ConvertRow(std::uint8_t* to, const TColor* from, std::size_t count) const;
  void FillRow(std::uint8_t* to, TColor colour, std::size_t count) const;

 private:
  enum class TKind : std::uint8_t { SameAsColour, SwapRedBlue, Table32, Table24, Table16, Table8 };
  TPixelLayout(int bitsPerPixel, const std::array<std::uint32_t, 3>& masks, std::uint32_t opaque,
               const std::array<TRamp, 3>& ramps);
  template <class TOut>
  void ConvertByTable(TOut* to, const TColor* from, std::size_t count) const;

  int bitsPerPixel_;
  std::array<std::uint32_t, 3> masks_;
  std::uint32_t opaque_;
  bool ramped_ = false;
  TKind kind_ = TKind::Table32;
  // Each channel's bits in the pixel for each 8-bit level: a pixel is the sum of three entries.
  std::array<std::uint32_t, 256> red_{}, green_{}, blue_{};
};

}  // namespace zarn
