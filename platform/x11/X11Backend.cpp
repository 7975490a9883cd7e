#include "platform/x11/X11Backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/render.h>
#include <xcb/shm.h>

#include "platform/x11/XConnectionWait.h"
#include "platform/x11/XErrorBox.h"

namespace zarn {
namespace {

constexpr const char* kAtomNames[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_CLIENT_MACHINE",
    "UTF8_STRING",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_ICON",
    "_NET_WM_PID",
    "_NET_WM_PING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_FRAME_EXTENTS",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",
    "WM_STATE",
};

// The X protocol's own error names, by code.
constexpr const char* kErrorNames[] = {
    "Success",   "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
    "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
    "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation",
};

// How many more descriptors the process could open, counted up to `enough`.
int FreeDescriptors(int enough) {
  std::vector<int> opened;
  for (int fd; static_cast<int>(opened.size()) < enough && (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
    opened.push_back(fd);
  }
  for (const int fd : opened) close(fd);
  return static_cast<int>(opened.size());
}

// Why the connection could not be made: too few descriptors left for it, or the display itself.
[[noreturn]] void ThrowCannotConnect(const std::string& display, int error) {
  rlimit limit{};
  if (error == XCB_CONN_ERROR && FreeDescriptors(1) < 1 && getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    throw std::runtime_error("too few file descriptors are left to connect to the X display \"" + display +
                             "\" (at most " + std::to_string(limit.rlim_cur) + " may be open: ulimit -n)");
  }
  if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
    throw ENoDisplay("cannot use the X display \"" + display + "\": it has no such screen");
  }
  throw ENoDisplay("cannot open the X display \"" + display + "\"");
}

const xcb_visualtype_t* FindVisual(const xcb_screen_t* screen, std::uint8_t wantedClass, int depth,
                                   std::uint8_t& depthOut) {
  const xcb_visualtype_t* best = nullptr;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    // Any depth (0) takes the deepest one up to 30 bits: 32 bits carry an alpha channel.
    if (depth ? d.data->depth != depth : (d.data->depth > 30 || (best && d.data->depth <= depthOut))) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->_class == wantedClass) {
        best = v.data;
        depthOut = d.data->depth;
        break;
      }
    }
  }
  return best;
}

// X has no windows of no pixels.
std::int32_t AtLeastOne(std::int32_t n) { return std::max(n, 1); }

}  // namespace

TX11Backend::TX11Backend() {
  const char* displayEnv = std::getenv("DISPLAY");
  displayName_ = displayEnv ? displayEnv : "";
  if (displayName_.empty()) throw ENoDisplay("DISPLAY is not set");
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(displayName_.c_str(), &screenNumber);
  connection_ = std::make_shared<TXConnection>(c);
  if (const int error = xcb_connection_has_error(c)) ThrowCannotConnect(displayName_, error);
  // Asked now, answered with the atoms: the presenters look at them.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_render_id);
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) ThrowCannotConnect(displayName_, XCB_CONN_CLOSED_INVALID_SCREEN);
  screen_ = screens.data;
  InternAtoms();
  // Told when a window manager starts or ends (it sets or changes the root's properties).
  const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, screen_->root, XCB_CW_EVENT_MASK, &rootEvents);
  LookAtWindowManager();
  ChooseVisual();
  keymap_ = std::make_unique<TXKeymap>(c);
}

TX11Backend::~TX11Backend() {
  for (auto& [id, window] : windows_) {
    window.presenter.reset();
    xcb_destroy_window(c(), id);
  }
  xcb_flush(c());
}

void TX11Backend::InternAtoms() {
  xcb_intern_atom_cookie_t cookies[kAtoms];
  for (int i = 0; i < kAtoms; ++i) {
    cookies[i] = xcb_intern_atom(c(), 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  }
  for (int i = 0; i < kAtoms; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c(), cookies[i], nullptr);
    atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
  }
  if (xcb_connection_has_error(c()))
    throw std::runtime_error("lost the connection to the X server \"" + displayName_ + "\"");
}

void TX11Backend::ChooseVisual() {
  // The screen's own visual where it is true colour; else a true-colour one of its depth, a
  // direct-colour one, or the deepest true-colour one (a screen of 8-bit palettes may have those).
  std::uint8_t depth = screen_->root_depth;
  const xcb_visualtype_t* visual = nullptr;
  for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem && !visual; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == screen_->root_visual && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        visual = v.data;
        depth = d.data->depth;
      }
    }
  }
  if (!visual) visual = FindVisual(screen_, XCB_VISUAL_CLASS_TRUE_COLOR, screen_->root_depth, depth);
  if (!visual) visual = FindVisual(screen_, XCB_VISUAL_CLASS_DIRECT_COLOR, screen_->root_depth, depth);
  if (!visual) visual = FindVisual(screen_, XCB_VISUAL_CLASS_TRUE_COLOR, 0, depth);
  if (!visual) throw std::runtime_error("cannot show pictures on a colour-mapped screen");
  visual_ = *visual;
  depth_ = depth;
  if (visual->visual_id == screen_->root_visual) {
    colormap_ = screen_->default_colormap;
  } else {
    colormap_ = xcb_generate_id(c());
    xcb_create_colormap(c(), XCB_COLORMAP_ALLOC_NONE, colormap_, screen_->root, visual->visual_id);
  }
}

TX11Backend::TWindow* TX11Backend::Find(TWindowId window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

std::uint32_t TX11Backend::PropertyValue(xcb_window_t window, TAtom property) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c(), 0, window, atoms_[property], XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
  xcb_generic_error_t* error = nullptr;  // BadWindow when the window is gone
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c(), cookie, &error);
  std::uint32_t value = 0;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    std::memcpy(&value, xcb_get_property_value(reply), 4);
  }
  std::free(reply);
  std::free(error);
  return value;
}

bool TX11Backend::Supported(TAtom atom) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c(), 0, screen_->root, atoms_[kNetSupported], XCB_ATOM_ATOM, 0, 1u << 16);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c(), cookie, nullptr);
  bool listed = false;
  if (reply && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    listed = std::find(atoms, atoms + count, atoms_[atom]) != atoms + count;
  }
  std::free(reply);
  return listed;
}

void TX11Backend::LookAtWindowManager() {
  manager_ = {};
  if (const xcb_window_t check = PropertyValue(screen_->root, kNetSupportingWmCheck)) {
    // Told when the check window goes (its manager ends), asked before its property is read so
    // that nothing can go unnoticed in between; refused (BadWindow) when it has gone already.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_discard_reply(c(), xcb_change_window_attributes_checked(c(), check, XCB_CW_EVENT_MASK, &events).sequence);
    if (PropertyValue(check, kNetSupportingWmCheck) == check) {
      manager_.check = check;
      manager_.answersFrameRequest = Supported(kNetRequestFrameExtents);
      return;
    }
  }
  // No one is left to restore a window that a manager minimised: the server maps it again as the
  // manager ends, and its WM_STATE says nothing any more.
  for (auto& [id, window] : windows_) SetVisibility(id, window, window.mapped, false);
}

void TX11Backend::SendToRoot(const void* event) {
  xcb_send_event(c(), 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 static_cast<const char*>(event));
}

void TX11Backend::AskWindowManager(xcb_window_t window, xcb_atom_t type, std::initializer_list<std::uint32_t> values) {
  xcb_client_message_event_t ask{};
  ask.response_type = XCB_CLIENT_MESSAGE;
  ask.format = 32;
  ask.window = window;
  ask.type = type;
  std::copy_n(values.begin(), std::min<std::size_t>(values.size(), 5), ask.data.data32);
  SendToRoot(&ask);
}

void TX11Backend::AnswerPing(const xcb_client_message_event_t& ping) {
  // The ping goes back to the root window, as the EWMH asks.
  xcb_client_message_event_t pong = ping;
  pong.response_type = XCB_CLIENT_MESSAGE;
  pong.window = screen_->root;
  SendToRoot(&pong);
}

void TX11Backend::SetText(xcb_window_t window, const std::string& caption) {
  const auto length = static_cast<std::uint32_t>(caption.size());
  for (const xcb_atom_t name :
       {atoms_[kNetWmName], atoms_[kNetWmIconName], xcb_atom_t{XCB_ATOM_WM_NAME}, xcb_atom_t{XCB_ATOM_WM_ICON_NAME}}) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, name, atoms_[kUtf8String], 8, length, caption.data());
  }
}

void TX11Backend::SetSizeHints(xcb_window_t window, std::int32_t left, std::int32_t top, std::int32_t width,
                               std::int32_t height, bool fixed) {
  // Where the window goes and its size, as the program asked (USPosition, USSize, PPosition, PSize);
  // the gravity NorthWest puts the frame's outer corner at the position.
  enum : std::uint32_t {
    kUSPosition = 1,
    kUSSize = 2,
    kPPosition = 4,
    kPSize = 8,
    kPMinSize = 16,
    kPMaxSize = 32,
    kPWinGravity = 512
  };
  std::uint32_t hints[18] = {};
  hints[0] =
      kUSPosition | kUSSize | kPPosition | kPSize | kPMinSize | kPWinGravity | (fixed ? std::uint32_t{kPMaxSize} : 0u);
  hints[1] = static_cast<std::uint32_t>(left);
  hints[2] = static_cast<std::uint32_t>(top);
  hints[3] = static_cast<std::uint32_t>(width);
  hints[4] = static_cast<std::uint32_t>(height);
  // The least size, and the largest where the size is fixed.
  hints[5] = fixed ? hints[3] : 1;
  hints[6] = fixed ? hints[4] : 1;
  hints[7] = fixed ? hints[3] : 0;
  hints[8] = fixed ? hints[4] : 0;
  hints[17] = XCB_GRAVITY_NORTH_WEST;
  xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
}

void TX11Backend::SetProperties(xcb_window_t window, const TWindowSettings& s, bool dialog) {
  SetText(window, s.caption);
  // The instance and class names: the program's name, and the same capitalised (ICCCM's custom).
  const char* resource = std::getenv("RESOURCE_NAME");
  std::string instance = resource && *resource ? resource : program_invocation_short_name;
  std::string windowClass = instance;
  if (!windowClass.empty())
    windowClass[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(windowClass[0])));
  const std::string classes = instance + '\0' + windowClass + '\0';
  xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(classes.size()), classes.data());
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atoms_[kWmClientMachine], XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(host)), host);
  }
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atoms_[kNetWmPid], XCB_ATOM_CARDINAL, 32, 1, &pid);
  const xcb_atom_t protocols[] = {atoms_[kWmDeleteWindow], atoms_[kNetWmPing]};
  xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atoms_[kWmProtocols], XCB_ATOM_ATOM, 32, 2, protocols);
  SetSizeHints(window, s.left, s.top, AtLeastOne(s.designClientWidth), AtLeastOne(s.designClientHeight));
  // Keys come by the focus the window manager gives (input), and the window opens normal.
  enum : std::uint32_t { kInputHint = 1, kStateHint = 2, kNormalState = 1 };
  const std::uint32_t wmHints[9] = {kInputHint | kStateHint, 1, kNormalState, 0, 0, 0, 0, 0, 0};
  xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
  const xcb_atom_t type = atoms_[dialog ? kNetWmWindowTypeDialog : kNetWmWindowTypeNormal];
  xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atoms_[kNetWmWindowType], XCB_ATOM_ATOM, 32, 1, &type);
  if (s.stayOnTop) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atoms_[kNetWmState], XCB_ATOM_ATOM, 32, 1,
                        &atoms_[kNetWmStateAbove]);
  }
  if (!icon_.empty()) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atoms_[kNetWmIcon], XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(icon_.size()), icon_.data());
  }
}

TWindowId TX11Backend::OpenWindow(const TWindowSettings& s, std::int32_t& clientWidth, std::int32_t& clientHeight) {
  const xcb_window_t id = xcb_generate_id(c());
  constexpr std::uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                    XCB_EVENT_MASK_KEYMAP_STATE | XCB_EVENT_MASK_PROPERTY_CHANGE;
  // No background: what the window shows is all painted, so the server paints nothing first.
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, kEvents, colormap_};
  TWindow window;
  window.settings = s;
  window.width = AtLeastOne(s.designClientWidth);
  window.height = AtLeastOne(s.designClientHeight);
  xcb_create_window(c(), depth_, id, screen_->root, static_cast<std::int16_t>(s.left), static_cast<std::int16_t>(s.top),
                    static_cast<std::uint16_t>(window.width), static_cast<std::uint16_t>(window.height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_.visual_id,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                    values);
  SetProperties(id, s, false);
  try {
    window.presenter = std::make_unique<TXPresenter>(connection_, id, visual_, depth_, colormap_);
  } catch (...) {
    xcb_destroy_window(c(), id);
    throw;
  }
  TWindow& added = windows_[id] = std::move(window);
  if (manager_.answersFrameRequest) {
    // The frame's extents before the window is shown, where the window manager tells them (as the
    // EWMH lets it): the window then opens at its size. Otherwise it is sized once framed.
    AskWindowManager(id, atoms_[kNetRequestFrameExtents]);
    xcb_flush(c());
    const std::int64_t end = NowMs() + 200;
    while (!FitToFrame(id, added) && NowMs() < end) {
      pollfd fd{xcb_get_file_descriptor(c()), POLLIN, 0};
      poll(&fd, 1, 10);
      Read(true);
    }
  }
  clientWidth = added.width;
  clientHeight = added.height;
  return id;
}

bool TX11Backend::FrameExtents(xcb_window_t window, std::int32_t extents[4]) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c(), 0, window, atoms_[kNetFrameExtents], XCB_ATOM_CARDINAL, 0, 4);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c(), cookie, nullptr);
  const bool known = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16;
  if (known) std::memcpy(extents, xcb_get_property_value(reply), 16);
  std::free(reply);
  return known;
}

bool TX11Backend::FitToFrame(xcb_window_t id, TWindow& window) {
  if (window.fitted) return true;
  std::int32_t e[4];  // left, right, top, bottom
  if (!FrameExtents(id, e) || (!e[0] && !e[1] && !e[2] && !e[3])) return false;
  window.fitted = true;
  const std::uint32_t size[] = {static_cast<std::uint32_t>(AtLeastOne(window.settings.width - e[0] - e[1])),
                                static_cast<std::uint32_t>(AtLeastOne(window.settings.height - e[2] - e[3]))};
  if (static_cast<std::int32_t>(size[0]) == window.width && static_cast<std::int32_t>(size[1]) == window.height)
    return true;
  xcb_configure_window(c(), id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  if (!window.revealed) {
    // Not shown yet: the size is the window's from now on, with nothing to tell the form.
    window.width = static_cast<std::int32_t>(size[0]);
    window.height = static_cast<std::int32_t>(size[1]);
    SetSizeHints(id, window.settings.left, window.settings.top, window.width, window.height);
  }
  return true;
}

void TX11Backend::RevealWindow(TWindowId id) {
  TWindow* window = Find(id);
  if (!window) return;
  window->revealed = true;
  xcb_map_window(c(), id);
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c(), id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  // Keys already down now (the shortcut that started the program) are no fresh presses; the
  // events read before the answer are handled first.
  const xcb_query_keymap_cookie_t cookie = xcb_query_keymap(c());
  xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c(), cookie, nullptr);
  Read(false);
  if (keymap) presses_.SetKeymap(reinterpret_cast<const char*>(keymap->keys));
  std::free(keymap);
  if (!window->placed) AwaitPlacement(id);
  xcb_flush(c());
}

void TX11Backend::AwaitPlacement(xcb_window_t id) {
  // A window manager reparents, frames, sizes and maps the window (one that does not tell the
  // frame's extents before is fitted to the frame then, and a tiling one may size it again just
  // after): placed is when the window is mapped and nothing about it has come for a while.
  constexpr std::int64_t kQuietMs = 150, kLongestMs = 1500;
  const std::int64_t start = NowMs();
  std::int64_t quietSince = start;
  unsigned seen = 0;
  for (TWindow* window; (window = Find(id)) && !quitSignals_.Pending();) {
    const std::int64_t now = NowMs();
    if (window->changes != seen) {
      seen = window->changes;
      quietSince = now;
    }
    if ((window->mapped && (!WindowManagerRunning() || now - quietSince >= kQuietMs)) || now - start >= kLongestMs) {
      window->placed = true;
      return;
    }
    const std::int64_t until = std::min(window->mapped ? quietSince + kQuietMs : kForever, start + kLongestMs);
    WaitOnConnection(c(), quitSignals_.Fd(), until, [&](bool read) {
      Read(read);
      return window->changes != seen;
    });
  }
}

void TX11Backend::HideWindow(TWindowId id) {
  TWindow* window = Find(id);
  if (!window || !window->revealed) return;
  window->revealed = false;
  xcb_unmap_window(c(), id);
  // ICCCM's withdrawal: the window manager learns of it also when the window was never mapped.
  xcb_unmap_notify_event_t unmap{};
  unmap.response_type = XCB_UNMAP_NOTIFY;
  unmap.event = screen_->root;
  unmap.window = id;
  SendToRoot(&unmap);
  xcb_flush(c());
}

void TX11Backend::DisposeWindow(TWindowId id) {
  const auto it = windows_.find(id);
  if (it == windows_.end()) return;
  // The presenter's server resources go while the window they draw on is still there.
  it->second.presenter.reset();
  windows_.erase(it);
  xcb_destroy_window(c(), id);
  xcb_flush(c());
}

void TX11Backend::SetCaption(TWindowId id, const std::string& caption) {
  if (TWindow* window = Find(id)) {
    window->settings.caption = caption;
    SetText(id, caption);
  }
}

void TX11Backend::SetStayOnTop(TWindowId id, bool onTop) {
  TWindow* window = Find(id);
  if (!window) return;
  window->settings.stayOnTop = onTop;
  if (window->revealed && WindowManagerRunning()) {
    // Once the window manager has the window, the state is its to change: it is asked (add or
    // remove, the state, none, asked by an application).
    AskWindowManager(id, atoms_[kNetWmState], {onTop ? 1u : 0u, atoms_[kNetWmStateAbove], 0, 1});
  } else if (onTop) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, id, atoms_[kNetWmState], XCB_ATOM_ATOM, 32, 1,
                        &atoms_[kNetWmStateAbove]);
  } else {
    xcb_delete_property(c(), id, atoms_[kNetWmState]);
  }
  if (window->revealed && onTop) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c(), id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  xcb_flush(c());
}

std::unique_ptr<TPaintSession> TX11Backend::PaintWindow(TWindowId id, std::int32_t width, std::int32_t height,
                                                        std::span<const TRect> rects) {
  TWindow* window = Find(id);
  // Nothing is sent while no one can see it; it is painted whole when it can be seen again.
  if (!window || !window->presenter || !window->mapped || window->iconic) return nullptr;
  return window->presenter->Begin(width, height, rects);
}

std::unique_ptr<TPictureMemory> TX11Backend::CreatePictureMemory(TWindowId id, std::int32_t width,
                                                                 std::int32_t height) {
  TWindow* window = Find(id);
  return window && window->presenter ? window->presenter->CreatePictureMemory(width, height) : nullptr;
}

void TX11Backend::FinishShowing() {
  for (auto& [id, window] : windows_) {
    if (window.presenter) window.presenter->WaitForServer();
  }
}

void TX11Backend::Read(bool read) {
  // One read of the socket at most: what it brings, then what xcb holds already.
  xcb_generic_event_t* event = read ? xcb_poll_for_event(c()) : xcb_poll_for_queued_event(c());
  for (; event; event = xcb_poll_for_queued_event(c())) {
    try {
      Handle(event);
    } catch (...) {
      std::free(event);
      throw;
    }
    std::free(event);
  }
  if (xcb_connection_has_error(c())) {
    throw std::runtime_error("lost the connection to the X server \"" + displayName_ + "\"");
  }
}

void TX11Backend::ThrowError(const xcb_generic_error_t& error) {
  if (error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE) {
    throw std::runtime_error("the window was destroyed by another program");
  }
  const std::string name = error.error_code < std::size(kErrorNames) ? kErrorNames[error.error_code]
                                                                     : "error " + std::to_string(error.error_code);
  throw std::runtime_error("the X server refused a request (" + name + ", request " + std::to_string(error.major_code) +
                           "." + std::to_string(error.minor_code) + ")");
}

void TX11Backend::Handle(const xcb_generic_event_t* event) {
  // Every event tells how far the server has got with the requests.
  for (auto& [id, window] : windows_) {
    if (window.presenter) window.presenter->Seen(event->full_sequence);
  }
  if (keymap_->Handle(event)) return;
  if (box_ && box_->Take(event)) return;
  using Kind = TWindowEvent::Kind;
  TWindowEvent out;
  switch (event->response_type & 0x7f) {
    case 0: ThrowError(*reinterpret_cast<const xcb_generic_error_t*>(event));
    case XCB_KEY_PRESS: {
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
      // A key held since before the focus came, or repeating, is no press.
      if (!presses_.Press(key->detail, key->time) || !Find(key->event)) return;
      out.kind = Kind::KeyDown;
      out.window = key->event;
      out.key = VirtualKeyOfKeysyms(keymap_->Symbols(key->detail));
      out.shift = ShiftStateOfX(key->state, out.key);
      break;
    }
    case XCB_KEY_RELEASE: {
      const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
      presses_.Release(key->detail, key->time);
      return;
    }
    case XCB_KEYMAP_NOTIFY: {
      // Keycodes 8-255; the first byte, of keycodes 0-7 (no keys), is not sent.
      const auto* keymap = reinterpret_cast<const xcb_keymap_notify_event_t*>(event);
      char keys[32] = {};
      std::memcpy(keys + 1, keymap->keys, sizeof keymap->keys);
      presses_.SetKeymap(keys);
      return;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
      TWindow* window = Find(button->event);
      if (!window) return;
      switch (button->detail) {
        case 1: out.button = TMouseButton::mbLeft; break;
        case 2: out.button = TMouseButton::mbMiddle; break;
        case 3: out.button = TMouseButton::mbRight; break;
        default: return;  // wheels and side buttons
      }
      out.window = button->event;
      out.x = button->event_x;
      out.y = button->event_y;
      if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
        // Without a window manager a click is how a window gets the keys back.
        if (!WindowManagerRunning()) GiveFocus(button->event);
        out.kind = Kind::MouseDown;
        out.clicks = window->clicks.Press(out.button, out.x, out.y, static_cast<double>(button->time));
      } else {
        out.kind = Kind::MouseUp;
      }
      break;
    }
    case XCB_EXPOSE: {
      const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
      if (expose->count != 0 || !Find(expose->window)) return;  // the last of a series tells
      out.kind = Kind::Exposed;
      out.window = expose->window;
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      TWindow* window = Find(configure->window);
      if (!window || configure->event != configure->window) return;
      ++window->changes;
      if (configure->width == window->width && configure->height == window->height) return;
      window->width = configure->width;
      window->height = configure->height;
      out.kind = Kind::Resized;
      out.window = configure->window;
      out.x = window->width;
      out.y = window->height;
      break;
    }
    case XCB_MAP_NOTIFY: {
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      TWindow* window = Find(map->window);
      if (!window || map->event != map->window) return;
      ++window->changes;
      SetVisibility(map->window, *window, true, window->iconic);
      // Without a window manager nobody else gives the focus: a window that appears takes it, once.
      if (!window->focusGiven && !WindowManagerRunning()) {
        window->focusGiven = true;
        GiveFocus(map->window);
      }
      return;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      TWindow* window = Find(unmap->window);
      if (!window || unmap->event != unmap->window) return;
      ++window->changes;
      SetVisibility(unmap->window, *window, false, window->iconic);
      return;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
      if (TWindow* window = Find(reparent->window)) ++window->changes;
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      if (Find(destroyed->window)) throw std::runtime_error("the window was destroyed by another program");
      if (destroyed->window == manager_.check) LookAtWindowManager();  // the window manager ended
      return;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (property->window == screen_->root) {
        if (property->atom == atoms_[kNetSupportingWmCheck] || property->atom == atoms_[kNetSupported])
          LookAtWindowManager();
        return;
      }
      TWindow* window = Find(property->window);
      if (!window) return;
      if (property->atom == atoms_[kNetFrameExtents]) {
        ++window->changes;
        FitToFrame(property->window, *window);
      } else if (property->atom == atoms_[kWmState]) {
        // ICCCM: the window manager's WM_STATE, whose first value is 3 while the window is iconic.
        ++window->changes;
        SetVisibility(property->window, *window, window->mapped, PropertyValue(property->window, kWmState) == 3);
      }
      return;
    }
    case XCB_CLIENT_MESSAGE: HandleClientMessage(*reinterpret_cast<const xcb_client_message_event_t*>(event)); return;
    default: return;
  }
  Push(out);
}

void TX11Backend::SetVisibility(xcb_window_t id, TWindow& window, bool mapped, bool iconic) {
  const bool wasShown = window.mapped && !window.iconic;
  window.mapped = mapped;
  window.iconic = iconic;
  if (wasShown || !mapped || iconic) return;
  // What the window shows now is unknown: nothing was sent while it was hidden.
  TWindowEvent exposed;
  exposed.kind = TWindowEvent::Kind::Exposed;
  exposed.window = id;
  Push(exposed);
}

void TX11Backend::GiveFocus(xcb_window_t window) {
  // Refused (BadMatch) if the window is no longer viewable by the time the server gets to it:
  // then it simply does not get the focus.
  xcb_discard_reply(c(),
                    xcb_set_input_focus_checked(c(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME).sequence);
}

void TX11Backend::HandleClientMessage(const xcb_client_message_event_t& message) {
  if (message.type != atoms_[kWmProtocols] || message.format != 32 || !Find(message.window)) return;
  const xcb_atom_t protocol = message.data.data32[0];
  if (protocol == atoms_[kWmDeleteWindow]) {
    TWindowEvent out;
    out.kind = TWindowEvent::Kind::CloseRequested;
    out.window = message.window;
    Push(out);
  } else if (protocol == atoms_[kNetWmPing]) {
    AnswerPing(message);
  }
}

bool TX11Backend::PollEvent(TWindowEvent& event) {
  if (quitSignals_.Take()) {
    event = TWindowEvent{};
    event.kind = TWindowEvent::Kind::Quit;
    return true;
  }
  // After a wait that found the connection quiet, only what xcb holds can be new.
  if (ready_.empty()) Read(!looked_);
  looked_ = false;
  if (ready_.empty()) return false;
  event = ready_.front();
  ready_.pop_front();
  return true;
}

bool TX11Backend::Wait(std::int64_t deadlineMs) {
  looked_ = false;
  for (;;) {
    if (quitSignals_.Pending()) return true;
    const TWoken woken = WaitOnConnection(c(), quitSignals_.Fd(), deadlineMs, [this](bool read) {
      Read(read);
      // A read of the socket took what it had: the polls that follow need not read.
      looked_ = read;
      return !ready_.empty();
    });
    if (woken == TWoken::Taken) return true;
    if (woken == TWoken::Deadline) {
      looked_ = true;
      return false;
    }
    // A quit signal: PollEvent takes it. (A byte whose request was taken already is drained.)
    if (quitSignals_.Pending()) return true;
    quitSignals_.Drain();
  }
}

std::int64_t TX11Backend::NowMs() { return MonotonicMs(); }

void TX11Backend::Push(const TWindowEvent& event) {
  using Kind = TWindowEvent::Kind;
  if (box_ && (event.kind == Kind::KeyDown || event.kind == Kind::MouseDown || event.kind == Kind::MouseUp)) return;
  ready_.push_back(event);
}

TXErrorBoxHost::TPlace TX11Backend::Place() const { return {c(), screen_, visual_, depth_, colormap_}; }

void TX11Backend::DescribeDialog(xcb_window_t window, const TWindowSettings& settings) {
  SetProperties(window, settings, true);
  // Not to be resized: the least and the largest size are its size.
  SetSizeHints(window, settings.left, settings.top, settings.width, settings.height, true);
  // It belongs to the program's first window.
  if (!windows_.empty()) {
    const xcb_window_t owner = windows_.begin()->first;
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
  }
}

void TX11Backend::FocusWithoutWindowManager(xcb_window_t window) {
  if (!window && !windows_.empty()) window = windows_.begin()->first;
  if (window && !WindowManagerRunning()) GiveFocus(window);
}

std::vector<std::uint32_t> TX11Backend::FreshPress(const xcb_key_press_event_t& key) {
  if ((key.response_type & 0x7f) == XCB_KEY_RELEASE) {
    presses_.Release(key.detail, key.time);
    return {};
  }
  if (!presses_.Press(key.detail, key.time)) return {};
  return keymap_->Symbols(key.detail);
}

bool TX11Backend::AsksToClose(const xcb_client_message_event_t& message) {
  if (message.type != atoms_[kWmProtocols] || message.format != 32) return false;
  if (message.data.data32[0] == atoms_[kWmDeleteWindow]) return true;
  if (message.data.data32[0] == atoms_[kNetWmPing]) AnswerPing(message);
  return false;
}

void TX11Backend::ShowErrorBox(const std::string& title, const std::string& message) {
  TXErrorBox box(*this, title, message);
  box_ = &box;
  struct TClosed {
    TXErrorBox*& box;
    ~TClosed() { box = nullptr; }
  } closed{box_};
  box.Run(LoopStep());
}

}  // namespace zarn
