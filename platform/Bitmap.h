// An off-screen picture: a row-major array of 32-bit pixels. Its size is fixed when it is created.
//
// A picture keeps its pixels in its own memory, in TColor's order, unless it is given memory that a
// window system handed out (UseMemory), where they are stored in the screen's order. Code that
// writes pixels stores Stored(colour); Pixel() gives colours back in TColor's order either way.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/PictureMemory.h"
#include "platform/Types.h"

namespace zarn {

class TBitmap {
 public:
  // A negative size counts as 0. A new picture is white.
  TBitmap(std::int32_t width, std::int32_t height);
  // A copy has its own memory, in TColor's order.
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  TPixelOrder Order() const { return order_; }
  // The pixel that stands for a colour in this picture, and the colour of a stored pixel.
  TColor Stored(TColor color) const { return order_ == TPixelOrder::Color ? color : SwapRedBlue(color); }
  TColor ColorOf(TColor stored) const { return Stored(stored); }
  static constexpr TColor SwapRedBlue(TColor c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); }

  // Stored pixels.
  TColor* Row(std::int32_t y) { return pixels_ + static_cast<std::size_t>(y) * width_; }
  const TColor* Row(std::int32_t y) const { return pixels_ + static_cast<std::size_t>(y) * width_; }
  std::span<const TColor> Pixels() const { return {pixels_, static_cast<std::size_t>(width_) * height_}; }
  // The colour at (x, y).
  TColor Pixel(std::int32_t x, std::int32_t y) const { return ColorOf(Row(y)[x]); }
  bool Contains(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Takes its pixels into memory that a window system handed out, for a picture of this size; each
  // keeps its colour. Row pointers taken before are no longer valid.
  void UseMemory(std::unique_ptr<TPictureMemory> memory);
  // That memory, or null while the picture keeps its own.
  const TPictureMemory* Memory() const { return memory_.get(); }

 private:
  std::int32_t width_;
  std::int32_t height_;
  TPixelOrder order_ = TPixelOrder::Color;
  std::vector<TColor> own_;
  std::unique_ptr<TPictureMemory> memory_;
  TColor* pixels_;
};

}  // namespace zarn
