// The real window system: SDL2 makes the window, delivers input and sleeps between events; each
// window's client area is shown by its presenter: with X requests on X (TXPresenter), through SDL's
// window surface elsewhere (TSurfacePresenter; no OpenGL).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/sdl/QuitSignals.h"

struct SDL_Window;
union SDL_Event;
struct _XDisplay;

namespace zarn {

class TXKeyboard;
class TPresenter;
class TXKeyTap;

// Raised at start-up when there is no graphical display to open a window on; the message names the
// display (or says that none is named).
class ENoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owns SDL (and the X error handlers it replaces) from construction to destruction: one at a time.
class TSdlBackend : public TBackend {
 public:
  TSdlBackend();
  ~TSdlBackend() override;
  TSdlBackend(const TSdlBackend&) = delete;
  TSdlBackend& operator=(const TSdlBackend&) = delete;

  TWindowId OpenWindow(const TWindowSettings& settings, std::int32_t& clientWidth, std::int32_t& clientHeight) override;
  void RevealWindow(TWindowId window) override;
  void HideWindow(TWindowId window) override;
  void DisposeWindow(TWindowId window) override;
  void SetCaption(TWindowId window, const std::string& caption) override;
  void SetStayOnTop(TWindowId window, bool onTop) override;
  std::unique_ptr<TPaintSession> PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                             std::span<const TRect> rects) override;
  std::unique_ptr<TPictureMemory> CreatePictureMemory(TWindowId window, std::int32_t width,
                                                      std::int32_t height) override;
  void FinishShowing() override;
  bool PollEvent(TWindowEvent& event) override;
  bool Wait(std::int64_t deadlineMs) override;
  std::int64_t NowMs() override;
  void ShowErrorBox(const std::string& title, const std::string& message) override;

 private:
  void RestoreErrorHandlers();
  // Sleeps until an event arrives (true, in `event`) or the clock reaches the deadline.
  bool WaitEvent(std::int64_t deadlineMs, TWindowEvent& event);
  bool Translate(const SDL_Event& in, TWindowEvent& out);
  // A quit request from a signal, as an event.
  bool TakeQuit(TWindowEvent& out);
  // The next key press the window received, from the keyboard events read off the connection.
  bool TakeKey(TWindowEvent& out);
  SDL_Window* Find(TWindowId window) const;
  // The X side of a new window, if it has one, and its presenter.
  void AttachX(SDL_Window* window, TWindowId id);
  // Sizes the client so that the window manager's frame has the outer size; false while the frame
  // is not known.
  bool FitToFrame(SDL_Window* window, const TWindowSettings& settings);
  bool WindowManagerRunning(SDL_Window* window) const;
  // The X connection of the windows, once one exists.
  _XDisplay* XDisplay();
  // First in, last out: the signals are ours before SDL starts and until it has ended.
  TQuitSignals quitSignals_;
  std::map<TWindowId, TWindowSettings> outer_;
  bool x11_ = false;
  std::map<unsigned long, TWindowId> xWindows_;
  std::map<TWindowId, std::unique_ptr<TPresenter>> presenters_;
  std::unique_ptr<TXKeyboard> keyboard_;
  std::unique_ptr<TXKeyTap> keyTap_;
  _XDisplay* xDisplay_ = nullptr;
  // The event a wait received, for the next PollEvent.
  std::optional<TWindowEvent> waited_;
  // A wait has just found no event: the poll right after it need not read the connection again.
  bool idleAfterWait_ = false;
  // The request number of the window connection's next request at its last flush.
  unsigned long flushedUpTo_ = 0;
};

}  // namespace zarn
