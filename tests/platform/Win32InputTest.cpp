// The Win32 backend's pure rules: which window messages are input events, and the caption's
// conversion to UTF-16.
#include <gtest/gtest.h>

#include <optional>

#include "platform/win32/Win32Input.h"

namespace zarn {
namespace {

using Kind = TWindowEvent::Kind;

// lParam of a key message: repeat count 1, the scan code, and bit 30 when the key was down before.
constexpr LPARAM KeyParam(unsigned scanCode, bool previouslyDown) {
  // The scan code sits from bit 16 up, so KeyParam(0x1E, true) is 1 | 0x1E0000 | 0x40000000 =
  // 0x401E0001. It isn't masked: a code above 0xFF would spill into the flag bits from 24 on.
  return static_cast<LPARAM>(1u | scanCode << 16 | (previouslyDown ? 1u << 30 : 0u));
}
constexpr LPARAM Point(int x, int y) {
  // The WORD casts keep the low 16 bits, so negative positions fit: (-5, -300) packs as
  // 0xFED4FFFB. Whoever unpacks it must sign-extend each half, or -5 comes back as 65531.
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// One row of the table: the arguments for InputEventOf and the event it must give. The modifiers
// are a column of their own because a key message's lParam doesn't hold Shift or Ctrl.
struct TInputCase {
  const char* what;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  TShiftState shift;
  std::optional<TWindowEvent> expected;  // none: not an input event
};

// The mouse fields keep their defaults, and the test compares them too, so a key message must
// leave them alone.
TWindowEvent Key(std::uint16_t key, TShiftState shift) {
  TWindowEvent e;
  e.kind = Kind::KeyDown;
  // Must equal the window id the test passes to InputEventOf.
  e.window = 7;
  e.key = key;
  e.shift = shift;
  return e;
}

// The shift stays at its default, which fits because the mouse rows all pass 0. A release also
// expects one click.
TWindowEvent Mouse(Kind kind, TMouseButton button, int clicks, int x, int y) {
  TWindowEvent e;
  e.kind = kind;
  e.window = 7;
  e.button = button;
  e.clicks = clicks;
  e.x = x;
  e.y = y;
  return e;
}

TEST(Win32Input, MessagesBecomeTheEventsOfThePlatform) {
  // Alt rows add bit 29, which Windows sets while Alt is down; F10 is a system key without it.
  // Release rows have no button in wParam, so the button has to come from the message itself.
  const TInputCase cases[] = {
      {"a key", WM_KEYDOWN, 'A', KeyParam(0x1E, false), 0, Key(vk::KeyA, 0)},
      {"its auto-repeat", WM_KEYDOWN, 'A', KeyParam(0x1E, true), 0, std::nullopt},
      {"a key held as the window gained the focus", WM_KEYDOWN, VK_RETURN, KeyParam(0x1C, true), 0, std::nullopt},
      {"Tab reaches the form, which keeps its rule", WM_KEYDOWN, VK_TAB, KeyParam(0x0F, false), 0, Key(vk::Tab, 0)},
      {"Shift+Tab", WM_KEYDOWN, VK_TAB, KeyParam(0x0F, false), ssShift, Key(vk::Tab, ssShift)},
      {"Alt+F4 is a key like any other", WM_SYSKEYDOWN, VK_F4, KeyParam(0x3E, false) | (1 << 29), ssAlt,
       Key(vk::F1 + 3, ssAlt)},
      {"F10 comes as a system key", WM_SYSKEYDOWN, VK_F10, KeyParam(0x44, false), 0, Key(vk::F1 + 9, 0)},
      {"Alt alone", WM_SYSKEYDOWN, VK_MENU, KeyParam(0x38, false) | (1 << 29), ssAlt, Key(vk::Menu, ssAlt)},
      {"Ctrl+Shift+Escape", WM_KEYDOWN, VK_ESCAPE, KeyParam(0x01, false), ssCtrl | ssShift,
       Key(vk::Escape, ssCtrl | ssShift)},
      {"a key without a code", WM_KEYDOWN, 0xFF, KeyParam(0, false), 0, Key(vk::Unknown, 0)},
      {"key releases are not presses", WM_KEYUP, 'A', KeyParam(0x1E, true) | (1u << 31), 0, std::nullopt},
      {"typed characters are not presses", WM_CHAR, 'a', KeyParam(0x1E, false), 0, std::nullopt},
      {"a left press", WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 20), 0,
       Mouse(Kind::MouseDown, TMouseButton::mbLeft, 1, 10, 20)},
      {"the second press of a double-click", WM_LBUTTONDBLCLK, MK_LBUTTON, Point(10, 20), 0,
       Mouse(Kind::MouseDown, TMouseButton::mbLeft, 2, 10, 20)},
      {"a left release", WM_LBUTTONUP, 0, Point(677, 494), 0, Mouse(Kind::MouseUp, TMouseButton::mbLeft, 1, 677, 494)},
      {"a release left of and above the window, the mouse captured", WM_LBUTTONUP, 0, Point(-5, -300), 0,
       Mouse(Kind::MouseUp, TMouseButton::mbLeft, 1, -5, -300)},
      {"a right press", WM_RBUTTONDOWN, MK_RBUTTON, Point(1, 2), 0,
       Mouse(Kind::MouseDown, TMouseButton::mbRight, 1, 1, 2)},
      {"a right double-click", WM_RBUTTONDBLCLK, MK_RBUTTON, Point(1, 2), 0,
       Mouse(Kind::MouseDown, TMouseButton::mbRight, 2, 1, 2)},
      {"a right release", WM_RBUTTONUP, 0, Point(1, 2), 0, Mouse(Kind::MouseUp, TMouseButton::mbRight, 1, 1, 2)},
      {"a middle press", WM_MBUTTONDOWN, MK_MBUTTON, Point(3, 4), 0,
       Mouse(Kind::MouseDown, TMouseButton::mbMiddle, 1, 3, 4)},
      {"a middle release", WM_MBUTTONUP, 0, Point(3, 4), 0, Mouse(Kind::MouseUp, TMouseButton::mbMiddle, 1, 3, 4)},
      {"moving the mouse", WM_MOUSEMOVE, 0, Point(3, 4), 0, std::nullopt},
      {"the wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), Point(3, 4), 0, std::nullopt},
  };
  for (const TInputCase& c : cases) {
    SCOPED_TRACE(c.what);
    TWindowEvent event;
    // No row expects this kind, so a stray write to it shows.
    event.kind = Kind::Exposed;  // untouched when the message is no event
    const bool isEvent = InputEventOf(c.message, c.wParam, c.lParam, c.shift, 7, event);
    // Asserted, since the code below dereferences the expected event; a mismatch ends the test and
    // the later rows don't run.
    ASSERT_EQ(isEvent, c.expected.has_value());
    if (!isEvent) {
      EXPECT_EQ(event.kind, Kind::Exposed);
      continue;
    }
    const TWindowEvent& e = *c.expected;
    EXPECT_EQ(event.kind, e.kind);
    EXPECT_EQ(event.window, e.window);
    EXPECT_EQ(event.key, e.key);
    EXPECT_EQ(event.shift, e.shift);
    EXPECT_EQ(event.button, e.button);
    EXPECT_EQ(event.clicks, e.clicks);
    EXPECT_EQ(event.x, e.x);
    EXPECT_EQ(event.y, e.y);
  }
}

// The count follows from the message alone: the third press arrives as a plain button-down and
// counts 1 again, not 3.
TEST(Win32Input, ATripleClickIsAClickADoubleClickAndAClick) {
  // What the system sends for three quick presses with CS_DBLCLKS.
  const UINT presses[] = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN};
  const int clicks[] = {1, 2, 1};
  for (int i = 0; i < 3; ++i) {
    TWindowEvent event;
    ASSERT_TRUE(InputEventOf(presses[i], MK_LBUTTON, Point(5, 5), 0, 1, event));
    EXPECT_EQ(event.clicks, clicks[i]) << "press " << i + 1;
  }
}

// Each modifier is tried alone first, which pins the argument order Shift, Ctrl, Alt: two swapped
// arguments would fail here, though not in the last line.
TEST(Win32Input, ShiftStateOfTheModifiersHeld) {
  EXPECT_EQ(ShiftStateOf(false, false, false), 0);
  EXPECT_EQ(ShiftStateOf(true, false, false), ssShift);
  EXPECT_EQ(ShiftStateOf(false, true, false), ssCtrl);
  EXPECT_EQ(ShiftStateOf(false, false, true), ssAlt);
  EXPECT_EQ(ShiftStateOf(true, true, true), ssShift | ssCtrl | ssAlt);
}

// The table is checked in both directions. The broken input stands apart because it can't
// round-trip: U+FFFD no longer tells which byte it replaced.
TEST(Win32Input, CaptionsConvertExactlyBetweenUtf8AndUtf16) {
  struct {
    // Null marks the row with the embedded NUL, which a plain char pointer would cut short at "a".
    const char* utf8;
    std::wstring utf16;
  } cases[] = {
      {"", L""},
      {"Zarn", L"Zarn"},
      // The program's caption: ideographic spaces, full-width brackets, kana and kanji.
      {"\u3000\u3000Zarn\u3000\uff08\u753b\u9762\u3092\u30af\u30ea\u30c3\u30af\u3059\u308b\u3068\u56de\u8ee2\u65b9"
       "\u5411"
       "\u3092\u5909\u66f4\u3057\u307e\u3059\uff09",
       L"\u3000\u3000Zarn\u3000\uff08\u753b\u9762\u3092\u30af\u30ea\u30c3\u30af\u3059\u308b\u3068\u56de\u8ee2\u65b9"
       L"\u5411\u3092\u5909\u66f4\u3057\u307e\u3059\uff09"},
      // Outside the basic plane: a surrogate pair.
      {"\xF0\x9F\x8C\x8D globe", L"\xD83C\xDF0D globe"},
      {"caf\xC3\xA9", L"caf\u00E9"},
      // An embedded NUL is kept: the length is the string's, not up to the first zero.
      {nullptr, std::wstring(L"a\0b", 3)},
  };
  for (const auto& c : cases) {
    // The null test comes first because a std::string can't be built from a null pointer; the
    // explicit length 3 keeps the zero and the "b".
    const std::string utf8 = c.utf8 ? std::string(c.utf8) : std::string("a\0b", 3);
    // The globe's four bytes are U+1F30D: less 0x10000 that leaves 0xF30D, whose top bits give
    // 0xD83C and low ten bits 0xDF0D.
    EXPECT_EQ(Utf16Of(utf8), c.utf16) << utf8;
    EXPECT_EQ(Utf8Of(c.utf16), utf8) << utf8;
  }
  // Broken UTF-8 does not vanish: each bad byte shows as the replacement character.
  EXPECT_EQ(Utf16Of("a\xFF"
                    "b"),
            L"a\uFFFDb");
}

}  // namespace
}  // namespace zarn
