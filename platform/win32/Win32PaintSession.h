// Painting a window's client area through GDI, straight onto the window (GDI shows what is drawn,
// so the session has nothing left to present when it ends): fills with the DC brush; a picture in
// a DIB section that the backend handed out is BitBlt from its memory DC; any other picture is
// copied with SetDIBitsToDevice, its colours turned into the DIB's order on the way.
#pragma once

#include "platform/win32/WinApi.h"

#include <cstdint>
#include <span>
#include <vector>

#include "platform/PaintSession.h"

namespace zarn {

class TWin32PaintSession : public TPaintSession {
 public:
  // `scratch` is the backend's, reused from one session to the next for converted rows.
  TWin32PaintSession(HWND window, std::int32_t width, std::int32_t height, std::span<const TRect> rects,
                     std::vector<std::uint32_t>& scratch);
  ~TWin32PaintSession() override;

  bool Valid() const { return dc_ != nullptr; }

 protected:
  void FillClipped(const TRect& rect, TColor color) override;
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override;
  bool ShowDirect(const TRect& rect, const TBitmap& picture, std::int32_t pictureLeft,
                  std::int32_t pictureTop) override;

 private:
  HWND window_;
  HDC dc_;
  std::vector<std::uint32_t>& scratch_;
};

}  // namespace zarn
