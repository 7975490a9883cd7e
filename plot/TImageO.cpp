/*
 * Keeps the world origin at the control's centre by resetting it after each paint.
 */
#include "plot/TImageO.h"

namespace zarn {

TImageO::TImageO(TComponent* owner) : TImage(owner) {
  SetWidth(100);
  SetHeight(100);
}

TImageO::~TImageO() = default;

void TImageO::Paint(TPaintSession& session) {
  TImage::Paint(session);
  // Replaces any origin set earlier; halves drop the fraction, so 678 by 495 gives (339, 247).
  SetOrigin(Width() / 2, Height() / 2);
}

void TImageO::SetOrigin(std::int32_t x, std::int32_t y) { FOrigin = {x, y}; }

void TImageO::Clear(TColor color) {
  TCanvas& canvas = Canvas();
  const TBrush saved = canvas.Brush;
  canvas.Brush.Color = color;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(canvas.ClipRect());
  canvas.Brush = saved;
}

}  // namespace zarn
