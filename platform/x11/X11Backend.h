// The real window system on Linux: the X server, spoken to through xcb on one connection for the
// windows, their events and their pictures (TXPresenter), with the keys read through xkbcommon
// (TXKeymap) as the server sends them, and which presses count (TXKeyPresses).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/PressCounter.h"
#include "platform/x11/QuitSignals.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorBox.h"
#include "platform/x11/XKeyPresses.h"
#include "platform/x11/XKeymap.h"
#include "platform/x11/XPresenter.h"

namespace zarn {

// Raised at start-up when there is no graphical display to open a window on; the message names the
// display (or says that none is named).
class ENoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TXErrorBox;

class TX11Backend : public TBackend, private TXErrorBoxHost {
 public:
  // Connects to the display that DISPLAY names (its screen too: ":0.1").
  TX11Backend();
  ~TX11Backend() override;
  TX11Backend(const TX11Backend&) = delete;
  TX11Backend& operator=(const TX11Backend&) = delete;

  // The windows' icon, as _NET_WM_ICON holds it: for each size, width, height and the ARGB pixels
  // row by row. Given before the windows are made.
  void SetIcon(std::vector<std::uint32_t> icon) { icon_ = std::move(icon); }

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
  // The box's loop runs the step (TXErrorBox).
  void ShowErrorBox(const std::string& title, const std::string& message) override;

 private:
  struct TWindow {
    TWindowSettings settings;
    std::unique_ptr<TXPresenter> presenter;
    bool revealed = false;  // mapped by the program (the window manager may not have shown it yet)
    bool fitted = false;    // sized to the window manager's frame
    bool focusGiven = false;
    bool placed = false;  // the window manager has placed and sized it after its first mapping
    // What can be seen of it: nothing is sent while it is unmapped or iconic (minimised).
    bool mapped = false;
    bool iconic = false;
    unsigned changes = 0;  // events about its place, size, frame or state, counted
    std::int32_t width = 0, height = 0;
    TPressCounter clicks;
  };
  // The atoms the backend names, in the order of kAtomNames.
  enum TAtom : std::uint8_t {
    kWmProtocols,
    kWmDeleteWindow,
    kWmClientMachine,
    kUtf8String,
    kNetWmName,
    kNetWmIconName,
    kNetWmIcon,
    kNetWmPid,
    kNetWmPing,
    kNetWmState,
    kNetWmStateAbove,
    kNetWmWindowType,
    kNetWmWindowTypeNormal,
    kNetWmWindowTypeDialog,
    kNetFrameExtents,
    kNetRequestFrameExtents,
    kNetSupportingWmCheck,
    kNetSupported,
    kWmState,
    kAtoms
  };

  xcb_connection_t* c() const { return connection_->get(); }
  TWindow* Find(TWindowId window);
  void InternAtoms();
  // Picks the visual the windows are made with.
  void ChooseVisual();
  bool WindowManagerRunning() const { return manager_.check != 0; }
  // Reads again which window manager runs and what it offers: at the start, and when the root's
  // properties or the manager's check window say that it changed.
  void LookAtWindowManager();
  // The first value of a window's property of 32-bit values; 0 when the window or the property is
  // not there.
  std::uint32_t PropertyValue(xcb_window_t window, TAtom property);
  // Whether the running window manager lists `atom` in _NET_SUPPORTED.
  bool Supported(TAtom atom);
  // Sends an event to the window manager through the root window, as the ICCCM and the EWMH ask.
  void SendToRoot(const void* event);
  // A client message of `type` about `window` to the window manager, with up to five values.
  void AskWindowManager(xcb_window_t window, xcb_atom_t type, std::initializer_list<std::uint32_t> values = {});
  // Answers the window manager's ping of one of the program's windows: alive.
  void AnswerPing(const xcb_client_message_event_t& ping);
  // The properties a window manager reads, set on a new window.
  void SetProperties(xcb_window_t window, const TWindowSettings& settings, bool dialog);
  void SetText(xcb_window_t window, const std::string& caption);
  // WM_NORMAL_HINTS: the position and client size the program asks for; a `fixed` size is also the
  // largest.
  void SetSizeHints(xcb_window_t window, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    bool fixed = false);
  // The frame's extents once the window manager has told them; false before.
  bool FrameExtents(xcb_window_t window, std::int32_t extents[4]);
  // Sizes the client so that the frame has the window's outer size; false while the frame is not
  // known.
  bool FitToFrame(xcb_window_t id, TWindow& window);
  // Returns once the window manager has placed, framed and sized a newly mapped window (or none
  // runs and the server has mapped it): the picture is made at the size the window then has.
  void AwaitPlacement(xcb_window_t id);
  // Whether a window's pictures can be seen; when that changes to yes, it is repainted whole.
  void SetVisibility(xcb_window_t id, TWindow& window, bool mapped, bool iconic);
  // Reads what the connection has (`read`: from the socket too), turning each event into what
  // PollEvent delivers. Throws when the connection is lost.
  void Read(bool read);
  void Handle(const xcb_generic_event_t* event);
  void HandleClientMessage(const xcb_client_message_event_t& message);
  // Gives a window the keyboard focus: the window manager's task, done here when none runs.
  void GiveFocus(xcb_window_t window);
  [[noreturn]] void ThrowError(const xcb_generic_error_t& error);
  // Queues an event for PollEvent; while the error box is open, input for the other windows is
  // dropped.
  void Push(const TWindowEvent& event);

  // What the error box needs (TXErrorBoxHost).
  TPlace Place() const override;
  void DescribeDialog(xcb_window_t window, const TWindowSettings& settings) override;
  void FocusWithoutWindowManager(xcb_window_t window) override;
  std::vector<std::uint32_t> FreshPress(const xcb_key_press_event_t& event) override;
  bool AsksToClose(const xcb_client_message_event_t& message) override;
  void ReadEvents(bool read) override { Read(read); }
  bool EventsWaiting() const override { return !ready_.empty(); }
  TQuitSignals& QuitSignals() override { return quitSignals_; }

  // First in, last out: the signals are ours before the connection is made and until it ends.
  TQuitSignals quitSignals_;
  std::string displayName_;
  TXConnectionPtr connection_;
  xcb_screen_t* screen_ = nullptr;
  xcb_visualtype_t visual_{};
  std::uint8_t depth_ = 0;
  xcb_colormap_t colormap_ = 0;
  xcb_atom_t atoms_[kAtoms] = {};
  std::unique_ptr<TXKeymap> keymap_;
  TXKeyPresses presses_;
  std::vector<std::uint32_t> icon_;
  std::map<TWindowId, TWindow> windows_;
  std::deque<TWindowEvent> ready_;
  TXErrorBox* box_ = nullptr;  // while it is open
  // The window manager as it runs now. EWMH: its check window's own _NET_SUPPORTING_WM_CHECK names
  // itself; the root's alone stays behind when a manager ends.
  struct TManager {
    xcb_window_t check = 0;            // 0: none runs
    bool answersFrameRequest = false;  // tells the frame's extents before a window is mapped
  };
  TManager manager_;
  bool looked_ = false;  // the last wait ended with nothing on the connection
};

}  // namespace zarn
