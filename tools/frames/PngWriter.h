// Writes a picture of TColor pixels as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "platform/Bitmap.h"

namespace zarn {

// Throws std::runtime_error when the file cannot be written.
void WritePng(const TBitmap& picture, const std::string& path);

}  // namespace zarn
