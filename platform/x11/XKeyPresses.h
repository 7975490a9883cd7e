// The keyboard as X reports it to a window, as pure rules: which key presses are fresh presses, and
// the key code and shift state of a press. No display is needed (the unit tests drive them).
#pragma once

#include <bitset>
#include <cstdint>
#include <span>

#include "platform/Types.h"

namespace zarn {

// Tells a fresh press from a key that was already down when the focus came, and from auto-repeat.
// It is fed the window's keyboard events in the order the server sent them.
class TXKeyPresses {
 public:
  // The keys down now, a bit per keycode (XQueryKeymap's and KeymapNotify's layout): the server
  // sends them as the focus arrives.
  void SetKeymap(const char keys[32]);
  // A KeyPress at the server's time: true when it counts as a press. False for a key already down
  // (held since before the focus came, or repeating), for a repeat announced by a release at the
  // same time (servers without detectable auto-repeat), and for keycodes that are no key (an input
  // method hands its composed text over as a press of keycode 0).
  bool Press(unsigned keycode, unsigned long time);
  void Release(unsigned keycode, unsigned long time);

 private:
  std::bitset<256> down_;
  unsigned lastReleased_ = 0;
  unsigned long lastReleaseTime_ = 0;
};

// The virtual key code of one X key symbol; vk::Unknown for symbols without one.
std::uint16_t VirtualKeyOfKeysym(std::uint32_t keysym);
// The virtual key code of a key from its symbols, the unshifted one first: the first symbol that
// has a code. So a French keyboard's digit row gives the digits of its second level, and a key of
// a Cyrillic group its Latin letter when another group has one.
std::uint16_t VirtualKeyOfKeysyms(std::span<const std::uint32_t> keysyms);
// The shift state of a press: the modifiers held before it (an X event's state mask: Shift,
// Control, Mod1 for Alt) and the key itself when it is one of them.
TShiftState ShiftStateOfX(unsigned state, std::uint16_t key);

}  // namespace zarn
