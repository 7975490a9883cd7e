#include "platform/Bitmap.h"

#include <algorithm>

namespace zarn {

TBitmap::TBitmap(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, clWhite) {}

}  // namespace zarn
