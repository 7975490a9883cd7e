// A picture's memory as a Windows DIB section (32 bits a pixel, top-down rows, 0x00RRGGBB), selected
// into a memory DC of its own, from which paint sessions BitBlt it onto the window. It belongs to
// no window, so it stays usable when the window goes first.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/PictureMemory.h"
#include "platform/win32/WinApi.h"

namespace zarn {

// The DIB layout of pictures on Windows: 32 bits a pixel, top-down rows (row 0 first, as the
// picture's), no compression.
BITMAPINFO TopDownDibInfo(std::int32_t width, std::int32_t height);

class TWin32PictureMemory : public TPictureMemory {
 public:
  // Null when the system cannot make the section (the picture then keeps memory of its own).
  static std::unique_ptr<TWin32PictureMemory> Create(std::int32_t width, std::int32_t height);
  ~TWin32PictureMemory() override;

  HDC Dc() const { return dc_; }

 private:
  TWin32PictureMemory(TColor* pixels, HBITMAP bitmap, HDC dc, HGDIOBJ previous);

  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ previous_;  // the DC's own bitmap, put back before the DC goes
};

}  // namespace zarn
