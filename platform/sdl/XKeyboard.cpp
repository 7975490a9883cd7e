#include "platform/sdl/XKeyboard.h"

#include <X11/keysym.h>

namespace zarn {

void TXKeyboard::Query(Display* display) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  SetKeymap(keys);
}

void TXKeyboard::SetKeymap(const char keys[32]) {
  for (unsigned k = 0; k < 256; ++k) down_[k] = (static_cast<unsigned char>(keys[k / 8]) >> (k % 8)) & 1;
}

bool TXKeyboard::Press(unsigned keycode) {
  if (keycode >= down_.size()) return true;
  const bool fresh = !down_[keycode];
  down_[keycode] = true;
  return fresh;
}

void TXKeyboard::Release(unsigned keycode) {
  if (keycode < down_.size()) down_[keycode] = false;
}

std::uint16_t VirtualKeyOfKeysym(unsigned long sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint16_t>(vk::KeyA + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<std::uint16_t>(vk::KeyA + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint16_t>(vk::Key0 + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::uint16_t>(vk::F1 + (sym - XK_F1));
  if (sym == XK_Tab || sym == XK_ISO_Left_Tab || sym == XK_KP_Tab) return vk::Tab;
  return vk::Unknown;
}

TShiftState ShiftStateOfX(unsigned state) {
  TShiftState s = 0;
  if (state & ShiftMask) s |= ssShift;
  if (state & ControlMask) s |= ssCtrl;
  if (state & Mod1Mask) s |= ssAlt;
  return s;
}

}  // namespace zarn
