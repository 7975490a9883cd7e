/*
 * Links a control to its parent form, passes repaint requests up to it, and turns a left press and
 * release into a click.
 */
#include "platform/Control.h"

#include <algorithm>

#include "platform/Form.h"

namespace zarn {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// Takes the control off its form, which would otherwise keep a dangling pointer.
TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TForm* parent) {
  if (parent_ == parent) return;
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) parent_->InsertControl(this);
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  Invalidate();
}

void TControl::Invalidate() {
  if (parent_) parent_->Invalidate();
}

void TControl::Paint(TPaintSession&) {}

void TControl::MouseDown(TMouseButton button, int clicks) {
  // Odd presses are single presses; even ones are the second press of a double-click.
  if (button == TMouseButton::mbLeft) clickArmed_ = clicks % 2 == 1;
}

void TControl::MouseUp(TMouseButton button, std::int32_t clientX, std::int32_t clientY) {
  if (button != TMouseButton::mbLeft) return;
  // Disarmed before the handler runs, so one press gives at most one click, even when released
  // outside.
  const bool armed = clickArmed_;
  clickArmed_ = false;
  // In a double-click, clicks is 1 and then 2; only the first press arms, so OnClick runs once.
  if (armed && ContainsClientPoint(clientX, clientY) && OnClick) OnClick(this);
}

}  // namespace zarn
