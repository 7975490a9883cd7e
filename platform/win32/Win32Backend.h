// The Windows window system, on the Win32 API alone (user32, gdi32, kernel32): a window per form,
// input from its window messages, sleeps in MsgWaitForMultipleObjectsEx until a message comes or
// the next tick is due, and the standard error message box. The window system may drive the
// program: while one of its modal loops runs (moving or sizing by the frame, the system menu, the
// error box) a timer of the loop's own runs the application's step, and a paint or the session's
// end runs it at once.
#pragma once

#include "platform/win32/WinApi.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace zarn {

// One at a time: it registers the window class and owns the tick timer.
class TWin32Backend : public TBackend {
 public:
  explicit TWin32Backend(HINSTANCE instance);
  ~TWin32Backend() override;
  TWin32Backend(const TWin32Backend&) = delete;
  TWin32Backend& operator=(const TWin32Backend&) = delete;

  // The window at the form's outer position and size; the client is what the frame leaves.
  TWindowId OpenWindow(const TWindowSettings& settings, std::int32_t& clientWidth, std::int32_t& clientHeight) override;
  void RevealWindow(TWindowId window) override;
  void HideWindow(TWindowId window) override;
  void DisposeWindow(TWindowId window) override;
  void SetCaption(TWindowId window, const std::string& caption) override;
  void SetStayOnTop(TWindowId window, bool onTop) override;
  // None while the window is minimised.
  std::unique_ptr<TPaintSession> PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                             std::span<const TRect> rects) override;
  // A DIB section, which paint sessions BitBlt from.
  std::unique_ptr<TPictureMemory> CreatePictureMemory(TWindowId window, std::int32_t width,
                                                      std::int32_t height) override;
  void FinishShowing() override;
  // The events that the window procedure has made of messages; it dispatches none itself.
  bool PollEvent(TWindowEvent& event) override;
  // Dispatches the waiting messages, then sleeps until a message comes or the deadline; true when
  // an event is pending.
  bool Wait(std::int64_t deadlineMs) override;
  // The loop of a blocking backend, with Wait called also when late (then it only dispatches), so
  // that messages are dispatched between steps and never inside one; the step is kept for the
  // window procedure while the loop runs.
  void RunLoop(const TLoopStep& step, std::int64_t end) override;
  std::int64_t NowMs() override;
  void ShowErrorBox(const std::string& title, const std::string& message) override;

  // Which way the sleeps reach a tick's deadline to the millisecond (see the constructor).
  bool HighResolutionTimer() const { return highResolutionTimer_; }
  // The window's handle, for tests that send it messages; null when it is gone.
  HWND WindowHandle(TWindowId window) const { return Find(window); }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void CALLBACK ModalTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
  LRESULT HandleMessage(HWND hwnd, TWindowId id, UINT message, WPARAM wParam, LPARAM lParam);
  // Queues an event; a resize replaces one of the same window still queued, and an exposure that
  // one already queued covers is dropped, so that a live resize does not pile them up.
  void Queue(const TWindowEvent& event);
  // Dispatches every waiting message; an exception that a window procedure kept goes on from here.
  void Pump();
  // Runs the step once and keeps what it returned.
  void RunStep();
  // Runs the step from inside the window system's callbacks: when no step is running, or when the
  // running one waits in its own error box. Never after the loop has ended, nor while a failure
  // waits to go on.
  void StepFromWindowSystem();
  // The step has ended the program inside modal loops of the window system: each ends as the user
  // would end it (the menu, a move or size, the error box), so that the loop's caller has control
  // again. A menu left open would hold the program, its window gone, for ever.
  void EndModalLoops();
  // A modal loop of the window system begins or ends: while one runs, the modal timer runs the step
  // when it asks to be run.
  void EnterModal();
  void LeaveModal();
  void ArmModalTimer();
  HWND Find(TWindowId window) const;
  // The window that an error box belongs to: of the program's shown windows, the active one, else
  // any; null when none is shown.
  HWND ErrorBoxOwner() const;
  // The performance counter in 100 ns units.
  std::int64_t Now100ns() const;

  HINSTANCE instance_;
  ATOM class_ = 0;
  std::map<TWindowId, HWND> windows_;
  std::map<TWindowId, SIZE> clientSizes_;
  TWindowId nextId_ = 1;
  // Events that the window procedure has made of messages, waiting for PollEvent.
  std::deque<TWindowEvent> queue_;
  HANDLE timer_ = nullptr;
  bool highResolutionTimer_ = false;
  bool periodSet_ = false;  // timeBeginPeriod(1) in force, when there is no high-resolution timer
  LARGE_INTEGER frequency_{};
  std::vector<std::uint32_t> scratch_;  // pictures converted for SetDIBitsToDevice

  const TLoopStep* step_ = nullptr;  // while RunLoop runs
  std::int64_t next_ = 0;            // when the step last asked to run again
  bool ended_ = false;               // the step has returned -1
  int steps_ = 0;                    // steps running, each inside the error box of the one before
  int modal_ = 0;                    // modal loops running
  std::vector<int> boxes_;           // for each error box open, the steps running when it opened
  UINT_PTR modalTimer_ = 0;
  // An exception that left a callback of the window system, kept to go on outside it (it must not
  // unwind through the system's code).
  std::exception_ptr failure_;
};

}  // namespace zarn
