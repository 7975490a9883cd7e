#include "platform/Canvas.h"

#include <algorithm>

#include "platform/LineRaster.h"

namespace zarn {

namespace {

void Grow(TRect& area, const TRect& r) {
  if (area.Left >= area.Right || area.Top >= area.Bottom) {
    area = r;
  } else {
    area = {std::min(area.Left, r.Left), std::min(area.Top, r.Top), std::max(area.Right, r.Right),
            std::max(area.Bottom, r.Bottom)};
  }
}

}  // namespace

void TCanvas::Touch(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  const TRect r{static_cast<std::int32_t>(std::max<std::int64_t>(left, 0)),
                static_cast<std::int32_t>(std::max<std::int64_t>(top, 0)),
                static_cast<std::int32_t>(std::min<std::int64_t>(right, bitmap_.Width())),
                static_cast<std::int32_t>(std::min<std::int64_t>(bottom, bitmap_.Height()))};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  if (uniform_) Grow(dirty_, r);
  for (TCanvasObserver* observer : observers_) observer->CanvasChanged(r);
}

void TCanvas::Detach(TCanvasObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style != TBrushStyle::bsSolid) return;
  TRect fill{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, bitmap_.Width()),
             std::min(rect.Bottom, bitmap_.Height())};
  const bool whole = fill == ClipRect();
  if (whole && uniform_ && Brush.Color == uniformColor_) fill = dirty_;
  if (fill.Left < fill.Right && fill.Top < fill.Bottom) {
    for (std::int32_t y = fill.Top; y < fill.Bottom; ++y) {
      std::fill(bitmap_.Row(y) + fill.Left, bitmap_.Row(y) + fill.Right, Brush.Color);
    }
  }
  Touch(fill.Left, fill.Top, fill.Right, fill.Bottom);
  if (whole) {
    uniform_ = true;
    uniformColor_ = Brush.Color;
    dirty_ = {};
  }
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
  if (bitmap_.Contains(x, y)) bitmap_.Row(y)[x] = color;
  Touch(x, y, std::int64_t(x) + 1, std::int64_t(y) + 1);
}

TColor TCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
  return bitmap_.Contains(x, y) ? bitmap_.Pixel(x, y) : 0xFFFFFFFFu;
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) { pos_ = {x, y}; }

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const TLineStyle style{Pen.Color, Pen.Style, Pen.Width, Brush.Color, Brush.Style == TBrushStyle::bsSolid};
  DrawLine(bitmap_, pos_.X, pos_.Y, x, y, style, patternPhase_);
  // The line's pixels lie within its end points' box, widened by the pen. Observers are told
  // after the move, so that they see the canvas as the call leaves it.
  const std::int64_t reach = std::max(Pen.Width, 1);
  const TPoint from = pos_;
  pos_ = {x, y};
  Touch(std::int64_t(std::min(from.X, x)) - reach, std::int64_t(std::min(from.Y, y)) - reach,
        std::int64_t(std::max(from.X, x)) + reach + 1, std::int64_t(std::max(from.Y, y)) + reach + 1);
}

}  // namespace zarn
