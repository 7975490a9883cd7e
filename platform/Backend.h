// What the application needs from a window system: windows, input events, a clock, a way to show
// a picture, the error message box, and a loop that runs the application's step. The X11 backend
// is the real one on Linux; the headless backend runs the same application in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "platform/PaintSession.h"
#include "platform/PictureMemory.h"
#include "platform/Types.h"

namespace zarn {

using TWindowId = std::uint32_t;

struct TWindowEvent {
  // Quit belongs to no window: the session or a signal asks the program to end (window is 0).
  enum class Kind : std::uint8_t { MouseDown, MouseUp, KeyDown, Resized, CloseRequested, Exposed, Quit };
  Kind kind = Kind::Exposed;
  TWindowId window = 0;
  std::int32_t x = 0, y = 0;  // mouse position in client coordinates, or the new client size
  TMouseButton button = TMouseButton::mbLeft;
  int clicks = 1;
  std::uint16_t key = 0;
  TShiftState shift = 0;
};

struct TWindowSettings {
  std::int32_t left = 0, top = 0;                              // outer top-left corner
  std::int32_t width = 0, height = 0;                          // outer size
  std::int32_t designClientWidth = 0, designClientHeight = 0;  // client size when there is no frame
  std::string caption;                                         // UTF-8
  bool stayOnTop = false;
};

inline constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

class TBackend {
 public:
  virtual ~TBackend() = default;

  // Creates the window hidden, placed and sized from the settings; reports its client size.
  virtual TWindowId OpenWindow(const TWindowSettings& settings, std::int32_t& clientWidth,
                               std::int32_t& clientHeight) = 0;
  virtual void RevealWindow(TWindowId window) = 0;
  virtual void HideWindow(TWindowId window) = 0;
  virtual void DisposeWindow(TWindowId window) = 0;
  virtual void SetCaption(TWindowId window, const std::string& caption) = 0;
  virtual void SetStayOnTop(TWindowId window, bool onTop) = 0;
  // A session that paints the rectangles of the window's client area (of the given size) and shows
  // them when it ends; the rest of the client area keeps what it showed. Null when there is
  // nothing to paint into. The backend keeps nothing of a session after it ends.
  virtual std::unique_ptr<TPaintSession> PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                                     std::span<const TRect> rects) = 0;

  // Memory for a picture of width x height shown in `window`, which this backend's paint sessions
  // show straight from (TPaintSession::ShowDirect); null where it has none: the picture keeps its
  // own memory and is copied. The memory stays usable after the window is gone.
  virtual std::unique_ptr<TPictureMemory> CreatePictureMemory(TWindowId window, std::int32_t width,
                                                              std::int32_t height) {
    (void)window, (void)width, (void)height;
    return nullptr;
  }
  // Returns once the window system has taken what paint sessions showed straight from pictures'
  // memory: the application calls it before its handlers run, since they may draw.
  virtual void FinishShowing() {}

  // The next event if one is pending, without waiting.
  virtual bool PollEvent(TWindowEvent& event) = 0;
  // Sleeps until an event is pending (PollEvent will return it) or the clock reaches the deadline
  // (kForever: no deadline); true when an event is pending. Never sleeps when one already is.
  virtual bool Wait(std::int64_t deadlineMs) = 0;
  // Milliseconds on a monotonic clock.
  virtual std::int64_t NowMs() = 0;

  // The standard error message box; returns when the user has dismissed it.
  virtual void ShowErrorBox(const std::string& title, const std::string& message) = 0;

  // The application's step: pending input, repaints, at most one timer tick. It returns when it
  // next needs to run on NowMs()'s clock (kForever: only at the next event), or -1 once the
  // application has ended. It runs inside itself only from its own error box (the box's modal
  // loop runs it, as a desktop's does): the application allows that, and nothing else nests it.
  using TLoopStep = std::function<std::int64_t()>;
  // Runs `step` until it returns -1 or the clock reaches `end` (kForever: no end). The default,
  // for backends that can block, steps, then sleeps in Wait until an event is pending or the time
  // the step asked for has come, and steps again. A backend whose window system drives the
  // program (a browser page; a desktop's modal loops) runs the step from its own callbacks
  // instead, and may return before the application has ended.
  virtual void RunLoop(const TLoopStep& step, std::int64_t end);

 protected:
  // The step that RunLoop runs, while it runs (null otherwise): the error box's modal loop runs it
  // too, and no other loop may.
  const TLoopStep* LoopStep() const { return loopStep_; }

 private:
  const TLoopStep* loopStep_ = nullptr;
};

}  // namespace zarn
