#include "platform/Canvas.h"

#include <algorithm>

#include "platform/LineRaster.h"

namespace zarn {

void TCanvas::Touch(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  const TRect r{static_cast<std::int32_t>(std::max<std::int64_t>(left, 0)),
                static_cast<std::int32_t>(std::max<std::int64_t>(top, 0)),
                static_cast<std::int32_t>(std::min<std::int64_t>(right, bitmap_.Width())),
                static_cast<std::int32_t>(std::min<std::int64_t>(bottom, bitmap_.Height()))};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  drawn_.AddWithin(r);  // it covers the picture
  if (!observers_.empty()) [[unlikely]]
    Report({&r, 1});
}

void TCanvas::TakeChanges(std::vector<TRect>& out) {
  cleared_.Merge(drawn_);
  cleared_.Rectangles(out);
  if (uniform_) drawnShown_.Merge(drawn_);
  drawn_.Clear();
  cleared_.Clear();
}

void TCanvas::Detach(TCanvasObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style != TBrushStyle::bsSolid) return;
  const TRect fill{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, bitmap_.Width()),
                   std::min(rect.Bottom, bitmap_.Height())};
  if (fill.Left >= fill.Right || fill.Top >= fill.Bottom) return;
  const TColor pixel = bitmap_.Stored(Brush.Color);
  const auto paint = [this, pixel](const TRect& r) {
    if (r.Left == 0 && r.Right == bitmap_.Width()) {
      // Whole rows lie end to end: one run.
      std::fill(bitmap_.Row(r.Top), bitmap_.Row(r.Top) + static_cast<std::size_t>(r.Bottom - r.Top) * r.Right, pixel);
      return;
    }
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) std::fill(bitmap_.Row(y) + r.Left, bitmap_.Row(y) + r.Right, pixel);
  };
  if (!(fill == ClipRect())) {
    paint(fill);
    Touch(fill.Left, fill.Top, fill.Right, fill.Bottom);
    return;
  }
  if (uniform_ && Brush.Color == uniformColor_) {
    // Only the tiles drawn on since the last fill of the whole picture can differ from the colour;
    // they are what this fill changes.
    drawnShown_.Merge(drawn_);
    drawnShown_.Rectangles(dirtyRects_);
    for (const TRect& r : dirtyRects_) paint(r);
    cleared_.Merge(drawnShown_);
    drawnShown_.Clear();
    drawn_.Clear();
    if (!dirtyRects_.empty()) Report(dirtyRects_);
    return;
  }
  paint(fill);
  uniform_ = true;
  uniformColor_ = Brush.Color;
  drawn_.Clear();
  drawnShown_.Clear();
  cleared_.AddAll();
  Report({&fill, 1});
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
  if (bitmap_.Contains(x, y)) bitmap_.Row(y)[x] = bitmap_.Stored(color);
  Touch(x, y, std::int64_t(x) + 1, std::int64_t(y) + 1);
}

TColor TCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
  return bitmap_.Contains(x, y) ? bitmap_.Pixel(x, y) : 0xFFFFFFFFu;
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) { pos_ = {x, y}; }

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const TLineStyle style{bitmap_.Stored(Pen.Color), Pen.Style, Pen.Width, bitmap_.Stored(Brush.Color),
                         Brush.Style == TBrushStyle::bsSolid};
  DrawLine(bitmap_, pos_.X, pos_.Y, x, y, style, patternPhase_);
  // The line's pixels lie within its end points' box, widened by the pen. Observers are told
  // after the move, so that they see the canvas as the call leaves it.
  const TPenReach reach = PenReach(Pen.Width);
  const TPoint from = pos_;
  pos_ = {x, y};
  Touch(std::int64_t(std::min(from.X, x)) - reach.before, std::int64_t(std::min(from.Y, y)) - reach.before,
        std::int64_t(std::max(from.X, x)) + reach.after + 1, std::int64_t(std::max(from.Y, y)) + reach.after + 1);
}

}  // namespace zarn
