// The keyboard's map and state as the server has them, through xkbcommon: taken when the
// connection is made and kept current by XKB's notifications (a new keyboard, a changed map, a
// changed state, group switches included). No input method stands between the server and the
// program: every key press the window gets is read as it comes.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace zarn {

class TXKeymap {
 public:
  // Throws std::runtime_error when the server has no usable XKB.
  explicit TXKeymap(xcb_connection_t* c);
  ~TXKeymap();
  TXKeymap(const TXKeymap&) = delete;
  TXKeymap& operator=(const TXKeymap&) = delete;

  // Takes an event that is XKB's; false for any other.
  bool Handle(const xcb_generic_event_t* event);
  // A key's symbols, the key's current layout first, then the others in their order: each layout's
  // first two levels.
  std::vector<std::uint32_t> Symbols(xcb_keycode_t keycode) const;

 private:
  void Load();

  xcb_connection_t* c_;
  std::uint8_t firstEvent_ = 0;
  std::int32_t device_ = -1;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

}  // namespace zarn
