// The image control: a control that shows an off-screen picture. The picture is created the first
// time its canvas is asked for, at the control's size at that moment, and keeps that size. Its
// pixels live in memory that the form's window shows straight from, where the window system gives
// some: from its creation on a form that has a window, or else from the moment the window is made.
#pragma once

#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Control.h"

namespace zarn {

class TImage : public TControl {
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
  // What drawing changed on the picture, as far as the control shows it.
  bool HasChanges() const override { return canvas_ && canvas_->HasChanges(); }
  void TakeChanges(TTileRegion& formRegion) override;

 private:
  void CreatePicture();

  std::unique_ptr<TBitmap> picture_;
  std::unique_ptr<TCanvas> canvas_;
  std::vector<TRect> changed_;  // kept to reuse its memory from one repaint to the next
};

}  // namespace zarn
