// The drawing interface of a picture: pen, brush, current position, lines, pixels and filled
// rectangles, all clipped to the picture. Every drawing call that reaches the picture reports the
// part of it that the call may have changed to the canvas's observers, once; the image control is
// one, and forwards the change to its form for repainting.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/TileRegion.h"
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

// Told of each change that drawing makes to a picture.
class TCanvasObserver {
 public:
  // Once per drawing call that reached the picture: `areas` (one or more rectangles, right and
  // bottom exclusive, none empty, all within the picture) hold every pixel the call may have
  // changed.
  virtual void CanvasChanged(std::span<const TRect> areas) = 0;

 protected:
  ~TCanvasObserver() = default;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) { dirty_.Reset(bitmap.Width(), bitmap.Height()); }

  TPen Pen;
  TBrush Brush;

  // Observers are told of changes in the order they were attached. The canvas does not own them:
  // an observer is detached before it goes.
  void Attach(TCanvasObserver& observer) { observers_.push_back(&observer); }
  void Detach(TCanvasObserver& observer);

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

 private:
  // Reports that the pixels of a rectangle (any coordinates, clipped here) may have been written.
  void Touch(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
  void Report(std::span<const TRect> areas);

  TBitmap& bitmap_;
  TPoint pos_;
  std::uint32_t patternPhase_ = 0;
  // After a fill of the whole picture, every pixel outside the tiles of `dirty_` still has
  // `uniformColor_`, so the next fill of the whole picture with that colour only needs to fill
  // those tiles, and only they change.
  bool uniform_ = false;
  TColor uniformColor_ = 0;
  TTileRegion dirty_;
  std::vector<TRect> dirtyRects_;  // kept to reuse its memory from one fill to the next
  std::vector<TCanvasObserver*> observers_;
};

}  // namespace zarn
