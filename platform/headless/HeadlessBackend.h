// A window system without a display, for tests and tools: a clock that only moves when the loop
// waits, input that the caller queues, the window's client area readable pixel by pixel, and a
// record of what each paint presented. Where a test asks for them, it also behaves as the hardest
// real window systems do: it reads pictures shown straight from the memory it handed out as late
// as it may (and counts a picture changed before it has read it), and its error box runs the loop
// while it is open, as a modal loop does.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace zarn {

class THeadlessBackend : public TBackend {
 public:
  struct Window {
    TWindowSettings settings;
    bool visible = false;
    bool destroyed = false;
    std::optional<TBitmap> shown;      // the client area, as painted so far
    int presents = 0;                  // paint sessions ended
    std::vector<TRect> lastPresented;  // the rectangles the last session presented
    std::int64_t presentedPixels = 0;  // over all sessions
    std::int64_t directPixels = 0;     // of those, shown straight from picture memory handed out
    // Pictures that changed after a session showed them straight from their memory and before
    // the window system had read them (FinishShowing): each is a torn frame on a real screen.
    int tornShows = 0;
  };
  ~THeadlessBackend() override;

  TWindowId OpenWindow(const TWindowSettings& settings, std::int32_t& clientWidth, std::int32_t& clientHeight) override;
  void RevealWindow(TWindowId window) override { windows_.at(window - 1).visible = true; }
  void HideWindow(TWindowId window) override { windows_.at(window - 1).visible = false; }
  void DisposeWindow(TWindowId window) override;
  void SetCaption(TWindowId window, const std::string& caption) override {
    windows_.at(window - 1).settings.caption = caption;
  }
  void SetStayOnTop(TWindowId window, bool onTop) override { windows_.at(window - 1).settings.stayOnTop = onTop; }
  // Paints straight into the window's client area; refused while RefusePaints asks for it.
  std::unique_ptr<TPaintSession> PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                             std::span<const TRect> rects) override;
  // Memory for pictures, stored red and blue swapped as a screen's pixels are, when HandOutPictureMemory
  // asks for it; null otherwise.
  std::unique_ptr<TPictureMemory> CreatePictureMemory(TWindowId window, std::int32_t width,
                                                      std::int32_t height) override;
  // The window system reads what sessions showed from picture memory here at the latest, as late
  // as it may: otherwise only before the next session shows anything, or when the memory is freed.
  void FinishShowing() override { ReadPendingShows(); }
  bool PollEvent(TWindowEvent& event) override;
  // Never sleeps: with an event queued it returns at once; otherwise the clock jumps to the deadline.
  bool Wait(std::int64_t deadlineMs) override;
  std::int64_t NowMs() override { return now_; }
  // Moves the clock on, as a handler that takes that long would.
  void Spend(std::int64_t ms) { now_ += ms; }
  // Records the message. With KeepErrorBoxOpenFor, the box stays open that long on the clock
  // while the loop runs behind it, as a modal loop runs it; at most one box is open at a time
  // unless the application opens another inside it (OpenErrorBoxesAtMost tells).
  void ShowErrorBox(const std::string& title, const std::string& message) override;
  void KeepErrorBoxOpenFor(std::int64_t ms) { errorBoxMs_ = ms; }
  int OpenErrorBoxesAtMost() const { return mostOpenBoxes_; }

  // Input, queued for the loop. Positions are in client coordinates.
  void Post(const TWindowEvent& event) { queue_.push_back(event); }
  void Press(TMouseButton button, std::int32_t x, std::int32_t y, int clicks = 1);
  void Release(TMouseButton button, std::int32_t x, std::int32_t y);
  void Click(std::int32_t x, std::int32_t y, TMouseButton button = TMouseButton::mbLeft);
  void DoubleClick(std::int32_t x, std::int32_t y);
  void Key(std::uint16_t key, TShiftState shift = 0);
  void Resize(std::int32_t clientWidth, std::int32_t clientHeight);
  void RequestClose();
  // The session or a signal asks the program to end.
  void RequestQuit() { Post(TWindowEvent{TWindowEvent::Kind::Quit}); }

  // The next `count` paints find nothing to paint into.
  void RefusePaints(int count) { refusals_ = count; }
  int RefusedPaints() const { return refused_; }

  // Whether windows hand out memory for pictures, which their sessions show straight from; off by
  // default.
  void HandOutPictureMemory(bool on) { handOut_ = on; }

  // Frame extents reported for new windows (left, right, top, bottom); none by default.
  void SetFrame(int left, int right, int top, int bottom) { frame_ = {left, right, top, bottom}; }

  const Window& WindowAt(TWindowId window) const { return windows_.at(window - 1); }
  TWindowId LastWindow() const { return static_cast<TWindowId>(windows_.size()); }
  const std::vector<std::string>& ErrorMessages() const { return errors_; }

 private:
  friend class THeadlessMemory;
  friend class THeadlessPaintSession;
  // A rectangle of a window's client shown from picture memory, not yet read by the window system:
  // the pixels it had when shown, to compare when it is read.
  struct TPendingShow {
    Window* window;
    const TColor* memory;  // the picture's pixels, in the swapped order
    std::int32_t pitch;
    TRect rect;  // in the client
    std::int32_t left, top;
    std::vector<TColor> shownPixels;
  };
  // Reads the pending shows (of one picture's memory, or all): a picture that changed meanwhile
  // shows on the screen as it is now, and counts as torn.
  void ReadPendingShows(const TColor* memory = nullptr);
  // Records a rectangle shown from picture memory, for the window system to read later.
  void PendShow(Window& window, const TRect& rect, const TBitmap& picture, std::int32_t left, std::int32_t top);
  TWindowEvent Make(TWindowEvent::Kind kind) const;

  std::deque<Window> windows_;  // a deque: a paint session holds on to its window
  std::deque<TWindowEvent> queue_;
  std::vector<std::string> errors_;
  std::int64_t now_ = 0;
  int refusals_ = 0, refused_ = 0;
  bool handOut_ = false;
  std::vector<TPendingShow> pending_;
  std::int64_t errorBoxMs_ = 0;
  int openBoxes_ = 0, mostOpenBoxes_ = 0;
  struct {
    int left = 0, right = 0, top = 0, bottom = 0;
  } frame_;
};

}  // namespace zarn
