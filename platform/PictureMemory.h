// Memory for a picture's pixels that a window system hands out: shared memory that the X server
// reads, a Windows DIB section. The backend that handed it out shows pictures straight from it, so
// their pixels are stored in the order its screen keeps them.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace zarn {

enum class TPixelOrder : std::uint8_t {
  Color,           // 0x00BBGGRR, as TColor
  RedBlueSwapped,  // 0x00RRGGBB, as most 24-bit screens and Windows' 32-bit bitmaps
};

class TPictureMemory {
 public:
  virtual ~TPictureMemory() = default;
  TPictureMemory(const TPictureMemory&) = delete;
  TPictureMemory& operator=(const TPictureMemory&) = delete;

  // The picture's width x height pixels, rows end to end, each stored in Order().
  TColor* Pixels() const { return pixels_; }
  TPixelOrder Order() const { return order_; }

 protected:
  TPictureMemory(TColor* pixels, TPixelOrder order) : pixels_(pixels), order_(order) {}

 private:
  TColor* pixels_;
  TPixelOrder order_;
};

}  // namespace zarn
