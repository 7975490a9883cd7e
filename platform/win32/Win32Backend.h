// The Windows window system, on the Win32 API alone (user32, gdi32, kernel32): a window per form,
// input from its window messages, sleeps in MsgWaitForMultipleObjectsEx until a message comes or
// the next tick is due, and the standard error message box.
#pragma once

#include "platform/win32/WinApi.h"

#include <cstdint>
#include <deque>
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
  std::unique_ptr<TPaintSession> PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                             std::span<const TRect> rects) override;
  // A DIB section, which paint sessions BitBlt from.
  std::unique_ptr<TPictureMemory> CreatePictureMemory(TWindowId window, std::int32_t width,
                                                      std::int32_t height) override;
  void FinishShowing() override;
  bool PollEvent(TWindowEvent& event) override;
  bool Wait(std::int64_t deadlineMs) override;
  std::int64_t NowMs() override;
  void ShowErrorBox(const std::string& title, const std::string& message) override;

  // Which way the sleeps reach a tick's deadline to the millisecond (see the constructor).
  bool HighResolutionTimer() const { return highResolutionTimer_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, TWindowId id, UINT message, WPARAM wParam, LPARAM lParam);
  void Queue(const TWindowEvent& event) { queue_.push_back(event); }
  // Dispatches waiting messages until one of them has made an event (or none is left).
  void Pump();
  HWND Find(TWindowId window) const;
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
};

}  // namespace zarn
