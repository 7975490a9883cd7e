/*
 * Draws on a window through one device context, held from construction to destruction. Fills use
 * the DC's brush; pictures are either blitted from their own DC or first converted into the shared
 * scratch buffer, which holds one rectangle at a time.
 */
#include "platform/win32/Win32PaintSession.h"

#include "platform/win32/Win32PictureMemory.h"

namespace zarn {

TWin32PaintSession::TWin32PaintSession(HWND window, std::int32_t width, std::int32_t height,
                                       std::span<const TRect> rects, std::vector<std::uint32_t>& scratch)
    : TPaintSession(width, height, rects), window_(window), dc_(GetDC(window)), scratch_(scratch) {
  // Selected once here, so that each fill has only to change the brush's colour.
  if (dc_) SelectObject(dc_, GetStockObject(DC_BRUSH));
}

TWin32PaintSession::~TWin32PaintSession() {
  if (dc_) ReleaseDC(window_, dc_);
}

void TWin32PaintSession::FillClipped(const TRect& r, TColor color) {
  // TColor's 0x00BBGGRR is GDI's COLORREF.
  SetDCBrushColor(dc_, color);
  PatBlt(dc_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, PATCOPY);
}

void TWin32PaintSession::CopyClipped(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  const std::int32_t width = r.Right - r.Left, height = r.Bottom - r.Top;
  scratch_.resize(static_cast<std::size_t>(width) * height);
  // A 32-bit DIB pixel is 0x00RRGGBB as a number: red and blue change places.
  std::uint32_t* out = scratch_.data();
  // pitch counts pixels, not bytes, and may differ from width; the rows written to scratch are
  // packed, as the DIB header describes them.
  for (std::int32_t y = 0; y < height; ++y, pixels += pitch, out += width) {
    for (std::int32_t x = 0; x < width; ++x) out[x] = TBitmap::SwapRedBlue(pixels[x]);
  }
  const BITMAPINFO info = TopDownDibInfo(width, height);
  SetDIBitsToDevice(dc_, r.Left, r.Top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), scratch_.data(), &info, DIB_RGB_COLORS);
}

bool TWin32PaintSession::ShowDirect(const TRect& r, const TBitmap& picture, std::int32_t pictureLeft,
                                    std::int32_t pictureTop) {
  const auto* memory = dynamic_cast<const TWin32PictureMemory*>(picture.Memory());
  if (!memory) return false;
  // The source is relative to the picture's corner: r.Left 50 with pictureLeft 40 starts at its
  // column 10.
  return BitBlt(dc_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, memory->Dc(), r.Left - pictureLeft,
                r.Top - pictureTop, SRCCOPY) != 0;
}

}  // namespace zarn
