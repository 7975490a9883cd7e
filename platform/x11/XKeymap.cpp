#include "platform/x11/XKeymap.h"

// xcb's XKB header names a field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <stdexcept>

namespace zarn {
namespace {

// What every XKB event begins with.
struct TXkbEventHead {
  std::uint8_t response_type;
  std::uint8_t xkbType;
  std::uint16_t sequence;
  xcb_timestamp_t time;
  std::uint8_t deviceID;
};

}  // namespace

TXKeymap::TXKeymap(xcb_connection_t* c) : c_(c) {
  if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent_, nullptr)) {
    throw std::runtime_error("the X server has no usable keyboard extension (XKB)");
  }
  device_ = xkb_x11_get_core_keyboard_device_id(c);
  // The map comes from the server, so no file of this machine's is read: no include paths, no
  // names from the environment.
  context_ = xkb_context_new(
      static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  if (device_ < 0 || !context_) throw std::runtime_error("cannot read the keyboard of the X server");
  Load();
  if (!keymap_) throw std::runtime_error("cannot read the keyboard map of the X server");
  // A new keyboard, a changed map and every change of state that can change a key's symbols.
  constexpr std::uint16_t kEvents =
      XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr std::uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                      XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                      XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                      XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  constexpr std::uint16_t kStateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                        XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                        XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = details.stateDetails = kStateParts;
  xcb_xkb_select_events_aux(c, static_cast<xcb_xkb_device_spec_t>(device_), kEvents, 0, 0, kMapParts, kMapParts,
                            &details);
  // A held key then sends presses only, no releases between them: a repeat is not a fresh press.
  // (Its reply says which flags the server took: nothing is done differently without it.)
  xcb_discard_reply(c, xcb_xkb_per_client_flags(c, static_cast<xcb_xkb_device_spec_t>(device_),
                                                XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                           .sequence);
}

TXKeymap::~TXKeymap() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

void TXKeymap::Load() {
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, c_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, c_, device_) : nullptr;
  if (!state) {
    // The old map stays: better a map a moment old than none.
    xkb_keymap_unref(keymap);
    return;
  }
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
}

bool TXKeymap::Handle(const xcb_generic_event_t* event) {
  if ((event->response_type & 0x7f) != firstEvent_) return false;
  const auto* head = reinterpret_cast<const TXkbEventHead*>(event);
  if (head->deviceID != device_) return true;
  switch (head->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY: Load(); break;
    case XCB_XKB_STATE_NOTIFY: {
      const auto* s = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
      xkb_state_update_mask(state_, s->baseMods, s->latchedMods, s->lockedMods,
                            static_cast<xkb_layout_index_t>(s->baseGroup),
                            static_cast<xkb_layout_index_t>(s->latchedGroup), s->lockedGroup);
      break;
    }
    default: break;
  }
  return true;
}

std::vector<std::uint32_t> TXKeymap::Symbols(xcb_keycode_t keycode) const {
  std::vector<std::uint32_t> symbols;
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, keycode);
  const xkb_layout_index_t current = xkb_state_key_get_layout(state_, keycode);
  auto add = [&](xkb_layout_index_t layout) {
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, level, &syms);
      for (int i = 0; i < count; ++i) symbols.push_back(syms[i]);
    }
  };
  if (current != XKB_LAYOUT_INVALID) add(current);
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    if (layout != current) add(layout);
  }
  return symbols;
}

}  // namespace zarn
