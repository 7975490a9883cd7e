/*
 * Tracks which X keys are held and translates key symbols and modifier masks into the program's
 * own codes. SetKeymap replaces the whole held set, while Press and Release change one key and
 * share a record of the latest release. Events must be fed in the order they arrived, because
 * Press recognises a repeat by the release just before it. The translating functions keep no
 * state.
 */
#include "platform/sdl/XKeyboard.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace zarn {
namespace {

// X keycodes run from 8 to 255; below is no key.
constexpr unsigned kFirstKeycode = 8;

struct TKeysymCode {
  unsigned long keysym;
  std::uint16_t key;
};

// Symbols that are not in one of the runs handled in VirtualKeyOfKeysym.
constexpr TKeysymCode kCodes[] = {
    {XK_BackSpace, vk::Back},     {XK_Tab, vk::Tab},
    {XK_ISO_Left_Tab, vk::Tab},   {XK_KP_Tab, vk::Tab},
    {XK_Return, vk::Return},      {XK_KP_Enter, vk::Return},
    {XK_Shift_L, vk::Shift},      {XK_Shift_R, vk::Shift},
    {XK_Control_L, vk::Control},  {XK_Control_R, vk::Control},
    {XK_Alt_L, vk::Menu},         {XK_Alt_R, vk::Menu},
    {XK_Meta_L, vk::Menu},        {XK_Meta_R, vk::Menu},
    {XK_Pause, vk::Pause},        {XK_Caps_Lock, vk::Capital},
    {XK_Escape, vk::Escape},      {XK_space, vk::Space},
    {XK_KP_Space, vk::Space},     {XK_Prior, vk::Prior},
    {XK_KP_Prior, vk::Prior},     {XK_Next, vk::Next},
    {XK_KP_Next, vk::Next},       {XK_End, vk::End},
    {XK_KP_End, vk::End},         {XK_Home, vk::Home},
    {XK_KP_Home, vk::Home},       {XK_Left, vk::Left},
    {XK_KP_Left, vk::Left},       {XK_Up, vk::Up},
    {XK_KP_Up, vk::Up},           {XK_Right, vk::Right},
    {XK_KP_Right, vk::Right},     {XK_Down, vk::Down},
    {XK_KP_Down, vk::Down},       {XK_Print, vk::Snapshot},
    {XK_Insert, vk::Insert},      {XK_KP_Insert, vk::Insert},
    {XK_Delete, vk::Delete},      {XK_KP_Delete, vk::Delete},
    {XK_Super_L, vk::LWin},       {XK_Super_R, vk::RWin},
    {XK_Menu, vk::Apps},          {XK_KP_Multiply, vk::Multiply},
    {XK_KP_Add, vk::Add},         {XK_KP_Subtract, vk::Subtract},
    {XK_KP_Decimal, vk::Decimal}, {XK_KP_Divide, vk::Divide},
    {XK_Num_Lock, vk::NumLock},   {XK_Scroll_Lock, vk::Scroll},
    {XK_semicolon, vk::Oem1},     {XK_equal, vk::OemPlus},
    {XK_comma, vk::OemComma},     {XK_minus, vk::OemMinus},
    {XK_period, vk::OemPeriod},   {XK_slash, vk::Oem2},
    {XK_grave, vk::Oem3},         {XK_bracketleft, vk::Oem4},
    {XK_backslash, vk::Oem5},     {XK_bracketright, vk::Oem6},
    {XK_apostrophe, vk::Oem7},
};

}  // namespace

void TXKeyboard::SetKeymap(const char keys[32]) {
  // Keycode k is bit k % 8 of byte k / 8: keycode 38 is bit 6 of byte 4.
  for (unsigned k = 0; k < 256; ++k) down_[k] = (static_cast<unsigned char>(keys[k / 8]) >> (k % 8)) & 1;
}

// Returns true only for a fresh press. After Release(38, 5000), Press(38, 5000) is a repeat and
// gives false, though the release cleared the bit; Press(38, 5090) would give true.
bool TXKeyboard::Press(unsigned keycode, unsigned long time) {
  if (keycode < kFirstKeycode || keycode >= down_.size()) return false;
  // Without detectable auto-repeat a held key sends a release and a press with one time stamp.
  // (Events sent by other clients may carry time 0, CurrentTime: those say nothing of repeating.)
  const bool repeat = keycode == lastReleased_ && time == lastReleaseTime_ && time != CurrentTime;
  // The release counts for one press only; 0 matches no keycode that passes the check above.
  lastReleased_ = 0;
  const bool fresh = !down_[keycode] && !repeat;
  // Set for repeats too, since the release paired with them has just cleared the bit.
  down_[keycode] = true;
  return fresh;
}

// Only the latest release is remembered, so a release of another key in between replaces it.
void TXKeyboard::Release(unsigned keycode, unsigned long time) {
  if (keycode >= down_.size()) return;
  down_[keycode] = false;
  lastReleased_ = keycode;
  lastReleaseTime_ = time;
}

std::uint16_t VirtualKeyOfKeysym(unsigned long sym) {
  // X symbols depend on Shift, so both cases of a letter must lead to the same key.
  if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint16_t>(vk::KeyA + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<std::uint16_t>(vk::KeyA + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint16_t>(vk::Key0 + (sym - XK_0));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::uint16_t>(vk::Numpad0 + (sym - XK_KP_0));
  // X numbers F1 to F24 without a gap, so one range is enough: XK_F13 gives vk::F1 + 12.
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::uint16_t>(vk::F1 + (sym - XK_F1));
  for (const TKeysymCode& c : kCodes) {
    if (c.keysym == sym) return c.key;
  }
  return vk::Unknown;
}

// The order of the symbols matters: the first one with a code wins. A Cyrillic letter followed by
// XK_a gives vk::KeyA; an empty list gives vk::Unknown.
std::uint16_t VirtualKeyOfKeysyms(std::span<const unsigned long> keysyms) {
  for (const unsigned long sym : keysyms) {
    const std::uint16_t key = VirtualKeyOfKeysym(sym);
    if (key != vk::Unknown) return key;
  }
  return vk::Unknown;
}

// X reports the modifiers as they were just before the event, so pressing Shift itself arrives
// without ShiftMask. The key fills that in: state 0 with vk::Shift gives ssShift.
TShiftState ShiftStateOfX(unsigned state, std::uint16_t key) {
  TShiftState s = 0;
  if ((state & ShiftMask) || key == vk::Shift) s |= ssShift;
  if ((state & ControlMask) || key == vk::Control) s |= ssCtrl;
  if ((state & Mod1Mask) || key == vk::Menu) s |= ssAlt;
  return s;
}

}  // namespace zarn
