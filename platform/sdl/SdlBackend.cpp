#include "platform/sdl/SdlBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/SurfacePresenter.h"
#include "platform/sdl/XKeyTap.h"
#include "platform/sdl/XKeyboard.h"
#include "platform/sdl/XPresenter.h"

namespace zarn {
namespace {

XErrorHandler previousXErrorHandler = nullptr;
XIOErrorHandler previousXIOErrorHandler = nullptr;
// Written when the server goes away; made up front, because then nothing more may be asked of Xlib.
std::string lostServerMessage;
std::string programName;

void WriteLine(const std::string& line) {
  const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

// SDL can be told of a BadWindow from its own wake-up message (XSendEvent) when a window is destroyed
// while that message is in flight: harmless, and ignored. Any other error means the window or what
// it draws with is gone under the program (another client destroyed it, the server is ending): one
// line and out, as when the server goes, instead of Xlib's report of several lines.
int EndOnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  std::string line = programName + ": ";
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    line += "the window was destroyed by another program\n";
  } else {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    line += "the X server refused a request (" + std::string(text) + ", request " +
            std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")\n";
  }
  WriteLine(line);
  _exit(1);
}

// The connection is gone (server ended or killed): Xlib cannot go on, and neither can anything that
// would still talk to it (SDL's clean-up included), so one line and out.
int EndOnLostServer(Display*) {
  WriteLine(lostServerMessage);
  _exit(1);
}

// The screen named after the display's dot (":0.1" is screen 1), 0 when none is named.
int ScreenNamed(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  const std::size_t dot = colon == std::string::npos ? std::string::npos : display.find('.', colon);
  return dot == std::string::npos ? 0 : std::atoi(display.c_str() + dot + 1);
}

void SetHints() {
  // Without this SDL puts OpenGL behind the window surface: several times the CPU and memory.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that activates the window also reaches it, as on other desktops.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Quit signals are handled here (TQuitSignals): SDL's own handlers post their quit event only when
  // its queue is next pumped, which a sleep on the X connection does not do.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // X11 whatever SDL_VIDEODRIVER says: the picture is shown and the keys read through Xlib, and
  // the other drivers crash (wayland, on some sessions), show nothing (evdev, offscreen) or print
  // their own complaints.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
}

// How many more descriptors the process could open, counted up to `enough`.
int FreeDescriptors(int enough) {
  std::vector<int> opened;
  for (int fd; static_cast<int>(opened.size()) < enough && (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
    opened.push_back(fd);
  }
  for (const int fd : opened) close(fd);
  return static_cast<int>(opened.size());
}

// Why SDL could not start on the display: too few descriptors left for its connections, or the
// display itself.
[[noreturn]] void ThrowCannotStart(const std::string& display, const std::string& why) {
  // SDL opens two connections to the server and a few descriptors more.
  constexpr int kDescriptorsNeeded = 8;
  rlimit limit{};
  if (FreeDescriptors(kDescriptorsNeeded) < kDescriptorsNeeded && getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    throw std::runtime_error("too few file descriptors are left to connect to the X display \"" + display +
                             "\" (at most " + std::to_string(limit.rlim_cur) + " may be open: ulimit -n)");
  }
  if (Display* probe = XOpenDisplay(display.c_str())) {
    XCloseDisplay(probe);
    throw std::runtime_error("cannot use the X display \"" + display + "\": " + why);
  }
  throw ENoDisplay("cannot open the X display \"" + display + "\"");
}

// The X side of an SDL window: its connection and its X window.
struct TXWindow {
  Display* display;
  Window window;
};

std::optional<TXWindow> XWindowOf(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return TXWindow{info.info.x11.display, info.info.x11.window};
}

}  // namespace

TSdlBackend::TSdlBackend() : keyboard_(std::make_unique<TXKeyboard>()) {
  const char* displayEnv = std::getenv("DISPLAY");
  const std::string display = displayEnv ? displayEnv : "";
  if (display.empty()) throw ENoDisplay("DISPLAY is not set");
  programName = program_invocation_short_name;
  lostServerMessage = programName + ": lost the connection to the X server \"" + display + "\"\n";
  // SDL prefers a direct-colour visual and fills its colour map with a ramp that is not linear at
  // depths below 24 (black shows as dark blue at depth 8 and 16); true colour is linear by definition.
  setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
  previousXErrorHandler = XSetErrorHandler(EndOnXError);
  previousXIOErrorHandler = XSetIOErrorHandler(EndOnLostServer);
  SetHints();
  // SDL lists a display per RandR monitor, screen 0's first, and opens windows on the first: for
  // another screen, and for a server whose outputs are all off (no monitor, yet a screen to draw
  // on), it is told to list the X screen itself.
  if (ScreenNamed(display) != 0) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
  int failed = SDL_Init(SDL_INIT_VIDEO);
  if (failed != 0) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    failed = SDL_Init(SDL_INIT_VIDEO);
  }
  if (failed != 0) {
    const std::string why = SDL_GetError();
    RestoreErrorHandlers();
    ThrowCannotStart(display, why);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  x11_ = driver && std::strcmp(driver, "x11") == 0;
  // No text is typed here; the keys are read as X delivers them (TXKeyTap).
  SDL_StopTextInput();
}

TSdlBackend::~TSdlBackend() {
  presenters_.clear();
  keyTap_.reset();
  SDL_Quit();
  RestoreErrorHandlers();
}

void TSdlBackend::RestoreErrorHandlers() {
  XSetIOErrorHandler(previousXIOErrorHandler);
  XSetErrorHandler(previousXErrorHandler);
}

SDL_Window* TSdlBackend::Find(TWindowId window) const { return SDL_GetWindowFromID(window); }

TWindowId TSdlBackend::OpenWindow(const TWindowSettings& s, std::int32_t& clientWidth, std::int32_t& clientHeight) {
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
  if (s.stayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  SDL_Window* w = SDL_CreateWindow(s.caption.c_str(), s.left, s.top, std::max(s.designClientWidth, 1),
                                   std::max(s.designClientHeight, 1), flags);
  if (!w) throw std::runtime_error(std::string("cannot create the window: ") + SDL_GetError());
  const TWindowId id = SDL_GetWindowID(w);
  try {
    AttachX(w, id);
  } catch (...) {
    presenters_.erase(id);
    SDL_DestroyWindow(w);
    throw;
  }
  FitToFrame(w, s);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_GetWindowSize(w, &clientWidth, &clientHeight);
  outer_[id] = s;
  return id;
}

void TSdlBackend::AttachX(SDL_Window* w, TWindowId id) {
  const std::optional<TXWindow> x = x11_ ? XWindowOf(w) : std::nullopt;
  if (!x) {
    presenters_[id] = std::make_unique<TSurfacePresenter>(w);
    return;
  }
  xWindows_[x->window] = id;
  // A held key then sends presses only, no releases between them: a repeat is not a fresh press.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(x->display, True, &supported);
  // On X the picture is shown with X requests, through shared memory where the server can read it:
  // SDL's window surface would wait for the server after every frame, and serves fewer screens.
  presenters_[id] = std::make_unique<TXPresenter>(x->display, x->window);
}

bool TSdlBackend::FitToFrame(SDL_Window* w, const TWindowSettings& s) {
  // The outer size is the description's; the client is what the window manager's frame leaves.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0 || (!top && !left && !bottom && !right))
    return false;
  const int width = std::max(s.width - left - right, 1), height = std::max(s.height - top - bottom, 1);
  int current = 0, currentHeight = 0;
  SDL_GetWindowSize(w, &current, &currentHeight);
  if (current != width || currentHeight != height) SDL_SetWindowSize(w, width, height);
  return true;
}

void TSdlBackend::RevealWindow(TWindowId window) {
  SDL_Window* w = Find(window);
  if (!w) return;
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
  // Keys already down now (the shortcut that started the program) are no fresh presses.
  if (const std::optional<TXWindow> x = x11_ ? XWindowOf(w) : std::nullopt) {
    if (!keyTap_) keyTap_ = std::make_unique<TXKeyTap>(x->display);
    if (keyTap_->display() == x->display) keyTap_->QueryKeymap();
  }
  // A window manager frames the window when it is mapped; once its frame is known, the client is
  // sized so that the frame has the description's outer size. The size change reaches the form as
  // an ordinary resize event.
  const auto it = outer_.find(window);
  if (it == outer_.end() || !WindowManagerRunning(w)) return;
  const std::int64_t end = NowMs() + 1000;
  do {
    SDL_PumpEvents();
    if (FitToFrame(w, it->second)) return;
    SDL_Delay(5);
  } while (NowMs() < end);
}

void TSdlBackend::HideWindow(TWindowId window) {
  if (SDL_Window* w = Find(window)) SDL_HideWindow(w);
}

void TSdlBackend::DisposeWindow(TWindowId window) {
  outer_.erase(window);
  presenters_.erase(window);
  std::erase_if(xWindows_, [window](const auto& entry) { return entry.second == window; });
  if (SDL_Window* w = Find(window)) SDL_DestroyWindow(w);
}

bool TSdlBackend::WindowManagerRunning(SDL_Window* w) const {
  const std::optional<TXWindow> x = XWindowOf(w);
  if (!x) return false;
  Display* display = x->display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                        &format, &items, &after, &data);
  if (data) XFree(data);
  return status == Success && items > 0;
}

void TSdlBackend::SetCaption(TWindowId window, const std::string& caption) {
  if (SDL_Window* w = Find(window)) SDL_SetWindowTitle(w, caption.c_str());
}

void TSdlBackend::SetStayOnTop(TWindowId window, bool onTop) {
  if (SDL_Window* w = Find(window)) SDL_SetWindowAlwaysOnTop(w, onTop ? SDL_TRUE : SDL_FALSE);
}

std::unique_ptr<TPaintSession> TSdlBackend::PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                                        std::span<const TRect> rects) {
  const auto presenter = presenters_.find(window);
  return presenter == presenters_.end() ? nullptr : presenter->second->Begin(width, height, rects);
}

std::unique_ptr<TPictureMemory> TSdlBackend::CreatePictureMemory(TWindowId window, std::int32_t width,
                                                                 std::int32_t height) {
  const auto presenter = presenters_.find(window);
  return presenter == presenters_.end() ? nullptr : presenter->second->CreatePictureMemory(width, height);
}

void TSdlBackend::FinishShowing() {
  for (auto& [id, presenter] : presenters_) presenter->WaitForServer();
}

bool TSdlBackend::Translate(const SDL_Event& in, TWindowEvent& out) {
  using Kind = TWindowEvent::Kind;
  out = TWindowEvent{};
  switch (in.type) {
    case SDL_QUIT:
      // The session's end, as SDL reports it: the application closes its main form.
      out.kind = Kind::Quit;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (in.button.which == SDL_TOUCH_MOUSEID) return false;
      switch (in.button.button) {
        case SDL_BUTTON_LEFT: out.button = TMouseButton::mbLeft; break;
        case SDL_BUTTON_RIGHT: out.button = TMouseButton::mbRight; break;
        case SDL_BUTTON_MIDDLE: out.button = TMouseButton::mbMiddle; break;
        default: return false;
      }
      out.kind = in.type == SDL_MOUSEBUTTONDOWN ? Kind::MouseDown : Kind::MouseUp;
      out.window = in.button.windowID;
      out.x = in.button.x;
      out.y = in.button.y;
      out.clicks = in.button.clicks;
      return true;
    }
    case SDL_WINDOWEVENT:
      out.window = in.window.windowID;
      switch (in.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.kind = Kind::Resized;
          out.x = in.window.data1;
          out.y = in.window.data2;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: out.kind = Kind::Exposed; return true;
        case SDL_WINDOWEVENT_CLOSE: out.kind = Kind::CloseRequested; return true;
        default: return false;
      }
    default: return false;
  }
}

bool TSdlBackend::TakeKey(TWindowEvent& out) {
  XEvent in;
  while (keyTap_ && keyTap_->Take(in)) {
    switch (in.type) {
      case KeymapNotify: keyboard_->SetKeymap(in.xkeymap.key_vector); continue;
      case KeyRelease: keyboard_->Release(in.xkey.keycode, in.xkey.time); continue;
      case KeyPress: break;
      default: continue;
    }
    const auto window = xWindows_.find(in.xkey.window);
    // A key held since before the focus came, or repeating, is no press.
    if (!keyboard_->Press(in.xkey.keycode, in.xkey.time) || window == xWindows_.end()) continue;
    out = TWindowEvent{};
    out.kind = TWindowEvent::Kind::KeyDown;
    out.window = window->second;
    // The key's symbols in the core map: both levels of the first two groups.
    unsigned long keysyms[4];
    for (int i = 0; i < 4; ++i) keysyms[i] = XLookupKeysym(&in.xkey, i);
    out.key = VirtualKeyOfKeysyms(keysyms);
    out.shift = ShiftStateOfX(in.xkey.state, out.key);
    return true;
  }
  return false;
}

bool TSdlBackend::TakeQuit(TWindowEvent& out) {
  if (!quitSignals_.Take()) return false;
  out = TWindowEvent{};
  out.kind = TWindowEvent::Kind::Quit;
  return true;
}

bool TSdlBackend::PollEvent(TWindowEvent& event) {
  if (waited_) {
    event = *waited_;
    waited_.reset();
    return true;
  }
  if (std::exchange(idleAfterWait_, false)) return false;
  if (TakeQuit(event)) return true;
  SDL_Event e;
  for (;;) {
    if (TakeKey(event)) return true;
    // Polling reads the connection, which may bring keys (TakeKey) as well as SDL's events.
    if (!SDL_PollEvent(&e)) return TakeKey(event);
    if (Translate(e, event)) return true;
  }
}

bool TSdlBackend::Wait(std::int64_t deadlineMs) {
  if (waited_) return true;
  TWindowEvent event;
  if (WaitEvent(deadlineMs, event)) {
    waited_ = event;
    return true;
  }
  idleAfterWait_ = true;
  return false;
}

bool TSdlBackend::WaitEvent(std::int64_t deadlineMs, TWindowEvent& event) {
  // SDL_WaitEventTimeout reads the X connection several times for each wait, and system calls are
  // most of what an idle tick costs. This sleeps on the connection itself and pumps SDL's events
  // only when there can be some: the connection has input, or Xlib or SDL hold events already. A
  // quit signal wakes the sleep through its own pipe.
  Display* display = XDisplay();
  SDL_Event e;
  bool pump = false;
  for (;;) {
    if (TakeQuit(event) || TakeKey(event)) return true;
    if (pump || !display || XEventsQueued(display, QueuedAlready) > 0 ||
        SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      SDL_PumpEvents();
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (Translate(e, event)) return true;
      }
      if (TakeKey(event)) return true;
    }
    const std::int64_t left = deadlineMs == kForever ? -1 : deadlineMs - NowMs();
    if (deadlineMs != kForever && left <= 0) return false;
    const int timeout = left < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
    if (!display) {
      // No connection to sleep on: short naps, so that a quit signal is seen soon.
      const int nap = timeout < 0 ? 100 : std::min(timeout, 100);
      if (SDL_WaitEventTimeout(&e, nap) && Translate(e, event)) return true;
      continue;
    }
    // Whatever Xlib holds goes out before the sleep, whoever asked for it: every request moves the
    // connection's request number, so a request made since the last flush is never left behind.
    // XFlush also reads the connection (two reads a tick that find nothing, when nothing was
    // asked), so it runs only then; what its read brings is handled before sleeping.
    if (NextRequest(display) != flushedUpTo_) {
      XFlush(display);
      flushedUpTo_ = NextRequest(display);
      if (XEventsQueued(display, QueuedAlready) > 0) {
        pump = true;
        continue;
      }
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {quitSignals_.Fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready == 0 && NowMs() >= deadlineMs) return false;  // the time came and nothing else did
    if (fds[1].revents != 0) {
      if (TakeQuit(event)) return true;
      quitSignals_.Drain();
    }
    pump = ready < 0 || fds[0].revents != 0;
  }
}

Display* TSdlBackend::XDisplay() {
  if (xDisplay_) return xDisplay_;
  for (const auto& [id, settings] : outer_) {
    if (const std::optional<TXWindow> x = XWindowOf(Find(id))) return xDisplay_ = x->display;
  }
  return nullptr;
}

std::int64_t TSdlBackend::NowMs() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

void TSdlBackend::ShowErrorBox(const std::string& title, const std::string& message) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

}  // namespace zarn
