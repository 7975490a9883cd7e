// Writes a picture of TColor pixels as an 8-bit PNG file: RGB, or RGBA with the pixels that a
// mask leaves out fully transparent.
#pragma once

#include <functional>
#include <string>

#include "platform/Bitmap.h"

namespace zarn {

// Throws std::runtime_error saying which file and why when it cannot be written.
void WritePng(const TBitmap& picture, const std::string& path);

// `opaque(x, y)` tells which pixels to keep; the others are written fully transparent.
void WritePngMasked(const TBitmap& picture, const std::string& path,
                    const std::function<bool(std::int32_t x, std::int32_t y)>& opaque);

}  // namespace zarn
