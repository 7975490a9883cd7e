// The drawing interface of a picture: pen, brush, current position, lines, pixels and filled
// rectangles, all clipped to the picture. Every change to the pixels calls OnChange, which the
// image control uses to mark itself for repainting.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Bitmap.h"
#include "platform/Types.h"

namespace zarn {

struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  std::int32_t Width = 1;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

  TPen Pen;
  TBrush Brush;
  std::function<void()> OnChange;

  // The whole picture: no other clipping is ever set.
  TRect ClipRect() const { return {0, 0, bitmap_.Width(), bitmap_.Height()}; }

  // Fills the rectangle (right and bottom exclusive) with the brush; a clear brush fills nothing.
  void FillRect(const TRect& rect);
  void SetPixel(std::int32_t x, std::int32_t y, TColor color);
  // The colour at (x, y), or 0xFFFFFFFF outside the picture.
  TColor GetPixel(std::int32_t x, std::int32_t y) const;

  void MoveTo(std::int32_t x, std::int32_t y);
  // Draws with the current pen from the current position to (x, y), which becomes current. A
  // dotted line's gaps take the brush colour while the brush is solid and are left alone while
  // it is clear.
  void LineTo(std::int32_t x, std::int32_t y);
  TPoint PenPos() const { return pos_; }

  const TBitmap& Bitmap() const { return bitmap_; }

  // The bounding box of every pixel written since the last call (empty when none), and forget it.
  TRect TakeChanged() {
    const TRect r = changed_;
    changed_ = {};
    return r;
  }

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  // Records that the pixels of a rectangle (any coordinates, clipped here) may have been written.
  void Touch(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);

  TBitmap& bitmap_;
  TPoint pos_;
  std::uint32_t patternPhase_ = 0;
  // After a fill of the whole picture, every pixel outside `dirty_` still has `uniformColor_`, so
  // the next fill of the whole picture with that colour only needs to fill `dirty_`.
  bool uniform_ = false;
  TColor uniformColor_ = 0;
  TRect dirty_;
  TRect changed_;  // written since TakeChanged
};

}  // namespace zarn
