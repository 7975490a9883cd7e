// Painting a window's client area: the backend gives out a session for the parts to repaint, the
// form and its controls paint into it, and the session shows what was painted when it ends (in its
// destructor, also when painting ends with an exception). Painting reaches only the session's
// rectangles. The session converts colours to the window's pixel layout as they are written, or
// shows a picture straight from memory that its backend handed out (TBackend::CreatePictureMemory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

namespace zarn {

class TPaintSession {
 public:
  // The client area being painted is width x height; `rects` are the parts to repaint (clipped to
  // it here, empty ones dropped). Everything else keeps what it showed.
  TPaintSession(std::int32_t width, std::int32_t height, std::span<const TRect> rects);
  // A derived session presents the rectangles in its destructor.
  virtual ~TPaintSession() = default;
  TPaintSession(const TPaintSession&) = delete;
  TPaintSession& operator=(const TPaintSession&) = delete;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  const std::vector<TRect>& Rects() const { return rects_; }

  // Fills a rectangle of the client area with a colour, within the session's rectangles.
  void Fill(const TRect& rect, TColor color);
  // Copies the picture onto a rectangle of the client area, within the session's rectangles: the
  // client pixel (x, y) gets the picture's pixel (x - pictureLeft, y - pictureTop). What lies
  // outside the picture is left alone.
  void Copy(const TRect& rect, const TBitmap& picture, std::int32_t pictureLeft, std::int32_t pictureTop);

 protected:
  // `rect` lies within one of the session's rectangles and is not empty.
  virtual void FillClipped(const TRect& rect, TColor color) = 0;
  // `rect` lies within one of the session's rectangles and is not empty; `pixels` is the colour for its top-left
  // corner, and each row of the rectangle is `pitch` pixels further on.
  virtual void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) = 0;
  // Shows the part `rect` of the client area (not empty, within one of the session's rectangles and
  // within the picture placed at pictureLeft, pictureTop) straight from the picture's memory, where
  // that is memory this session's backend handed out (picture.Memory()); false to have it copied.
  virtual bool ShowDirect(const TRect& rect, const TBitmap& picture, std::int32_t pictureLeft,
                          std::int32_t pictureTop) {
    (void)rect, (void)picture, (void)pictureLeft, (void)pictureTop;
    return false;
  }

 private:
  void CopyPart(const TRect& rect, const TBitmap& picture, std::int32_t pictureLeft, std::int32_t pictureTop);

  std::int32_t width_, height_;
  std::vector<TRect> rects_;
  std::vector<TColor> row_;  // a row of a picture in another order, as colours
};

}  // namespace zarn
