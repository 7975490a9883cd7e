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
      order_(other.order_),
      own_(other.Pixels().begin(), other.Pixels().end()),
      pixels_(own_.data()) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  order_ = other.order_;
  own_.assign(other.Pixels().begin(), other.Pixels().end());
  storage_.reset();
  pixels_ = own_.data();
  return *this;
}

void TBitmap::MoveTo(std::shared_ptr<TStorage> storage, TPixelOrder order) {
  TColor* to = storage->Pixels();
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  for (std::size_t i = 0; i < count; ++i) {
    const TColor color = ColorOf(pixels_[i]);
    to[i] = order == TPixelOrder::Color ? color : SwapRedBlue(color);
  }
  order_ = order;
  storage_ = std::move(storage);
  pixels_ = to;
  own_.clear();
  own_.shrink_to_fit();
}

}  // namespace zarn
