#include "platform/win32/Win32Backend.h"

#include <mmsystem.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>
#include <utility>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32PaintSession.h"
#include "platform/win32/Win32PictureMemory.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace zarn {
namespace {

constexpr wchar_t kClassName[] = L"ZarnWindow";
// The program's icon in its resources (the window's title bar and task bar show it).
constexpr WORD kIconResource = 1;

// The one backend whose windows the window procedure serves.
TWin32Backend* current = nullptr;

// "what: the system's own words (Windows error N)".
std::string LastErrorText(const char* what) {
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string words = length ? Utf8Of(std::wstring(text, length)) : std::string();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  return std::string(what) + (words.empty() ? "" : ": " + words) + " (Windows error " + std::to_string(error) + ")";
}

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The modal timer's shortest period; the system's own minimum.
constexpr UINT kModalTimerMinimum = USER_TIMER_MINIMUM;

}  // namespace

TWin32Backend::TWin32Backend(HINSTANCE instance) : instance_(instance) {
  if (current) throw std::logic_error("only one Windows backend at a time");
  QueryPerformanceFrequency(&frequency_);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // The system counts double-clicks (CS_DBLCLKS). The window keeps a DC of its own (CS_OWNDC):
  // paint sessions take it 20 times a second, and under wine a DC from the system's cache cost
  // measurably more CPU a tick (in the program and the wine server). WM_PAINT has ended its
  // BeginPaint/EndPaint pair before any session takes the DC, so the paint's clipping never
  // reaches a session. The client is painted only by the program: no background brush, and no
  // redraw of all of it on a resize (what a resize uncovers is painted when WM_PAINT asks).
  windowClass.style = CS_DBLCLKS | CS_OWNDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kClassName;
  class_ = RegisterClassExW(&windowClass);
  if (!class_) throw std::runtime_error(LastErrorText("cannot register the window class"));
  // Ticks are 50 ms apart: the sleeps must end to the millisecond, not on the system's 15.6 ms
  // clock tick. A high-resolution waitable timer does that for this program alone (Windows 10 1803
  // and later); elsewhere the system's timer resolution is raised to 1 ms while the program runs.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  highResolutionTimer_ = timer_ != nullptr;
  if (!highResolutionTimer_) periodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  current = this;
}

TWin32Backend::~TWin32Backend() {
  if (modalTimer_) KillTimer(nullptr, modalTimer_);
  for (const auto& [id, hwnd] : windows_) ::DestroyWindow(hwnd);
  windows_.clear();
  if (timer_) CloseHandle(timer_);
  if (periodSet_) timeEndPeriod(1);
  UnregisterClassW(kClassName, instance_);
  current = nullptr;
}

HWND TWin32Backend::Find(TWindowId window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second;
}

TWindowId TWin32Backend::OpenWindow(const TWindowSettings& s, std::int32_t& clientWidth, std::int32_t& clientHeight) {
  const TWindowId id = nextId_++;
  // The outer rectangle is the form's; the frame takes what it takes from the client.
  HWND hwnd = CreateWindowExW(0, kClassName, Utf16Of(s.caption).c_str(), WS_OVERLAPPEDWINDOW, s.left, s.top,
                              std::max(s.width, 1), std::max(s.height, 1), nullptr, nullptr, instance_,
                              reinterpret_cast<LPVOID>(static_cast<INT_PTR>(id)));
  if (!hwnd) throw std::runtime_error(LastErrorText("cannot create the window"));
  windows_[id] = hwnd;
  RECT client{};
  GetClientRect(hwnd, &client);
  clientWidth = client.right - client.left;
  clientHeight = client.bottom - client.top;
  clientSizes_[id] = SIZE{clientWidth, clientHeight};
  if (s.stayOnTop) SetStayOnTop(id, true);
  return id;
}

void TWin32Backend::RevealWindow(TWindowId window) {
  if (HWND hwnd = Find(window)) {
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
  }
}

void TWin32Backend::HideWindow(TWindowId window) {
  if (HWND hwnd = Find(window)) ::ShowWindow(hwnd, SW_HIDE);
}

void TWin32Backend::DisposeWindow(TWindowId window) {
  HWND hwnd = Find(window);
  windows_.erase(window);
  clientSizes_.erase(window);
  if (hwnd) ::DestroyWindow(hwnd);
  // Events of a window that is gone have nobody to go to.
  std::erase_if(queue_, [window](const TWindowEvent& e) { return e.window == window; });
}

void TWin32Backend::SetCaption(TWindowId window, const std::string& caption) {
  if (HWND hwnd = Find(window)) SetWindowTextW(hwnd, Utf16Of(caption).c_str());
}

void TWin32Backend::SetStayOnTop(TWindowId window, bool onTop) {
  if (HWND hwnd = Find(window)) {
    SetWindowPos(hwnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

std::unique_ptr<TPaintSession> TWin32Backend::PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                                          std::span<const TRect> rects) {
  HWND hwnd = Find(window);
  // Minimised, the window shows nothing: nothing is painted until it is restored, and then all of
  // it (the paint that the restore asks for).
  if (!hwnd || IsIconic(hwnd)) return nullptr;
  auto session = std::make_unique<TWin32PaintSession>(hwnd, width, height, rects, scratch_);
  if (!session->Valid()) return nullptr;
  return session;
}

std::unique_ptr<TPictureMemory> TWin32Backend::CreatePictureMemory(TWindowId, std::int32_t width, std::int32_t height) {
  return TWin32PictureMemory::Create(width, height);
}

void TWin32Backend::FinishShowing() {
  // GDI batches its calls: what was shown from a picture's memory has been read once they are out.
  GdiFlush();
}

LRESULT CALLBACK TWin32Backend::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  const auto id = static_cast<TWindowId>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!current || id == 0) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Nothing may unwind into the system's code: what is thrown here goes on when the message loop
  // has it back (Pump).
  try {
    return current->HandleMessage(hwnd, id, message, wParam, lParam);
  } catch (...) {
    if (!current->failure_) current->failure_ = std::current_exception();
    return 0;
  }
}

void CALLBACK TWin32Backend::ModalTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (!current) return;
  try {
    current->StepFromWindowSystem();
  } catch (...) {
    if (!current->failure_) current->failure_ = std::current_exception();
  }
}

LRESULT TWin32Backend::HandleMessage(HWND hwnd, TWindowId id, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowEvent event;
  event.window = id;
  switch (message) {
    case WM_CLOSE:
      // The close button, the system menu's Close, or another program: the form decides. (Alt+F4
      // does not come this way: it reaches the form as a key press, and any key closes it.)
      event.kind = TWindowEvent::Kind::CloseRequested;
      Queue(event);
      return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // The process may be ended at any moment once this returns: the application closes now.
      if (wParam) {
        event.kind = TWindowEvent::Kind::Quit;
        event.window = 0;
        Queue(event);
        StepFromWindowSystem();
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      ::BeginPaint(hwnd, &paint);
      ::EndPaint(hwnd, &paint);
      // The form repaints its whole client from its picture: at once inside a modal loop (what a
      // live resize uncovers), else at the loop's next step, which comes at once.
      event.kind = TWindowEvent::Kind::Exposed;
      Queue(event);
      if (modal_ > 0) StepFromWindowSystem();
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint that follows covers it all
    case WM_SIZE: {
      if (wParam == SIZE_MINIMIZED) return 0;
      const SIZE size{LOWORD(lParam), HIWORD(lParam)};
      SIZE& known = clientSizes_[id];
      if (size.cx == known.cx && size.cy == known.cy) return 0;
      known = size;
      event.kind = TWindowEvent::Kind::Resized;
      event.x = size.cx;
      event.y = size.cy;
      Queue(event);
      return 0;
    }
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP: EnterModal(); return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP: LeaveModal(); return 0;
    case WM_SYSKEYUP:
      // Left to the system, the release of Alt or F10 would open the system menu and swallow the
      // next key.
      return 0;
    default: break;
  }
  if (IsInputMessage(message)) {
    const TShiftState shift = ShiftStateOf(KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL), KeyHeld(VK_MENU));
    if (InputEventOf(message, wParam, lParam, shift, id, event)) {
      // The mouse stays the window's from a press to the release of every button, so that a release
      // outside the window still reaches it.
      if (event.kind == TWindowEvent::Kind::MouseDown) SetCapture(hwnd);
      if (event.kind == TWindowEvent::Kind::MouseUp && (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 &&
          GetCapture() == hwnd) {
        ReleaseCapture();
      }
      Queue(event);
    }
    // Key presses (WM_SYSKEYDOWN included: Alt combinations, F10) are the program's alone.
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void TWin32Backend::Queue(const TWindowEvent& event) {
  using Kind = TWindowEvent::Kind;
  const auto same = [&event](const TWindowEvent& e) { return e.kind == event.kind && e.window == event.window; };
  if (event.kind == Kind::Exposed && std::any_of(queue_.begin(), queue_.end(), same)) return;
  if (event.kind == Kind::Resized) std::erase_if(queue_, same);
  queue_.push_back(event);
}

void TWin32Backend::RunStep() {
  ++steps_;
  struct TLeave {
    int& steps;
    ~TLeave() { --steps; }
  } leave{steps_};
  next_ = (*step_)();
  if (next_ < 0) ended_ = true;
  if (modal_ == 0) return;
  if (ended_)
    EndModalLoops();
  else
    ArmModalTimer();
}

void TWin32Backend::StepFromWindowSystem() {
  if (!step_ || ended_ || failure_) return;
  // Inside a running step only from its own error box: any other modal loop open then (a paint
  // that the step itself caused, inside the system menu's loop that ran it) waits for the loop.
  if (steps_ > 0 && (boxes_.empty() || boxes_.back() != steps_)) return;
  RunStep();
}

void TWin32Backend::EndModalLoops() {
  // A move or size by the frame ends at Escape, which puts the window back where it was (wine's
  // loop looks at input alone); a menu ends at EndMenu. Both also end when the window loses the
  // mouse (WM_CANCELMODE's default), which is asked last: it clears the thread's move-size state.
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(0, &gui) && (gui.flags & GUI_INMOVESIZE))
    PostMessageW(gui.hwndMoveSize ? gui.hwndMoveSize : gui.hwndCapture, WM_KEYDOWN, VK_ESCAPE, 0);
  EndMenu();
  for (const auto& [id, hwnd] : windows_) SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
  if (boxes_.empty()) return;
  // The error boxes are the thread's dialogs; OK dismisses them.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM) -> BOOL {
        wchar_t name[8] = {};
        if (GetClassNameW(hwnd, name, 8) && std::wcscmp(name, L"#32770") == 0) PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        return TRUE;
      },
      0);
}

void TWin32Backend::EnterModal() {
  if (modal_++ == 0) ArmModalTimer();
}

void TWin32Backend::LeaveModal() {
  if (modal_ == 0 || --modal_ > 0) return;
  if (modalTimer_) KillTimer(nullptr, modalTimer_);
  modalTimer_ = 0;
}

void TWin32Backend::ArmModalTimer() {
  // A thread timer: every modal loop dispatches its WM_TIMER (to ModalTimerProc), whichever window
  // the loop belongs to.
  if (!step_ || ended_) return;
  std::int64_t delay = kModalTimerMinimum;
  if (next_ == kForever) {
    delay = USER_TIMER_MAXIMUM;  // only input or a paint needs the step
  } else {
    delay = std::clamp<std::int64_t>(next_ - NowMs(), kModalTimerMinimum, USER_TIMER_MAXIMUM);
  }
  modalTimer_ = SetTimer(nullptr, modalTimer_, static_cast<UINT>(delay), ModalTimerProc);
}

void TWin32Backend::RunLoop(const TLoopStep& step, std::int64_t end) {
  const TLoopStep* outer = std::exchange(step_, &step);
  const bool outerEnded = std::exchange(ended_, false);
  struct TRestore {
    TWin32Backend& backend;
    const TLoopStep* step;
    bool ended;
    ~TRestore() {
      backend.step_ = step;
      backend.ended_ = ended || backend.ended_;
    }
  } restore{*this, outer, outerEnded};
  for (;;) {
    RunStep();
    // A step that the window system ran inside this one (from its error box) may have failed.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    if (ended_ || NowMs() >= end) return;
    // Late or not, the messages that came meanwhile are dispatched here, between two steps.
    Wait(std::min(next_, end));
    if (ended_) return;  // the window system ran the last step (the session's end)
  }
}

void TWin32Backend::Pump() {
  MSG msg;
  // No TranslateMessage: the program takes no typed characters. A failure kept from the window
  // system's callbacks goes on before any message, also one kept while no message was dispatched
  // here (a step inside the error box, which the running step had opened).
  for (;;) {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      TWindowEvent quit;
      quit.kind = TWindowEvent::Kind::Quit;
      Queue(quit);
      return;
    }
    DispatchMessageW(&msg);
  }
}

bool TWin32Backend::PollEvent(TWindowEvent& event) {
  if (queue_.empty()) return false;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool TWin32Backend::Wait(std::int64_t deadlineMs) {
  for (;;) {
    Pump();
    if (!queue_.empty()) return true;
    if (ended_) return false;  // a modal loop ran the step that ended the program
    DWORD timeout = INFINITE;
    DWORD count = 0;
    if (deadlineMs != kForever) {
      const std::int64_t left = deadlineMs * 10000 - Now100ns();
      if (left <= 0) return false;
      if (timer_) {
        LARGE_INTEGER due;
        due.QuadPart = -left;  // relative, in 100 ns units
        if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) count = 1;
      }
      if (count == 0) timeout = static_cast<DWORD>(std::min<std::int64_t>((left + 9999) / 10000, 0x7FFFFFFF));
    }
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, &timer_, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_FAILED) throw std::runtime_error(LastErrorText("cannot wait for window messages"));
    // Messages or the time (checked at the top): round again.
  }
}

std::int64_t TWin32Backend::Now100ns() const {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  const std::int64_t f = frequency_.QuadPart, c = counter.QuadPart;
  return c / f * 10000000 + c % f * 10000000 / f;
}

std::int64_t TWin32Backend::NowMs() { return Now100ns() / 10000; }

HWND TWin32Backend::ErrorBoxOwner() const {
  HWND active = GetActiveWindow();
  HWND visible = nullptr;
  for (const auto& [id, hwnd] : windows_) {
    if (!IsWindowVisible(hwnd)) continue;
    if (hwnd == active) return hwnd;
    if (!visible) visible = hwnd;
  }
  return visible;
}

void TWin32Backend::ShowErrorBox(const std::string& title, const std::string& message) {
  // Owned by a window of the program that the user sees, so that it stays above it and the window
  // takes no input until it is dismissed; with none, the box is the task's and comes to the front.
  // Its modal loop runs the program's step meanwhile: the globe keeps turning behind it.
  HWND owner = ErrorBoxOwner();
  const UINT style = MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL | MB_SETFOREGROUND);
  EnterModal();
  boxes_.push_back(steps_);
  struct TLeave {
    TWin32Backend& backend;
    ~TLeave() {
      backend.boxes_.pop_back();
      backend.LeaveModal();
    }
  } leave{*this};
  MessageBoxW(owner, Utf16Of(message).c_str(), Utf16Of(title).c_str(), style);
}

}  // namespace zarn
