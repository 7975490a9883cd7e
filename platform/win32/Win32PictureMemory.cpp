/*
 * Creates a DIB section together with the memory DC it stays selected in, and frees both together.
 */
#include "platform/win32/Win32PictureMemory.h"

namespace zarn {

BITMAPINFO TopDownDibInfo(std::int32_t width, std::int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

std::unique_ptr<TWin32PictureMemory> TWin32PictureMemory::Create(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const BITMAPINFO info = TopDownDibInfo(width, height);
  void* bits = nullptr;
  // The system allocates the pixels and points `bits` at them; they last until the bitmap is
  // deleted, so they are not freed separately.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ previous = SelectObject(dc, bitmap);
  return std::unique_ptr<TWin32PictureMemory>(
      new TWin32PictureMemory(static_cast<TColor*>(bits), bitmap, dc, previous));
}

TWin32PictureMemory::TWin32PictureMemory(TColor* pixels, HBITMAP bitmap, HDC dc, HGDIOBJ previous)
    : TPictureMemory(pixels, TPixelOrder::RedBlueSwapped), bitmap_(bitmap), dc_(dc), previous_(previous) {}

// The order matters: a bitmap cannot be deleted while it is selected into a DC, so the DC's own
// bitmap goes back first.
TWin32PictureMemory::~TWin32PictureMemory() {
  SelectObject(dc_, previous_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

}  // namespace zarn
