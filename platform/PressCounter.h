// Tells the second press of a double-click from a press that starts a click, for a backend whose
// window system reports presses without counting them (the browser's page).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/Types.h"

namespace zarn {

class TPressCounter {
 public:
  // A second press within this time and distance of the first makes a double-click.
  static constexpr double kDoubleClickMs = 500;
  static constexpr std::int32_t kDoubleClickDistance = 4;

  // The count of a press at (x, y) at time `nowMs`: 2 when it is the second press of a
  // double-click (the same button, soon enough and near enough after a first press), otherwise 1.
  // The press after a second one starts anew: a triple click is a double-click and a click.
  int Press(TMouseButton button, std::int32_t x, std::int32_t y, double nowMs) {
    const bool second = lastCount_ == 1 && button == lastButton_ && nowMs - lastPressMs_ <= kDoubleClickMs &&
                        std::abs(x - lastX_) <= kDoubleClickDistance && std::abs(y - lastY_) <= kDoubleClickDistance;
    lastCount_ = second ? 2 : 1;
    lastButton_ = button;
    lastPressMs_ = nowMs;
    lastX_ = x;
    lastY_ = y;
    return lastCount_;
  }

 private:
  TMouseButton lastButton_ = TMouseButton::mbLeft;
  double lastPressMs_ = 0;
  std::int32_t lastX_ = 0, lastY_ = 0;
  int lastCount_ = 0;
};

}  // namespace zarn
