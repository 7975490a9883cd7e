// The standard error message box on X, drawn with core requests on the backend's connection: the
// application's title as its caption, the message, and an OK button. It is modal: it returns when
// the user has dismissed it (Enter, Escape, a click on OK, or the window manager's close), and
// while it is open the other windows get no input. Its loop runs the program's step as a desktop's
// modal loop does: the other windows' events reach the program, their pictures are repainted, and
// the timers tick behind the box.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace zarn {

class TQuitSignals;

// What the box needs of the backend whose windows it belongs to.
class TXErrorBoxHost {
 public:
  // Where the program's windows are made: the connection, the screen, their visual, depth and
  // colour map.
  struct TPlace {
    xcb_connection_t* c;
    const xcb_screen_t* screen;
    xcb_visualtype_t visual;
    std::uint8_t depth;
    xcb_colormap_t colormap;
  };
  virtual TPlace Place() const = 0;
  // Sets what the window manager reads of a dialog of the program's: caption and position, a fixed
  // size, and the program's window it belongs to.
  virtual void DescribeDialog(xcb_window_t window, const TWindowSettings& settings) = 0;
  // Gives a window the focus where no window manager runs to give it; 0: the program's first window.
  virtual void FocusWithoutWindowManager(xcb_window_t window) = 0;
  // A key event of the box's window: the key's symbols when it is a fresh press, none otherwise.
  virtual std::vector<std::uint32_t> FreshPress(const xcb_key_press_event_t& event) = 0;
  // Whether a client message asks to close the window it is for; a ping is answered here.
  virtual bool AsksToClose(const xcb_client_message_event_t& message) = 0;
  // Reads what the connection has (`read`: from the socket too), as the backend's loop does: the
  // box's events go to the box (TXErrorBox::Take), input for the other windows is dropped. Throws
  // when the connection is lost.
  virtual void ReadEvents(bool read) = 0;
  // Whether events wait for the program's step.
  virtual bool EventsWaiting() const = 0;
  virtual std::int64_t NowMs() = 0;
  virtual TQuitSignals& QuitSignals() = 0;

 protected:
  ~TXErrorBoxHost() = default;
};

class TXErrorBox {
 public:
  TXErrorBox(TXErrorBoxHost& host, const std::string& title, const std::string& message);
  ~TXErrorBox();
  TXErrorBox(const TXErrorBox&) = delete;
  TXErrorBox& operator=(const TXErrorBox&) = delete;

  // Shows the box and returns once it is dismissed, running `step` (if any) meanwhile whenever it
  // asks to run or events wait for it. Returns at once when a quit signal comes, or when the step
  // ends the program.
  void Run(const TBackend::TLoopStep* step);
  // Takes an event of the box's window; false for others.
  bool Take(const xcb_generic_event_t* event);

  // The message as lines of at most `columns` characters, broken at spaces where it can be.
  static std::vector<std::string> Lines(const std::string& message, std::size_t columns);

 private:
  // Handles an event of the box; true once the box is dismissed.
  bool Handle(const xcb_generic_event_t* event);
  void Draw();
  bool OnButton(std::int32_t x, std::int32_t y) const;

  TXErrorBoxHost& host_;
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_font_t font_ = 0;
  std::vector<std::string> lines_;  // in Latin-1, the core font's encoding
  std::int32_t charWidth_ = 6, ascent_ = 10, lineHeight_ = 13;
  std::int32_t width_ = 0, height_ = 0;
  xcb_rectangle_t button_{};
  std::uint32_t face_ = 0, text_ = 0, shade_ = 0;
  bool pressedOnButton_ = false;
  bool dismissed_ = false;
};

}  // namespace zarn
