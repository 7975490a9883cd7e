// SDL key symbols to virtual key codes and modifier state.
#include <SDL2/SDL.h>

#include "platform/sdl/SdlBackend.h"

namespace zarn {

// The symbol decides first, so codes follow the user's layout: on a French keyboard the key at the
// US Q position gives SDLK_a and so vk::KeyA. The scancode is consulted only when the symbol has
// no code here. Each range test relies on both sides numbering the run consecutively.
std::uint16_t VirtualKeyOf(int sym, int scancode) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<std::uint16_t>(vk::KeyA + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<std::uint16_t>(vk::Key0 + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<std::uint16_t>(vk::F1 + (sym - SDLK_F1));
  // SDL places other keys between F12 and F13, so one range cannot cover both. SDLK_F15 gives
  // vk::F1 + 12 + 2, that is vk::F1 + 14.
  if (sym >= SDLK_F13 && sym <= SDLK_F24) return static_cast<std::uint16_t>(vk::F1 + 12 + (sym - SDLK_F13));
  // SDL numbers keypad 0 after keypad 9, so it is left to the switch; SDLK_KP_3 gives vk::Numpad0
  // + 1 + 2.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<std::uint16_t>(vk::Numpad0 + 1 + (sym - SDLK_KP_1));
  switch (sym) {
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return vk::Return;
    // Both sides share one code, so the result cannot tell left from right.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::Control;
    case SDLK_LALT:
    case SDLK_RALT: return vk::Menu;
    case SDLK_PAUSE: return vk::Pause;
    case SDLK_CAPSLOCK: return vk::Capital;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_PAGEUP: return vk::Prior;
    case SDLK_PAGEDOWN: return vk::Next;
    case SDLK_END: return vk::End;
    case SDLK_HOME: return vk::Home;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    case SDLK_PRINTSCREEN: return vk::Snapshot;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    case SDLK_LGUI: return vk::LWin;
    case SDLK_RGUI: return vk::RWin;
    case SDLK_APPLICATION: return vk::Apps;
    case SDLK_KP_0: return vk::Numpad0;
    case SDLK_KP_MULTIPLY: return vk::Multiply;
    case SDLK_KP_PLUS: return vk::Add;
    case SDLK_KP_MINUS: return vk::Subtract;
    case SDLK_KP_PERIOD: return vk::Decimal;
    case SDLK_KP_DIVIDE: return vk::Divide;
    case SDLK_NUMLOCKCLEAR: return vk::NumLock;
    case SDLK_SCROLLLOCK: return vk::Scroll;
    case SDLK_SEMICOLON: return vk::Oem1;
    case SDLK_EQUALS: return vk::OemPlus;
    case SDLK_COMMA: return vk::OemComma;
    case SDLK_MINUS: return vk::OemMinus;
    case SDLK_PERIOD: return vk::OemPeriod;
    case SDLK_SLASH: return vk::Oem2;
    case SDLK_BACKQUOTE: return vk::Oem3;
    case SDLK_LEFTBRACKET: return vk::Oem4;
    case SDLK_BACKSLASH: return vk::Oem5;
    case SDLK_RIGHTBRACKET: return vk::Oem6;
    case SDLK_QUOTE: return vk::Oem7;
    // Leaves the switch instead of returning, so that the scancode still gets its turn.
    default: break;
  }
  // Keys of other layouts come by their position: letters and digits of the US layout.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return static_cast<std::uint16_t>(vk::KeyA + (scancode - SDL_SCANCODE_A));
  return vk::Unknown;
}

// Each mask covers the left and the right key, so either one sets the flag; lock bits are ignored.
// KMOD_RCTRL | KMOD_NUM gives just ssCtrl.
TShiftState ShiftStateOf(int mod) {
  TShiftState s = 0;
  if (mod & KMOD_SHIFT) s |= ssShift;
  if (mod & KMOD_CTRL) s |= ssCtrl;
  if (mod & KMOD_ALT) s |= ssAlt;
  return s;
}

}  // namespace zarn
