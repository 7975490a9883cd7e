// The drawing interface of a picture: pen, brush, current position, lines, pixels and filled
// rectangles, all clipped to the picture. The canvas keeps the part of the picture that drawing has
// changed, in 16 x 16 tiles, until whoever shows the picture takes it (the image control, when its
// form repaints). A drawing call that reaches the picture records the box of the pixels it may have
// written: the region's bounding box widens to hold it, and a mask of tile bits is ORed into one
// 64-bit word for each tile row the box spans (more than one word a row only where the box crosses
// a multiple of 64 tiles); a short line spans one tile row or two. Each take makes one list of
// rectangles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/LineRaster.h"
#include "platform/TileRegion.h"
#include "platform/Types.h"

namespace zarn {

struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  std::int32_t Width = 1;
  friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {
    for (TTileRegion* region : {&drawn_, &drawnShown_, &cleared_}) region->Reset(bitmap.Width(), bitmap.Height());
    BuildLineStyle();
  }

  TPen Pen;
  TBrush Brush;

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

  // Whether any pixel may have changed since the last TakeChanges.
  bool HasChanges() const { return !drawn_.Empty() || !cleared_.Empty(); }
  // Replaces `out` with rectangles of whole tiles that hold every pixel that may have changed since
  // the last call, and forgets them.
  void TakeChanges(std::vector<TRect>& out);

 private:
  // Records that the pixels of a rectangle (any coordinates, clipped here) may have been written.
  void Touch(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    const TRect r{static_cast<std::int32_t>(std::max<std::int64_t>(left, 0)),
                  static_cast<std::int32_t>(std::max<std::int64_t>(top, 0)),
                  static_cast<std::int32_t>(std::min<std::int64_t>(right, bitmap_.Width())),
                  static_cast<std::int32_t>(std::min<std::int64_t>(bottom, bitmap_.Height()))};
    if (r.Left < r.Right && r.Top < r.Bottom) drawn_.AddWithin(r);  // it covers the picture
  }
  // Makes the line style and the pen's reach from the pen, the brush and the picture's pixel order.
  void BuildLineStyle();
  // Fills rectangles of whole tiles (clipped to the picture) with a stored pixel.
  void FillTiles(const std::vector<TRect>& rects, TColor pixel);

  TBitmap& bitmap_;
  TPoint pos_;
  std::uint32_t patternPhase_ = 0;
  // What lines are drawn with, kept from one line to the next while the pen, the brush and the
  // picture's pixel order stay as they were when it was built (a line is a few pixels: building
  // the style for each would cost about as much as drawing it).
  TPen linePen_;
  TBrush lineBrush_;
  TPixelOrder lineOrder_ = TPixelOrder::Color;
  TLineStyle lineStyle_;
  TPenReach lineReach_{0, 0};
  // The changes, in tiles. Drawing adds to `drawn_` alone.
  //   drawn_      drawn since the last TakeChanges and since the last fill of the whole picture;
  //   drawnShown_ drawn since that fill and already taken, kept while the picture is uniform;
  //   cleared_    changed by fills of the whole picture since the last TakeChanges.
  // After a fill of the whole picture, every pixel outside the tiles drawn since (`drawn_` and
  // `drawnShown_`) still has `uniformColor_`, so the next fill of the whole picture with that
  // colour only needs to fill those tiles, and only they change.
  bool uniform_ = false;
  TColor uniformColor_ = 0;
  TTileRegion drawn_, drawnShown_, cleared_;
  std::vector<TRect> dirtyRects_;  // kept to reuse its memory from one fill to the next
};

}  // namespace zarn
