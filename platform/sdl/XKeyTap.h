// The window's keyboard events taken as Xlib reads them from the connection, before anything else
// sees them. SDL passes every event through the X input method first, which keeps the presses that
// start a compose sequence (dead keys, Compose) to itself; SDL then reports such a key by its own
// code only, and a key it has no code for (a dead key on a spare keycode) not at all. Every key
// press that reaches the window must count, so they are read here.
#pragma once

#include <X11/Xlib.h>

#include <deque>

namespace zarn {

class TXKeyTap {
 public:
  // Taps KeyPress, KeyRelease and KeymapNotify on the connection until destroyed (one tap at a
  // time in the process).
  explicit TXKeyTap(Display* display);
  ~TXKeyTap();
  TXKeyTap(const TXKeyTap&) = delete;
  TXKeyTap& operator=(const TXKeyTap&) = delete;

  Display* display() const { return display_; }
  // Asks the server which keys are down and queues the answer (as a KeymapNotify) behind the
  // events read so far.
  void QueryKeymap();
  // The oldest event not yet taken; false when there is none.
  bool Take(XEvent& event);

 private:
  friend struct TXKeyTapWire;
  Display* display_;
  std::deque<XEvent> events_;
};

}  // namespace zarn
