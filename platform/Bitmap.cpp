/*
 * Manages where a picture's pixels live: its own vector or memory handed over by a window system,
 * with pixels_ pointing at whichever is in use.
 */
#include "platform/Bitmap.h"

#include <algorithm>

namespace zarn {

TBitmap::TBitmap(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      own_(static_cast<std::size_t>(width_) * height_, clWhite),
      pixels_(own_.data()) {}

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_),
      height_(other.height_),
      own_(static_cast<std::size_t>(width_) * height_),
      pixels_(own_.data()) {
  // The copy starts in Color order, so each pixel is converted from the source's order.
  for (std::size_t i = 0; i < own_.size(); ++i) own_[i] = other.ColorOf(other.pixels_[i]);
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this == &other) return *this;
  // Copied first: if allocation throws, this picture is unchanged.
  TBitmap copy(other);
  width_ = copy.width_;
  height_ = copy.height_;
  order_ = TPixelOrder::Color;
  own_ = std::move(copy.own_);
  memory_.reset();
  pixels_ = own_.data();
  return *this;
}

void TBitmap::UseMemory(std::unique_ptr<TPictureMemory> memory) {
  TColor* to = memory->Pixels();
  const TPixelOrder order = memory->Order();
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  for (std::size_t i = 0; i < count; ++i) {
    const TColor color = ColorOf(pixels_[i]);
    // In the swapped order 0x402010 is stored as 0x102040.
    to[i] = order == TPixelOrder::Color ? color : SwapRedBlue(color);
  }
  order_ = order;
  memory_ = std::move(memory);
  pixels_ = to;
  // Freed only now, as the loop above read from it.
  own_.clear();
  own_.shrink_to_fit();
}

}  // namespace zarn
