#include "platform/sdl/XKeyTap.h"

#include <stdexcept>

// Xlib's interface for extensions: how a wire event becomes an XEvent. (It defines min and max.)
#include <X11/Xlibint.h>
#undef min
#undef max

namespace zarn {

using TWireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

struct TXKeyTapWire {
  static constexpr int kTypes[] = {KeyPress, KeyRelease, KeymapNotify};
  static inline TXKeyTap* active = nullptr;
  static inline TWireToEvent previous[LASTEvent] = {};

  // Called by Xlib, its connection locked, for each event of kTypes read: converts it as before
  // and keeps a copy. Nothing here may call Xlib.
  static Bool Convert(Display* display, XEvent* event, xEvent* wire) {
    const int type = wire->u.u.type & 0x7f;
    const Bool keep = previous[type](display, event, wire);
    if (keep && active && active->display_ == display) active->events_.push_back(*event);
    return keep;
  }
};

TXKeyTap::TXKeyTap(Display* display) : display_(display) {
  if (TXKeyTapWire::active) throw std::logic_error("one key tap at a time");
  TXKeyTapWire::active = this;
  for (const int type : TXKeyTapWire::kTypes) {
    TXKeyTapWire::previous[type] = XESetWireToEvent(display, type, TXKeyTapWire::Convert);
  }
}

TXKeyTap::~TXKeyTap() {
  for (const int type : TXKeyTapWire::kTypes) XESetWireToEvent(display_, type, TXKeyTapWire::previous[type]);
  TXKeyTapWire::active = nullptr;
}

void TXKeyTap::QueryKeymap() {
  XEvent keymap{};
  keymap.xkeymap.type = KeymapNotify;
  keymap.xkeymap.display = display_;
  XQueryKeymap(display_, keymap.xkeymap.key_vector);
  events_.push_back(keymap);
}

bool TXKeyTap::Take(XEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace zarn
