// Observes a canvas for a test: records each change it reports, and runs an optional action with
// it (to read the pen or the position at that moment). Detaches itself when it goes.
#pragma once

#include <functional>
#include <vector>

#include "platform/Canvas.h"

namespace zarn {

class TCanvasRecorder final : public TCanvasObserver {
 public:
  explicit TCanvasRecorder(TCanvas& canvas, std::function<void(const TRect&)> action = nullptr)
      : canvas_(canvas), action_(std::move(action)) {
    canvas_.Attach(*this);
  }
  ~TCanvasRecorder() { canvas_.Detach(*this); }
  TCanvasRecorder(const TCanvasRecorder&) = delete;
  TCanvasRecorder& operator=(const TCanvasRecorder&) = delete;

  std::vector<TRect> areas;

 private:
  void CanvasChanged(const TRect& area) override {
    areas.push_back(area);
    if (action_) action_(area);
  }

  TCanvas& canvas_;
  std::function<void(const TRect&)> action_;
};

}  // namespace zarn
