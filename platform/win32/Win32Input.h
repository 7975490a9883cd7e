// The Win32 window messages that are input, as the application's events: pure rules, kept apart
// from the window procedure so that they can be checked message by message.
#pragma once

#include "platform/win32/WinApi.h"

#include <string>

#include "platform/Backend.h"

namespace zarn {

// The shift state from the modifier keys held (GetKeyState's high bit for each).
TShiftState ShiftStateOf(bool shift, bool ctrl, bool alt);

// Whether the message is a key press or a mouse button's (only then is the shift state read).
bool IsInputMessage(UINT message);

// A key or mouse-button message as an event of `window` (the caller has read the shift state
// when the message came). False for any other message, and for a key press that is not a new
// one: a key that was already down (its auto-repeat, or a key held while the window gained the
// focus) gives no event. The system counts clicks: the second press of a double-click comes as
// WM_xBUTTONDBLCLK (the window class has CS_DBLCLKS), a press with clicks 2.
bool InputEventOf(UINT message, WPARAM wParam, LPARAM lParam, TShiftState shift, TWindowId window, TWindowEvent& event);

// UTF-8 to UTF-16 for the window's caption and message boxes (an invalid sequence becomes
// U+FFFD), and back for the command line.
std::wstring Utf16Of(const std::string& utf8);
std::string Utf8Of(const std::wstring& utf16);

}  // namespace zarn
