// Observes a canvas for a test: records each change it reports, and runs an optional action for
// it (to read the pen or the position at that moment). Detaches itself when it goes.
#pragma once

#include <functional>
#include <vector>

#include "platform/Canvas.h"

namespace zarn {

class TCanvasRecorder final : public TCanvasObserver {
 public:
  explicit TCanvasRecorder(TCanvas& canvas, std::function<void()> action = nullptr)
      : canvas_(canvas), action_(std::move(action)) {
    canvas_.Attach(*this);
  }
  ~TCanvasRecorder() { canvas_.Detach(*this); }
  TCanvasRecorder(const TCanvasRecorder&) = delete;
  TCanvasRecorder& operator=(const TCanvasRecorder&) = delete;

  int calls = 0;             // drawing calls that reported a change
  std::vector<TRect> areas;  // all that they reported, in order

 private:
  void CanvasChanged(std::span<const TRect> changed) override {
    ++calls;
    areas.insert(areas.end(), changed.begin(), changed.end());
    if (action_) action_();
  }

  TCanvas& canvas_;
  std::function<void()> action_;
};

}  // namespace zarn
