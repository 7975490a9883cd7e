// The keyboard rules of the X window: a key's code and shift state from its symbols and the
// modifiers held, and which of the presses the window receives count (any key closes the globe's
// window, but not a key that was already down when the focus came, nor a key's auto-repeat).
#include "platform/x11/XKeyPresses.h"

#include <gtest/gtest.h>
#include <xcb/xproto.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <sstream>
#include <string>
#include <vector>

namespace zarn {
namespace {

constexpr std::uint16_t Letter(char c) { return static_cast<std::uint16_t>(vk::KeyA + (c - 'A')); }
constexpr std::uint16_t Digit(int d) { return static_cast<std::uint16_t>(vk::Key0 + d); }
constexpr std::uint16_t F(int n) { return static_cast<std::uint16_t>(vk::F1 + n - 1); }

TEST(XKeys, CodeAndShiftStateOfAPress) {
  struct Case {
    std::vector<std::uint32_t> keysyms;  // the key's symbols: unshifted, shifted, then other groups
    unsigned state;                      // the modifiers held before the press
    std::uint16_t key;
    TShiftState shift;
  };
  const Case cases[] = {
      {{XKB_KEY_a, XKB_KEY_A}, 0, vk::KeyA, 0},
      {{XKB_KEY_z, XKB_KEY_Z}, XCB_MOD_MASK_SHIFT, Letter('Z'), ssShift},
      {{XKB_KEY_0}, 0, Digit(0), 0},
      {{XKB_KEY_9}, 0, Digit(9), 0},
      // Tab is focus navigation unless Ctrl or Alt is held: those must reach the shift state.
      {{XKB_KEY_Tab, XKB_KEY_ISO_Left_Tab}, 0, vk::Tab, 0},
      {{XKB_KEY_Tab, XKB_KEY_ISO_Left_Tab}, XCB_MOD_MASK_1, vk::Tab, ssAlt},
      {{XKB_KEY_Tab, XKB_KEY_ISO_Left_Tab}, XCB_MOD_MASK_CONTROL, vk::Tab, ssCtrl},
      {{XKB_KEY_Tab, XKB_KEY_ISO_Left_Tab},
       XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
       vk::Tab,
       ssShift | ssCtrl | ssAlt},
      {{XKB_KEY_ISO_Left_Tab}, XCB_MOD_MASK_SHIFT, vk::Tab, ssShift},
      // Caps Lock, Num Lock (Mod2) and AltGr (Mod5) are no shift state.
      {{XKB_KEY_Tab}, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_MOD_MASK_5, vk::Tab, 0},
      {{XKB_KEY_e, XKB_KEY_E, XKB_KEY_EuroSign}, XCB_MOD_MASK_5, Letter('E'), 0},
      // A modifier key counts itself as held.
      {{XKB_KEY_Alt_L, XKB_KEY_Meta_L}, 0, vk::Menu, ssAlt},
      {{XKB_KEY_Alt_R}, XCB_MOD_MASK_CONTROL, vk::Menu, ssAlt | ssCtrl},
      {{XKB_KEY_Shift_L}, 0, vk::Shift, ssShift},
      {{XKB_KEY_Control_R}, XCB_MOD_MASK_SHIFT, vk::Control, ssShift | ssCtrl},
      {{XKB_KEY_ISO_Level3_Shift}, 0, vk::Unknown, 0},
      // The first symbol that has a code wins: a French digit row, a Russian key with a Latin group.
      {{XKB_KEY_ampersand, XKB_KEY_1}, 0, Digit(1), 0},
      {{XKB_KEY_Cyrillic_ef, XKB_KEY_Cyrillic_EF, XKB_KEY_a, XKB_KEY_A}, 0, vk::KeyA, 0},
      // Keys without a code are still presses (they close the window); they come as Unknown.
      {{XKB_KEY_dead_circumflex, XKB_KEY_degree}, 0, vk::Unknown, 0},
      {{XKB_KEY_dead_acute, XKB_KEY_dead_grave}, XCB_MOD_MASK_1, vk::Unknown, ssAlt},
      {{XKB_KEY_Multi_key}, 0, vk::Unknown, 0},
      {{XKB_KEY_Zenkaku_Hankaku}, 0, vk::Unknown, 0},
      {{XKB_KEY_NoSymbol, XKB_KEY_NoSymbol}, 0, vk::Unknown, 0},
      {{}, 0, vk::Unknown, 0},
      {{XKB_KEY_F1}, 0, F(1), 0},
      {{XKB_KEY_F10}, 0, F(10), 0},
      {{XKB_KEY_F24}, 0, F(24), 0},
      {{XKB_KEY_F25}, 0, vk::Unknown, 0},
      {{XKB_KEY_KP_0}, 0, vk::Numpad0, 0},
      {{XKB_KEY_KP_End, XKB_KEY_KP_1}, XCB_MOD_MASK_2, vk::End, 0},
      {{XKB_KEY_KP_Enter}, 0, vk::Return, 0},
      {{XKB_KEY_Return}, 0, vk::Return, 0},
      {{XKB_KEY_Escape}, 0, vk::Escape, 0},
      {{XKB_KEY_space}, 0, vk::Space, 0},
      {{XKB_KEY_Up}, 0, vk::Up, 0},
      {{XKB_KEY_Super_L}, 0, vk::LWin, 0},
      {{XKB_KEY_Menu}, 0, vk::Apps, 0},
      {{XKB_KEY_grave, XKB_KEY_asciitilde}, 0, vk::Oem3, 0},
      {{XKB_KEY_apostrophe, XKB_KEY_quotedbl}, 0, vk::Oem7, 0},
  };
  for (const Case& c : cases) {
    const std::uint16_t key = VirtualKeyOfKeysyms(c.keysyms);
    const std::string where = testing::PrintToString(c.keysyms) + " state " + std::to_string(c.state);
    EXPECT_EQ(key, c.key) << where;
    EXPECT_EQ(ShiftStateOfX(c.state, key), c.shift) << where;
  }
}

// Runs a script of keyboard events through TXKeyPresses and answers, for each press, whether it
// counts ('y') or not ('n'). Steps: "F:38,50" the focus comes with keycodes 38 and 50 down
// ("F:" none), "+38" a press, "-38" a release; "@t" gives the server time (otherwise the step's
// number, so that no two events share a time).
std::string Counted(const std::string& script) {
  TXKeyPresses keyboard;
  std::string counted;
  std::istringstream steps(script);
  std::string step;
  for (unsigned long n = 1; steps >> step; ++n) {
    if (step.starts_with("F:")) {
      char keys[32] = {};
      std::istringstream down(step.substr(2));
      for (std::string code; std::getline(down, code, ',');) {
        const unsigned k = std::stoul(code);
        keys[k / 8] = static_cast<char>(keys[k / 8] | (1 << (k % 8)));
      }
      keyboard.SetKeymap(keys);
      continue;
    }
    const std::size_t at = step.find('@');
    const unsigned keycode = std::stoul(step.substr(1, at == std::string::npos ? std::string::npos : at - 1));
    const unsigned long time = at == std::string::npos ? n : std::stoul(step.substr(at + 1));
    if (step[0] == '+')
      counted += keyboard.Press(keycode, time) ? 'y' : 'n';
    else
      keyboard.Release(keycode, time);
  }
  return counted;
}

TEST(XKeys, WhichPressesCount) {
  struct Case {
    const char* what;
    const char* script;
    const char* counted;
  };
  const Case cases[] = {
      {"a press after the focus", "F: +38 -38 +38", "yy"},
      {"a key down at focus and its repeats do not; its next press does", "F:38 +38 +38 -38 +38", "nny"},
      {"its release alone is nothing", "F:38 -38", ""},
      {"another key while one held since the focus", "F:38 +40 +38 -40 +40", "yny"},
      {"repeat announced by a release at the same time", "F: +38@5 -38@9 +38@9 -38@12 +38@20", "yny"},
      {"the same time on another key is no repeat", "F: +38@5 -38@9 +40@9", "yy"},
      {"events sent with CurrentTime are no repeats", "F: +38@0 -38@0 +38@0", "yy"},
      {"the focus comes back with the key still down", "F: +38 F:38 +38 -38 +38", "yny"},
      {"a key released while the focus was away", "F:38 F: +38", "y"},
      // A dead key or Compose starts a sequence in the input method: still a press. The method
      // hands its composed text over as a press of keycode 0, which is no key.
      {"compose start, then the composed letter", "F: +49 -49 +38 +0 -38", "yyn"},
      {"Compose, two keys, the text", "F: +108 -108 +20 -20 +38 +0 -38", "yyyn"},
      {"keycodes at the edges", "F: +8 +255 +7 +0", "yynn"},
      {"the last keycode down at focus", "F:255,8 +255 +8", "nn"},
  };
  for (const Case& c : cases) EXPECT_EQ(Counted(c.script), c.counted) << c.what << ": " << c.script;
}

}  // namespace
}  // namespace zarn
