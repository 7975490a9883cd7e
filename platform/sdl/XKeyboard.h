// Key presses as X delivers them to a window, for keys that SDL has no code for and to tell a fresh
// press from a key that was already down when the window gained the focus.
#pragma once

#include <X11/Xlib.h>

#include <bitset>
#include <cstdint>

#include "platform/Types.h"

namespace zarn {

class TXKeyboard {
 public:
  // The keys down now, as the server reports them (on gaining the focus or being shown).
  void Query(Display* display);
  // The keys down, as reported with a KeymapNotify event.
  void SetKeymap(const char keys[32]);
  // A KeyPress: true when it is a fresh press, false for a key already down (held since before
  // the focus came, or repeating).
  bool Press(unsigned keycode);
  void Release(unsigned keycode);

 private:
  std::bitset<256> down_;
};

// The virtual key code of an X key symbol (the keys SDL does not know arrive this way).
std::uint16_t VirtualKeyOfKeysym(unsigned long keysym);
// The shift state of an X event's modifier mask.
TShiftState ShiftStateOfX(unsigned state);

}  // namespace zarn
