// The drawing surface: an image control whose world origin sits at the control's centre, with
// setters for the canvas's pen and brush and a clear that keeps the brush.
#pragma once

#include <cstdint>

#include "platform/Image.h"
#include "platform/Types.h"

namespace zarn {

class TImageO : public TImage {
 public:
  explicit TImageO(TComponent* owner);
  ~TImageO() override;
  // Draws the picture, then re-centres the origin on the control's current size.
  void Paint(TPaintSession& session) override;

  void SetOrigin(std::int32_t x, std::int32_t y);
  TPoint Origin() const { return FOrigin; }

  void SetPenColor(TColor color) { Canvas().Pen.Color = color; }
  void SetPenStyle(TPenStyle style) { Canvas().Pen.Style = style; }
  void SetPenWidth(std::int32_t width) { Canvas().Pen.Width = width; }
  void SetBrushColor(TColor color) { Canvas().Brush.Color = color; }
  void SetBrushStyle(TBrushStyle style) { Canvas().Brush.Style = style; }
  // Fills the clip rectangle with `color`; the brush is left as it was.
  void Clear(TColor color);

 protected:
  TPoint FOrigin;
};

}  // namespace zarn
