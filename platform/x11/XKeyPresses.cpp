/*
 * Decides which X key presses are fresh and turns X key symbols and modifier bits into the
 * program's own key codes and shift flags. The first task needs memory: TXKeyPresses keeps which
 * keycodes are down and the last release, so presses and releases must reach it in the order they
 * came. The conversions below it are plain functions without state.
 */
#include "platform/x11/XKeyPresses.h"

#include <xcb/xproto.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace zarn {
namespace {

// X keycodes run from 8 to 255; below is no key.
constexpr unsigned kFirstKeycode = 8;

// Several symbols may lead to one key, as both Shift keys do, but a symbol should have one row,
// since the search stops at the first match.
struct TKeysymCode {
  std::uint32_t keysym;
  std::uint16_t key;
};

// Symbols that are not in one of the runs handled in VirtualKeyOfKeysym.
constexpr TKeysymCode kCodes[] = {
    {XKB_KEY_BackSpace, vk::Back},     {XKB_KEY_Tab, vk::Tab},
    {XKB_KEY_ISO_Left_Tab, vk::Tab},   {XKB_KEY_KP_Tab, vk::Tab},
    {XKB_KEY_Return, vk::Return},      {XKB_KEY_KP_Enter, vk::Return},
    {XKB_KEY_Shift_L, vk::Shift},      {XKB_KEY_Shift_R, vk::Shift},
    {XKB_KEY_Control_L, vk::Control},  {XKB_KEY_Control_R, vk::Control},
    {XKB_KEY_Alt_L, vk::Menu},         {XKB_KEY_Alt_R, vk::Menu},
    {XKB_KEY_Meta_L, vk::Menu},        {XKB_KEY_Meta_R, vk::Menu},
    {XKB_KEY_Pause, vk::Pause},        {XKB_KEY_Caps_Lock, vk::Capital},
    {XKB_KEY_Escape, vk::Escape},      {XKB_KEY_space, vk::Space},
    {XKB_KEY_KP_Space, vk::Space},     {XKB_KEY_Prior, vk::Prior},
    {XKB_KEY_KP_Prior, vk::Prior},     {XKB_KEY_Next, vk::Next},
    {XKB_KEY_KP_Next, vk::Next},       {XKB_KEY_End, vk::End},
    {XKB_KEY_KP_End, vk::End},         {XKB_KEY_Home, vk::Home},
    {XKB_KEY_KP_Home, vk::Home},       {XKB_KEY_Left, vk::Left},
    {XKB_KEY_KP_Left, vk::Left},       {XKB_KEY_Up, vk::Up},
    {XKB_KEY_KP_Up, vk::Up},           {XKB_KEY_Right, vk::Right},
    {XKB_KEY_KP_Right, vk::Right},     {XKB_KEY_Down, vk::Down},
    {XKB_KEY_KP_Down, vk::Down},       {XKB_KEY_Print, vk::Snapshot},
    {XKB_KEY_Insert, vk::Insert},      {XKB_KEY_KP_Insert, vk::Insert},
    {XKB_KEY_Delete, vk::Delete},      {XKB_KEY_KP_Delete, vk::Delete},
    {XKB_KEY_Super_L, vk::LWin},       {XKB_KEY_Super_R, vk::RWin},
    {XKB_KEY_Menu, vk::Apps},          {XKB_KEY_KP_Multiply, vk::Multiply},
    {XKB_KEY_KP_Add, vk::Add},         {XKB_KEY_KP_Subtract, vk::Subtract},
    {XKB_KEY_KP_Decimal, vk::Decimal}, {XKB_KEY_KP_Divide, vk::Divide},
    {XKB_KEY_Num_Lock, vk::NumLock},   {XKB_KEY_Scroll_Lock, vk::Scroll},
    {XKB_KEY_semicolon, vk::Oem1},     {XKB_KEY_equal, vk::OemPlus},
    {XKB_KEY_comma, vk::OemComma},     {XKB_KEY_minus, vk::OemMinus},
    {XKB_KEY_period, vk::OemPeriod},   {XKB_KEY_slash, vk::Oem2},
    {XKB_KEY_grave, vk::Oem3},         {XKB_KEY_bracketleft, vk::Oem4},
    {XKB_KEY_backslash, vk::Oem5},     {XKB_KEY_bracketright, vk::Oem6},
    {XKB_KEY_apostrophe, vk::Oem7},
};

}  // namespace

void TXKeyPresses::SetKeymap(const char keys[32]) {
  // One bit for each keycode, lowest bit first: keycode 38 is bit 6 of byte 4. Keys already held
  // are thus known as down, and a press that repeats them is not fresh.
  for (unsigned k = 0; k < 256; ++k) down_[k] = (static_cast<unsigned char>(keys[k / 8]) >> (k % 8)) & 1;
}

bool TXKeyPresses::Press(unsigned keycode, unsigned long time) {
  if (keycode < kFirstKeycode || keycode >= down_.size()) return false;
  // Without detectable auto-repeat a held key sends a release and a press with one time stamp.
  // (Events sent by other clients may carry time 0, CurrentTime: those say nothing of repeating.)
  const bool repeat = keycode == lastReleased_ && time == lastReleaseTime_ && time != XCB_CURRENT_TIME;
  // A release excuses only the press right after it. 0 can match no later press, as keycodes below
  // 8 have been turned away above.
  lastReleased_ = 0;
  // Key 38 released at 5000 and pressed at 5000 is a repeat; pressed at 5030 it is fresh. With
  // detectable auto-repeat no release comes between, and down_ alone tells the repeat.
  const bool fresh = !down_[keycode] && !repeat;
  down_[keycode] = true;
  return fresh;
}

void TXKeyPresses::Release(unsigned keycode, unsigned long time) {
  if (keycode >= down_.size()) return;
  down_[keycode] = false;
  lastReleased_ = keycode;
  lastReleaseTime_ = time;
}

std::uint16_t VirtualKeyOfKeysym(std::uint32_t sym) {
  // Both cases of a letter name the same key: 'c' and 'C' each give KeyA + 2. Such runs rely on
  // symbols and key codes counting up together.
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<std::uint16_t>(vk::KeyA + (sym - XKB_KEY_a));
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<std::uint16_t>(vk::KeyA + (sym - XKB_KEY_A));
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<std::uint16_t>(vk::Key0 + (sym - XKB_KEY_0));
  // The keypad's digits keep codes of their own, apart from the digit row; with Num Lock off the
  // same keys send symbols such as KP_Home, which the table maps.
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return static_cast<std::uint16_t>(vk::Numpad0 + (sym - XKB_KEY_KP_0));
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return static_cast<std::uint16_t>(vk::F1 + (sym - XKB_KEY_F1));
  for (const TKeysymCode& c : kCodes) {
    if (c.keysym == sym) return c.key;
  }
  return vk::Unknown;
}

std::uint16_t VirtualKeyOfKeysyms(std::span<const std::uint32_t> keysyms) {
  // The order is the priority. A shifted symbol may have no key code: for colon then semicolon the
  // first gives Unknown and the second Oem1. An empty list gives Unknown.
  for (const std::uint32_t sym : keysyms) {
    const std::uint16_t key = VirtualKeyOfKeysym(sym);
    if (key != vk::Unknown) return key;
  }
  return vk::Unknown;
}

TShiftState ShiftStateOfX(unsigned state, std::uint16_t key) {
  TShiftState s = 0;
  // X reports the modifiers as they were just before the event, so the press of Shift itself
  // arrives without the Shift bit; `key` adds it. The same holds for Control and Alt.
  if ((state & XCB_MOD_MASK_SHIFT) || key == vk::Shift) s |= ssShift;
  if ((state & XCB_MOD_MASK_CONTROL) || key == vk::Control) s |= ssCtrl;
  if ((state & XCB_MOD_MASK_1) || key == vk::Menu) s |= ssAlt;
  return s;
}

}  // namespace zarn
