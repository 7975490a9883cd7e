// The image control: a control that shows an off-screen picture. The picture is created the first
// time its canvas is asked for, at the control's size at that moment, and keeps that size. Its
// pixels live in memory that the form's window shows straight from, where the window system gives
// some: from its creation on a form that has a window, or else from the moment the window is made.
#pragma once

#include <memory>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Control.h"

namespace zarn {

class TImage : public TControl, private TCanvasObserver {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  // The picture's canvas; creates the picture on first use.
  TCanvas& Canvas() {
    if (!canvas_) [[unlikely]]
      CreatePicture();
    return *canvas_;
  }
  // The picture, or null while none has been created.
  const TBitmap* Picture() const { return picture_.get(); }

  // Draws the picture unscaled at the control's top-left corner.
  void Paint(TPaintSession& session) override;
  TRect OpaqueRect() const override;
  void WindowCreated() override;

 private:
  void CreatePicture();
  // Drawing on the picture: the form repaints the part of the control that changed.
  void CanvasChanged(std::span<const TRect> areas) override;

  std::unique_ptr<TBitmap> picture_;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace zarn
