// Writes a picture as an RGB PNG file; throws std::runtime_error when it cannot.
#pragma once

#include <string>

#include "platform/Bitmap.h"

void WritePngFile(const zarn::TBitmap& picture, const std::string& path);
