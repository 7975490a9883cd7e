// An off-screen picture: a row-major array of 32-bit TColor pixels. Its size is fixed when it is
// created.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace zarn {

class TBitmap {
 public:
  // A negative size counts as 0. A new picture is white.
  TBitmap(std::int32_t width, std::int32_t height);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  TColor* Row(std::int32_t y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const TColor* Row(std::int32_t y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  TColor Pixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
  bool Contains(std::int64_t x, std::int64_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }
  const std::vector<TColor>& Pixels() const { return pixels_; }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<TColor> pixels_;
};

}  // namespace zarn
