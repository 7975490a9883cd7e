/*
 * Turns window messages into the application's events and converts text between UTF-8 and UTF-16,
 * keeping no state between calls. A caller can test a message with IsInputMessage, combine the
 * modifier keys with ShiftStateOf and hand the result to InputEventOf. Both message functions
 * recognise mouse buttons through MouseMessage, so they agree on which messages count.
 */
#include "platform/win32/Win32Input.h"

#include <windowsx.h>

namespace zarn {

TShiftState ShiftStateOf(bool shift, bool ctrl, bool alt) {
  return static_cast<TShiftState>((shift ? ssShift : 0) | (ctrl ? ssCtrl : 0) | (alt ? ssAlt : 0));
}

namespace {

// The key's state before this message, set for auto-repeat and for a key already down when the
// window gained the focus.
constexpr LPARAM kPreviouslyDown = LPARAM{1} << 30;

// On false, button and kind stay unwritten, so a caller must not read them. A double-click message
// sets clicks to 2, then falls through to the press: WM_RBUTTONDBLCLK gives mbRight, MouseDown and
// 2.
bool MouseMessage(UINT message, TMouseButton& button, TWindowEvent::Kind& kind, int& clicks) {
  using Kind = TWindowEvent::Kind;
  clicks = 1;
  switch (message) {
    case WM_LBUTTONDBLCLK: clicks = 2; [[fallthrough]];
    case WM_LBUTTONDOWN: button = TMouseButton::mbLeft, kind = Kind::MouseDown; return true;
    case WM_LBUTTONUP: button = TMouseButton::mbLeft, kind = Kind::MouseUp; return true;
    case WM_RBUTTONDBLCLK: clicks = 2; [[fallthrough]];
    case WM_RBUTTONDOWN: button = TMouseButton::mbRight, kind = Kind::MouseDown; return true;
    case WM_RBUTTONUP: button = TMouseButton::mbRight, kind = Kind::MouseUp; return true;
    case WM_MBUTTONDBLCLK: clicks = 2; [[fallthrough]];
    case WM_MBUTTONDOWN: button = TMouseButton::mbMiddle, kind = Kind::MouseDown; return true;
    case WM_MBUTTONUP: button = TMouseButton::mbMiddle, kind = Kind::MouseUp; return true;
    default: return false;
  }
}

}  // namespace

bool IsInputMessage(UINT message) {
  TMouseButton button;
  TWindowEvent::Kind kind;
  int clicks;
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || MouseMessage(message, button, kind, clicks);
}

// The event is built in a local, so the caller's `event` keeps its old value when the result is
// false.
bool InputEventOf(UINT message, WPARAM wParam, LPARAM lParam, TShiftState shift, TWindowId window,
                  TWindowEvent& event) {
  TWindowEvent e;
  e.window = window;
  e.shift = shift;
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    if (lParam & kPreviouslyDown) return false;
    e.kind = TWindowEvent::Kind::KeyDown;
    // Windows' virtual key codes are the program's: 1 to 254.
    e.key = wParam >= 1 && wParam <= 0xFE ? static_cast<std::uint16_t>(wParam) : vk::Unknown;
    event = e;
    return true;
  }
  if (!MouseMessage(message, e.button, e.kind, e.clicks)) return false;
  // Signed: with the mouse captured, a release left of or above the client area is negative.
  e.x = GET_X_LPARAM(lParam);
  // lParam packs x in the low word and y in the high one: 0xFFFE0005 gives x 5 and y -2.
  e.y = GET_Y_LPARAM(lParam);
  event = e;
  return true;
}

std::wstring Utf16Of(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // This first call only measures. As the size is passed, no terminating null is counted; a
  // failure gives length 0 and so an empty string.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
  return text;
}

std::string Utf8Of(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace zarn
