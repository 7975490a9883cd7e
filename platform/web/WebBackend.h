// The browser: the program runs in a page, compiled to WebAssembly, and its one window is a canvas.
// Input comes from the page's mouse and key events, the clock is the page's, and the loop runs from
// the page's timers and event callbacks (a page must never block), one round per callback.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/PressCounter.h"

namespace zarn {

class TWebBackend : public TBackend {
 public:
  // canvasId: the id of the page's canvas element that shows the window's client area.
  explicit TWebBackend(std::string canvasId);
  ~TWebBackend() override;

  TWindowId OpenWindow(const TWindowSettings& settings, std::int32_t& clientWidth, std::int32_t& clientHeight) override;
  // The canvas is part of the page: it stays shown, and keeps its last picture once the program
  // has closed.
  void RevealWindow(TWindowId) override {}
  void HideWindow(TWindowId) override {}
  void DisposeWindow(TWindowId) override {}
  // The caption becomes the page's title.
  void SetCaption(TWindowId window, const std::string& caption) override;
  // A page cannot stay above other windows.
  void SetStayOnTop(TWindowId, bool) override {}
  // None while the page is hidden.
  std::unique_ptr<TPaintSession> PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                             std::span<const TRect> rects) override;
  bool PollEvent(TWindowEvent& event) override;
  // A page must not block: never called by this backend's loop, it only says whether input waits.
  bool Wait(std::int64_t deadlineMs) override;
  std::int64_t NowMs() override;
  void ShowErrorBox(const std::string& title, const std::string& message) override;
  // Keeps the step, runs it from the page's callbacks (input, and a timeout for the time it asks
  // for) and returns at once: the page goes on, and the loop with it, after the caller returns.
  // The end is not used: the loop ends only when the step says so.
  void RunLoop(const TLoopStep& step, std::int64_t end) override;

  // Input from the page's callbacks, at a page position: queued, then handled at once by one
  // round of the loop.
  void MouseButton(bool down, TMouseButton button, double clientX, double clientY, TShiftState shift);
  void KeyDown(std::uint16_t key, TShiftState shift);
  // The page is shown again: the canvas is repainted, all of it, at once.
  void PageShown();
  // Runs one round of the loop now and schedules the next one.
  void RunStep();

  static constexpr TWindowId kWindow = 1;

 private:
  void Queue(const TWindowEvent& event);
  void Stop();

  std::string canvasId_;
  std::vector<std::uint32_t> pixels_;  // the client area as painted, in the canvas's byte order
  std::int32_t width_ = 0, height_ = 0;
  std::deque<TWindowEvent> queue_;
  TLoopStep step_;
  long timeout_ = 0;
  bool stepping_ = false;
  TPressCounter presses_;
};

}  // namespace zarn
