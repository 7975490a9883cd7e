// Shows a window's picture with plain Xlib (XPutImage of the painted rectangles) on screens whose
// pixel layout SDL's window surface does not serve, such as 8-bit and 30-bit visuals. The window's
// pixels are kept here in the visual's own layout; colours are converted as they are painted,
// through the visual's channel masks (and, for direct colour, the levels its colour map shows).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/PaintSession.h"

namespace zarn {

class TXPresenter {
 public:
  // Throws std::runtime_error when the window's visual cannot be served.
  TXPresenter(Display* display, Window window);
  ~TXPresenter();
  TXPresenter(const TXPresenter&) = delete;
  TXPresenter& operator=(const TXPresenter&) = delete;

  // A session that paints the rectangles of a client area of the given size and puts them on the
  // window when it ends. The pixels outside them keep what they were, unless the size changed.
  std::unique_ptr<TPaintSession> Begin(std::int32_t width, std::int32_t height, std::span<const TRect> rects);

 private:
  friend class TXPaintSession;
  unsigned long PixelOf(TColor colour) const;
  void BuildChannelTables(const XWindowAttributes& attributes);
  void Store(std::int32_t x, std::int32_t y, unsigned long pixel);
  void Put(const TRect& rect);
  void Flush();

  Display* display_;
  Window window_;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int bitsPerPixel_ = 0;
  GC gc_ = nullptr;
  // For each 8-bit level of a channel, its bits in the pixel: a pixel is the sum of three entries.
  std::uint32_t red_[256] = {}, green_[256] = {}, blue_[256] = {};

  XImage* image_ = nullptr;  // the client area, its data in pixels_
  std::vector<std::uint8_t> pixels_;
};

}  // namespace zarn
