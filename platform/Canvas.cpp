#include "platform/Canvas.h"

#include <algorithm>

namespace zarn {

namespace {

constexpr std::int32_t kTile = TTileRegion::kTileSize;

}  // namespace

void TCanvas::TakeChanges(std::vector<TRect>& out) {
  cleared_.Merge(drawn_);
  cleared_.Rectangles(out);
  if (uniform_) drawnShown_.Merge(drawn_);
  drawn_.Clear();
  cleared_.Clear();
}

void TCanvas::FillTiles(const std::vector<TRect>& rects, TColor pixel) {
  // Tile-wide pieces of fixed size, each a few wide stores; the picture's size is read once, as a
  // store of a pixel might otherwise change it as far as the compiler knows.
  TColor* const pixels = bitmap_.Row(0);
  const std::size_t width = static_cast<std::size_t>(bitmap_.Width());
  for (const TRect& r : rects) {
    const std::int32_t pieces = (r.Right - r.Left) / kTile, rest = (r.Right - r.Left) % kTile;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      TColor* p = pixels + y * width + r.Left;
      for (std::int32_t i = 0; i < pieces; ++i, p += kTile) std::fill_n(p, kTile, pixel);
      std::fill_n(p, rest, pixel);
    }
  }
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style != TBrushStyle::bsSolid) return;
  const TRect fill{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, bitmap_.Width()),
                   std::min(rect.Bottom, bitmap_.Height())};
  if (fill.Left >= fill.Right || fill.Top >= fill.Bottom) return;
  const TColor pixel = bitmap_.Stored(Brush.Color);
  if (!(fill == ClipRect())) {
    for (std::int32_t y = fill.Top; y < fill.Bottom; ++y) {
      std::fill(bitmap_.Row(y) + fill.Left, bitmap_.Row(y) + fill.Right, pixel);
    }
    drawn_.AddWithin(fill);
    return;
  }
  if (uniform_ && Brush.Color == uniformColor_) {
    // Only the tiles drawn on since the last fill of the whole picture can differ from the colour;
    // they are what this fill changes.
    drawnShown_.Merge(drawn_);
    drawnShown_.Rectangles(dirtyRects_);
    FillTiles(dirtyRects_, pixel);
    cleared_.Merge(drawnShown_);
    drawnShown_.Clear();
    drawn_.Clear();
    return;
  }
  // Whole rows lie end to end: one run.
  std::fill(bitmap_.Row(0), bitmap_.Row(0) + bitmap_.Pixels().size(), pixel);
  uniform_ = true;
  uniformColor_ = Brush.Color;
  drawn_.Clear();
  drawnShown_.Clear();
  cleared_.AddAll();
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
  if (bitmap_.Contains(x, y)) bitmap_.Row(y)[x] = bitmap_.Stored(color);
  Touch(x, y, std::int64_t(x) + 1, std::int64_t(y) + 1);
}

TColor TCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
  return bitmap_.Contains(x, y) ? bitmap_.Pixel(x, y) : 0xFFFFFFFFu;
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) { pos_ = {x, y}; }

void TCanvas::BuildLineStyle() {
  linePen_ = Pen;
  lineBrush_ = Brush;
  lineOrder_ = bitmap_.Order();
  lineStyle_ = {bitmap_.Stored(Pen.Color), Pen.Style, Pen.Width, bitmap_.Stored(Brush.Color),
                Brush.Style == TBrushStyle::bsSolid};
  lineReach_ = PenReach(Pen.Width);
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  if (!(Pen == linePen_ && Brush == lineBrush_ && bitmap_.Order() == lineOrder_)) [[unlikely]]
    BuildLineStyle();
  const TPoint from = pos_;
  pos_ = {x, y};
  // The line's pixels lie within its end points' box, widened by the pen; worked out before the
  // pixels are written, which could otherwise alias what it is made of as far as the compiler knows.
  const std::int64_t left = std::int64_t(std::min(from.X, x)) - lineReach_.before;
  const std::int64_t top = std::int64_t(std::min(from.Y, y)) - lineReach_.before;
  const std::int64_t right = std::int64_t(std::max(from.X, x)) + lineReach_.after + 1;
  const std::int64_t bottom = std::int64_t(std::max(from.Y, y)) + lineReach_.after + 1;
  if (DrawLine(bitmap_, from.X, from.Y, x, y, lineStyle_, patternPhase_)) {
    // The box lies inside the picture: nothing to clip.
    drawn_.AddWithin({static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                      static_cast<std::int32_t>(bottom)});
  } else {
    Touch(left, top, right, bottom);
  }
}

}  // namespace zarn
