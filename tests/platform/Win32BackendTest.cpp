// The Windows backend with real windows (under wine, on a display): its window procedure as a
// table of messages and the events that come out, its wait, and the window system running the
// program's step from inside its modal loops and at the session's end. No test waits a fixed time
// or bounds a duration from above: one that went wrong hangs instead, and the runner's time limit
// ends it.
#include "platform/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zarn {
namespace {

using Kind = TWindowEvent::Kind;

constexpr LPARAM Point(int x, int y) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}
constexpr LPARAM KeyParam(unsigned scanCode, bool previouslyDown) {
  return static_cast<LPARAM>(1u | scanCode << 16 | (previouslyDown ? 1u << 30 : 0u));
}

class Win32BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TWindowSettings settings;
    settings.left = 40;
    settings.top = 30;
    settings.width = 320;
    settings.height = 240;
    settings.caption = "Win32BackendTest";
    std::int32_t width = 0, height = 0;
    window = backend.OpenWindow(settings, width, height);
    hwnd = backend.WindowHandle(window);
    ASSERT_NE(hwnd, nullptr);
    clientWidth = width;
    clientHeight = height;
  }

  std::vector<TWindowEvent> Drain() {
    std::vector<TWindowEvent> events;
    TWindowEvent event;
    while (backend.PollEvent(event)) events.push_back(event);
    return events;
  }

  TWin32Backend backend{GetModuleHandleW(nullptr)};
  TWindowId window = 0;
  HWND hwnd = nullptr;
  std::int32_t clientWidth = 0, clientHeight = 0;
};

// "kind window x y" for mouse and size events, "KeyDown window key", "Quit 0".
std::string Describe(const TWindowEvent& e) {
  switch (e.kind) {
    case Kind::MouseDown:
    case Kind::MouseUp:
      return std::string(e.kind == Kind::MouseDown ? "MouseDown " : "MouseUp ") + std::to_string(e.window) + " " +
             std::to_string(e.x) + "," + std::to_string(e.y) + " button " + std::to_string(int(e.button)) + " clicks " +
             std::to_string(e.clicks);
    case Kind::KeyDown: return "KeyDown " + std::to_string(e.window) + " " + std::to_string(e.key);
    case Kind::Resized:
      return "Resized " + std::to_string(e.window) + " " + std::to_string(e.x) + "x" + std::to_string(e.y);
    case Kind::CloseRequested: return "CloseRequested " + std::to_string(e.window);
    case Kind::Exposed: return "Exposed " + std::to_string(e.window);
    case Kind::Quit: return "Quit " + std::to_string(e.window);
  }
  return "?";
}

// Each message sent to the window on its own: what the window procedure answers, which events it
// makes, and that the window is still there (the form decides about closing, not the system).
TEST_F(Win32BackendTest, TheWindowProcedureMessageByMessage) {
  const std::string w = std::to_string(window);
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::optional<LRESULT> answer;  // none: whatever the system's default answers
    std::vector<std::string> events;
  } cases[] = {
      {"a left press", WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 6), 0, {"MouseDown " + w + " 5,6 button 0 clicks 1"}},
      {"its release", WM_LBUTTONUP, 0, Point(5, 6), 0, {"MouseUp " + w + " 5,6 button 0 clicks 1"}},
      {"the second press of a double-click",
       WM_LBUTTONDBLCLK,
       MK_LBUTTON,
       Point(5, 6),
       0,
       {"MouseDown " + w + " 5,6 button 0 clicks 2"}},
      {"a right press", WM_RBUTTONDOWN, MK_RBUTTON, Point(7, 8), 0, {"MouseDown " + w + " 7,8 button 1 clicks 1"}},
      {"a key", WM_KEYDOWN, 'A', KeyParam(0x1E, false), 0, {"KeyDown " + w + " 65"}},
      {"its auto-repeat", WM_KEYDOWN, 'A', KeyParam(0x1E, true), 0, {}},
      {"Alt+F4 is a key press, not a close",
       WM_SYSKEYDOWN,
       VK_F4,
       KeyParam(0x3E, false) | (1 << 29),
       0,
       {"KeyDown " + w + " 115"}},
      {"F10 is a key press, not the menu", WM_SYSKEYDOWN, VK_F10, KeyParam(0x44, false), 0, {"KeyDown " + w + " 121"}},
      {"releasing Alt opens no menu", WM_SYSKEYUP, VK_MENU, KeyParam(0x38, true) | (1u << 31), 0, {}},
      {"moving the mouse", WM_MOUSEMOVE, 0, Point(9, 9), 0, {}},
      {"the close button", WM_CLOSE, 0, 0, 0, {"CloseRequested " + w}},
      {"a new size", WM_SIZE, SIZE_RESTORED, Point(300, 200), 0, {"Resized " + w + " 300x200"}},
      {"the same size again", WM_SIZE, SIZE_RESTORED, Point(300, 200), 0, {}},
      {"minimised", WM_SIZE, SIZE_MINIMIZED, Point(0, 0), 0, {}},
      {"a paint", WM_PAINT, 0, 0, 0, {"Exposed " + w}},
      {"the background: the paint covers it", WM_ERASEBKGND, 0, 0, 1, {}},
      {"may the session end", WM_QUERYENDSESSION, 0, 0, TRUE, {}},
      {"the session goes on after all", WM_ENDSESSION, FALSE, 0, 0, {}},
      {"the session ends (no loop runs here)", WM_ENDSESSION, TRUE, 0, 0, {"Quit 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LRESULT answer = SendMessageW(hwnd, c.message, c.wParam, c.lParam);
    if (c.answer) {
      EXPECT_EQ(answer, *c.answer);
    }
    std::vector<std::string> events;
    for (const TWindowEvent& e : Drain()) events.push_back(Describe(e));
    EXPECT_EQ(events, c.events);
    EXPECT_TRUE(IsWindow(hwnd));
  }
}

// A live resize sends a size and a paint for every step of the mouse: only the last size and one
// exposure wait for the program.
TEST_F(Win32BackendTest, SizesAndPaintsThatPileUpAreOne) {
  const std::string w = std::to_string(window);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(1, 1));
  for (int i = 1; i <= 5; ++i) {
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, Point(200 + i, 100 + i));
    SendMessageW(hwnd, WM_PAINT, 0, 0);
  }
  std::vector<std::string> events;
  for (const TWindowEvent& e : Drain()) events.push_back(Describe(e));
  EXPECT_EQ(events, (std::vector<std::string>{"MouseDown " + w + " 1,1 button 0 clicks 1", "Exposed " + w,
                                              "Resized " + w + " 205x105"}));
}

// The deadline is met, never cut short (how late is a benchmark's business, not a test's).
TEST_F(Win32BackendTest, AWaitWithNothingToDoLastsUntilItsDeadline) {
  for (const std::int64_t ms : {1, 7, 30}) {
    const std::int64_t deadline = backend.NowMs() + ms;
    EXPECT_FALSE(backend.Wait(deadline));
    EXPECT_GE(backend.NowMs(), deadline) << ms << " ms";
  }
}

// A message wakes a wait that has no deadline: one posted before it, and one posted or sent by
// another thread, before the wait or while it sleeps (either way it must wake).
TEST_F(Win32BackendTest, AMessageWakesAWaitThatHasNoDeadline) {
  PostMessageW(hwnd, WM_KEYDOWN, 'B', KeyParam(0x30, false));
  ASSERT_TRUE(backend.Wait(kForever));
  std::vector<TWindowEvent> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, 'B');

  for (const bool send : {false, true}) {
    std::thread other([this, send] {
      if (send)
        SendMessageW(hwnd, WM_KEYDOWN, 'C', KeyParam(0x2E, false));
      else
        PostMessageW(hwnd, WM_KEYDOWN, 'C', KeyParam(0x2E, false));
    });
    ASSERT_TRUE(backend.Wait(kForever)) << (send ? "sent" : "posted");
    other.join();
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 'C');
  }
}

// The session's end: once the window has answered WM_ENDSESSION the process may be ended at any
// moment, so the program's close has run before the answer (the step saw the quit and ended). The
// system sends the message while the program waits for messages: here a thread timer's callback,
// dispatched by the wait, sends it and looks at once when it has its answer.
struct TSession {
  HWND window = nullptr;
  bool closed = false;
  std::optional<bool> closedWhenAnswered;
};
TSession* session = nullptr;

void CALLBACK EndTheSession(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  SendMessageW(session->window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  session->closedWhenAnswered = session->closed;
}

TEST_F(Win32BackendTest, TheSessionsEndFinishesTheCloseBeforeItIsAnswered) {
  TSession s;
  s.window = hwnd;
  session = &s;
  int steps = 0;
  const TBackend::TLoopStep step = [&]() -> std::int64_t {
    if (++steps == 1) SetTimer(nullptr, 0, USER_TIMER_MINIMUM, EndTheSession);
    TWindowEvent event;
    while (backend.PollEvent(event)) {
      if (event.kind == Kind::Quit) {
        s.closed = true;
        return -1;
      }
    }
    return kForever;
  };
  backend.RunLoop(step, kForever);
  session = nullptr;
  EXPECT_TRUE(s.closed);
  ASSERT_TRUE(s.closedWhenAnswered.has_value());
  EXPECT_TRUE(*s.closedWhenAnswered);
}

// Inside the window system's modal loops (the system menu; moving the window by the keyboard, as a
// drag of the caption does by the mouse; the error box) the program's step keeps running: the
// step asks to run again 20 ms on, and counts its runs while the loop is open; after a few it ends
// the loop as the user would.
TEST_F(Win32BackendTest, TheStepRunsInsideTheWindowSystemsModalLoops) {
  backend.RevealWindow(window);
  enum class Loop { Menu, Move, ErrorBox };
  for (const Loop loop : {Loop::Menu, Loop::Move, Loop::ErrorBox}) {
    SCOPED_TRACE(loop == Loop::Menu ? "the system menu" : loop == Loop::Move ? "moving" : "the error box");
    int steps = 0, inside = 0;
    bool boxOpen = false, started = false;
    const TBackend::TLoopStep step = [&]() -> std::int64_t {
      ++steps;
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      GetGUIThreadInfo(0, &info);
      const bool inLoop = boxOpen || (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_INMOVESIZE)) != 0;
      if (inLoop && ++inside == 5) {
        if (loop == Loop::Menu) EndMenu();
        if (loop == Loop::Move) PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, KeyParam(0x1C, false));
        if (loop == Loop::ErrorBox) {
          HWND box = FindWindowW(nullptr, L"modal");
          if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
      }
      if (!started) {
        started = true;
        if (loop == Loop::Menu) PostMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        if (loop == Loop::Move) PostMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE, 0);
        if (loop == Loop::ErrorBox) {
          boxOpen = true;
          backend.ShowErrorBox("modal", "the box's loop runs the step");
          boxOpen = false;
          return -1;
        }
        return backend.NowMs() + 20;
      }
      // Once the loop is over, the test is.
      return inside >= 5 && !inLoop ? -1 : backend.NowMs() + 20;
    };
    backend.RunLoop(step, kForever);
    EXPECT_GE(inside, 5);
    EXPECT_GT(steps, inside);
  }
}

// The error box belongs to a window of the program that the user sees (so that it stays above it,
// and the window takes no input until it is dismissed), not to one that is hidden; with none shown
// it belongs to no window. The step, which the box's loop runs, looks at the box and dismisses it.
TEST_F(Win32BackendTest, TheErrorBoxBelongsToAWindowThatIsShown) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    if (shown)
      backend.RevealWindow(window);
    else
      backend.HideWindow(window);
    std::optional<HWND> owner;
    bool open = false;
    const TBackend::TLoopStep step = [&]() -> std::int64_t {
      if (!open) {
        open = true;
        backend.ShowErrorBox("owned", "whose box");
        return -1;
      }
      if (HWND box = FindWindowW(nullptr, L"owned"); box && !owner) {
        owner = GetWindow(box, GW_OWNER);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
      return backend.NowMs() + 20;
    };
    backend.RunLoop(step, kForever);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(*owner, shown ? hwnd : nullptr);
  }
}

bool InModalLoop() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(0, &info);
  return (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_INMOVESIZE)) != 0;
}

// A step runs inside another only from that step's own error box. Here the system menu's loop runs
// the step, and the step makes the window paint at once (as a redraw that it asks for would): the
// paint leaves the step to the loop instead of running it inside the step that caused it.
TEST_F(Win32BackendTest, AStepRunsInsideAnotherOnlyFromItsOwnErrorBox) {
  backend.RevealWindow(window);
  int depth = 0, deepest = 0, inside = 0;
  bool started = false;
  const TBackend::TLoopStep step = [&]() -> std::int64_t {
    deepest = std::max(deepest, ++depth);
    struct TLeave {
      int& depth;
      ~TLeave() { --depth; }
    } leave{depth};
    if (!started) {
      started = true;
      PostMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
      return backend.NowMs() + 20;
    }
    const bool inMenu = InModalLoop();
    if (inMenu) {
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      if (++inside == 3) EndMenu();
    }
    return inside >= 3 && !inMenu ? -1 : backend.NowMs() + 20;
  };
  backend.RunLoop(step, kForever);
  EXPECT_GE(inside, 3);
  EXPECT_EQ(deepest, 1);
}

// A step that the error box's loop runs and that fails (an exception leaves it, as a lost window
// would make it) has its failure go on from the loop once the box is gone, with no other message
// needed to bring it out: the step that opened the box asks to run again soon, and runs at most
// twice more before the test gives up.
TEST_F(Win32BackendTest, AFailureInsideTheErrorBoxGoesOnWithoutWaitingForAMessage) {
  backend.RevealWindow(window);
  bool opened = false, thrown = false;
  int after = 0;
  const TBackend::TLoopStep step = [&]() -> std::int64_t {
    if (!opened) {
      opened = true;
      backend.ShowErrorBox("failing", "a step inside fails");
      return backend.NowMs() + 20;
    }
    if (!thrown) {
      HWND box = FindWindowW(nullptr, L"failing");
      if (!box) return backend.NowMs() + 20;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      thrown = true;
      throw std::runtime_error("inside the box");
    }
    return ++after == 3 ? -1 : backend.NowMs() + 20;
  };
  try {
    backend.RunLoop(step, kForever);
    ADD_FAILURE() << "the failure did not go on; the step ran " << after << " times after the box";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "inside the box");
    EXPECT_LT(after, 3);
  }
  EXPECT_TRUE(thrown);
}

// A close request from another program (taskkill without /F posts WM_CLOSE) while a modal loop of
// the window system is open ends the program: the step that closes the form ends the loop, and
// with it the menu, the move or the error box, so that the loop returns.
TEST_F(Win32BackendTest, ACloseRequestInsideAModalLoopEndsTheLoopAndTheProgram) {
  backend.RevealWindow(window);
  enum class Loop { Menu, Move, ErrorBox };
  for (const Loop loop : {Loop::Menu, Loop::Move, Loop::ErrorBox}) {
    SCOPED_TRACE(loop == Loop::Menu ? "the system menu" : loop == Loop::Move ? "moving" : "the error box");
    bool started = false, boxOpen = false, asked = false, closed = false;
    const TBackend::TLoopStep step = [&]() -> std::int64_t {
      TWindowEvent event;
      while (backend.PollEvent(event)) {
        if (event.kind == Kind::CloseRequested) closed = true;
      }
      if (closed) return -1;
      if (!started) {
        started = true;
        if (loop == Loop::Menu) PostMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        if (loop == Loop::Move) PostMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE, 0);
        if (loop == Loop::ErrorBox) {
          boxOpen = true;
          backend.ShowErrorBox("closing", "the program is asked to close");
          boxOpen = false;
          return closed ? -1 : backend.NowMs() + 20;
        }
        return backend.NowMs() + 20;
      }
      if (!asked && (boxOpen || InModalLoop())) {
        asked = true;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
      }
      return backend.NowMs() + 20;
    };
    backend.RunLoop(step, kForever);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(InModalLoop());
    EXPECT_EQ(FindWindowW(nullptr, L"closing"), nullptr);
  }
}

// Minimised, the window shows nothing: it gives nothing to paint into (the form then keeps all of
// its client to paint). Restored, it does again, and asks for a paint of all of it.
TEST_F(Win32BackendTest, NothingIsPaintedWhileTheWindowIsMinimised) {
  backend.RevealWindow(window);
  const TRect all{0, 0, clientWidth, clientHeight};
  EXPECT_NE(backend.PaintWindow(window, clientWidth, clientHeight, {&all, 1}), nullptr);
  ShowWindow(hwnd, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(hwnd));
  EXPECT_EQ(backend.PaintWindow(window, clientWidth, clientHeight, {&all, 1}), nullptr);
  Drain();
  ShowWindow(hwnd, SW_RESTORE);
  ASSERT_FALSE(IsIconic(hwnd));
  EXPECT_NE(backend.PaintWindow(window, clientWidth, clientHeight, {&all, 1}), nullptr);
  bool exposed = false;
  while (!exposed && backend.Wait(kForever)) {
    for (const TWindowEvent& e : Drain()) exposed = exposed || e.kind == Kind::Exposed;
  }
  EXPECT_TRUE(exposed);
}

}  // namespace
}  // namespace zarn
