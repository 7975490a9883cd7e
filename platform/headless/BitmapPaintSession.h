// A paint session that paints into a picture in TColor's layout: the headless window's client
// area, or a picture a test paints controls into.
#pragma once

#include <span>

#include "platform/Bitmap.h"
#include "platform/PaintSession.h"

namespace zarn {

class TBitmapPaintSession : public TPaintSession {
 public:
  // Paints the given rectangles of `target`.
  TBitmapPaintSession(TBitmap& target, std::span<const TRect> rects);
  // Paints the whole of `target`.
  explicit TBitmapPaintSession(TBitmap& target);

 protected:
  void FillClipped(const TRect& rect, TColor color) override;
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override;

 private:
  TBitmap& target_;
};

}  // namespace zarn
