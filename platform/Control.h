// A visible component placed on a form: bounds, alignment, painting and the click event.
#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/TileRegion.h"

namespace zarn {

class TForm;
class TPaintSession;

enum class TAlign : std::uint8_t { alNone, alClient };

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // The form the control sits on; set when the form loads it.
  void SetParent(TForm* parent);
  TForm* Parent() const { return parent_; }

  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  void SetWidth(std::int32_t width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(std::int32_t height) { SetBounds(left_, top_, width_, height); }
  TAlign Align = TAlign::alNone;

  bool ContainsClientPoint(std::int32_t x, std::int32_t y) const {
    return x >= left_ && y >= top_ && x < left_ + width_ && y < top_ + height_;
  }

  // Marks the whole form for repainting (the control's layout changed); the event loop repaints
  // between events.
  void Invalidate();

  // Draws the control onto its form's client area, within the session's rectangles. Called by the
  // form's repaint.
  virtual void Paint(TPaintSession& session);
  // The form's window has been created: a control may now ask for memory that the window system
  // shows from (TForm::CreatePictureMemory).
  virtual void WindowCreated() {}
  // The part of the form's client area that Paint covers completely (empty by default); the form
  // does not fill it with its colour first.
  virtual TRect OpaqueRect() const { return {}; }
  // Whether what the control shows has changed since its form last took the changes; the form
  // asks before each repaint, so a control that draws need not tell it call by call.
  virtual bool HasChanges() const { return false; }
  // Adds the part of the form's client area that changed (form coordinates) to `formRegion`, and
  // forgets it.
  virtual void TakeChanges(TTileRegion& formRegion) { (void)formRegion; }

  // Mouse input routed by the form. A click is a left press on the control released over it;
  // the second press of a double-click starts none.
  void MouseDown(TMouseButton button, int clicks);
  void MouseUp(TMouseButton button, std::int32_t clientX, std::int32_t clientY);

  TNotifyEvent OnClick;

 private:
  TForm* parent_ = nullptr;
  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool clickArmed_ = false;
};

}  // namespace zarn
