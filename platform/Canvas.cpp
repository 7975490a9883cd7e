#include "platform/Canvas.h"

#include <algorithm>

#include "platform/LineRaster.h"

namespace zarn {

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style != TBrushStyle::bsSolid) return;
  const std::int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
  const std::int32_t right = std::min(rect.Right, bitmap_.Width());
  const std::int32_t bottom = std::min(rect.Bottom, bitmap_.Height());
  if (left < right && top < bottom) {
    for (std::int32_t y = top; y < bottom; ++y) std::fill(bitmap_.Row(y) + left, bitmap_.Row(y) + right, Brush.Color);
  }
  Changed();
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
  if (bitmap_.Contains(x, y)) bitmap_.Row(y)[x] = color;
  Changed();
}

TColor TCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
  return bitmap_.Contains(x, y) ? bitmap_.Pixel(x, y) : 0xFFFFFFFFu;
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) { pos_ = {x, y}; }

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const TLineStyle style{Pen.Color, Pen.Style, Pen.Width, Brush.Color, Brush.Style == TBrushStyle::bsSolid};
  DrawLine(bitmap_, pos_.X, pos_.Y, x, y, style, patternPhase_);
  pos_ = {x, y};
  Changed();
}

}  // namespace zarn
