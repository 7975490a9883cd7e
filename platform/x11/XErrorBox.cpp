#include "platform/x11/XErrorBox.h"

#include <poll.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/PixelLayout.h"
#include "platform/x11/X11Backend.h"

namespace zarn {
namespace {

constexpr std::int32_t kMargin = 16, kButtonWidth = 80, kButtonHeight = 26;
constexpr std::size_t kColumns = 60;

// UTF-8 as Latin-1, the encoding of the core fonts' first 256 characters; what it lacks shows as '?'.
std::string Latin1(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t code = byte;
    std::size_t length = 1;
    if (byte >= 0xF0)
      code = byte & 0x07, length = 4;
    else if (byte >= 0xE0)
      code = byte & 0x0F, length = 3;
    else if (byte >= 0xC0)
      code = byte & 0x1F, length = 2;
    else if (byte >= 0x80)
      code = '?';
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out += code < 0x100 ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

// The window of the events the box looks at; 0 for others.
xcb_window_t WindowOf(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: return reinterpret_cast<const xcb_expose_event_t*>(event)->window;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: return reinterpret_cast<const xcb_key_press_event_t*>(event)->event;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: return reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
    case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
    case XCB_CLIENT_MESSAGE: return reinterpret_cast<const xcb_client_message_event_t*>(event)->window;
    default: return 0;
  }
}

}  // namespace

std::vector<std::string> TXErrorBox::Lines(const std::string& message, std::size_t columns) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= message.size()) {
    const std::size_t newline = std::min(message.find('\n', start), message.size());
    std::string paragraph = message.substr(start, newline - start);
    while (paragraph.size() > columns) {
      std::size_t cut = paragraph.rfind(' ', columns);
      const bool atSpace = cut != std::string::npos && cut > 0;
      if (!atSpace) cut = columns;
      lines.push_back(paragraph.substr(0, cut));
      paragraph.erase(0, atSpace ? cut + 1 : cut);
    }
    lines.push_back(paragraph);
    start = newline + 1;
  }
  return lines;
}

TXErrorBox::TXErrorBox(TX11Backend& backend, const std::string& title, const std::string& message)
    : backend_(backend), c_(backend.c()), lines_(Lines(Latin1(message), kColumns)) {
  // "fixed" is the one font every X server has.
  font_ = xcb_generate_id(c_);
  if (xcb_generic_error_t* refused = xcb_request_check(c_, xcb_open_font_checked(c_, font_, 5, "fixed"))) {
    std::free(refused);
    font_ = 0;
  } else if (xcb_query_font_reply_t* font = xcb_query_font_reply(c_, xcb_query_font(c_, font_), nullptr)) {
    charWidth_ = std::max<std::int32_t>(font->max_bounds.character_width, 1);
    ascent_ = font->font_ascent;
    lineHeight_ = font->font_ascent + font->font_descent;
    std::free(font);
  }
  std::size_t longest = 0;
  for (const std::string& line : lines_) longest = std::max(longest, line.size());
  width_ = std::max<std::int32_t>(static_cast<std::int32_t>(longest) * charWidth_, 240) + 2 * kMargin;
  height_ = static_cast<std::int32_t>(lines_.size()) * lineHeight_ + 3 * kMargin + kButtonHeight;
  button_ = {static_cast<std::int16_t>((width_ - kButtonWidth) / 2),
             static_cast<std::int16_t>(height_ - kMargin - kButtonHeight), kButtonWidth, kButtonHeight};

  // The colours of the windows' form and their text, in the window's pixels.
  const xcb_screen_t* screen = backend.screen_;
  int bits = 32;
  for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c_)); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == backend.depth_) bits = f.data->bits_per_pixel;
  }
  const xcb_visualtype_t& v = backend.visual_;
  const TPixelLayout layout(bits == 24 ? 32 : bits, v.red_mask, v.green_mask, v.blue_mask);
  face_ = layout.Pixel(0xF0F0F0);
  text_ = layout.Pixel(0x000000);
  shade_ = layout.Pixel(0x808080);

  // In the middle of the screen, above the program's windows.
  window_ = xcb_generate_id(c_);
  const std::uint32_t values[] = {face_, 0,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEYMAP_STATE,
                                  backend.colormap_};
  const std::int32_t left = (screen->width_in_pixels - width_) / 2, top = (screen->height_in_pixels - height_) / 2;
  xcb_create_window(c_, backend.depth_, window_, screen->root, static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width_),
                    static_cast<std::uint16_t>(height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, v.visual_id,
                    XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
  TWindowSettings settings;
  settings.left = left;
  settings.top = top;
  settings.designClientWidth = width_;
  settings.designClientHeight = height_;
  settings.caption = title;
  settings.stayOnTop = true;
  backend.SetProperties(window_, settings, true);
  // Not to be resized: the least and the largest size are its size.
  backend.SetSizeHints(window_, left, top, width_, height_, true);
  // It belongs to the program's first window.
  if (!backend.windows_.empty()) {
    const xcb_window_t owner = backend.windows_.begin()->first;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
  }
  gc_ = xcb_generate_id(c_);
  const std::uint32_t gcValues[] = {text_, face_, font_};
  xcb_create_gc(c_, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | (font_ ? std::uint32_t{XCB_GC_FONT} : 0u),
                gcValues);
}

TXErrorBox::~TXErrorBox() {
  xcb_free_gc(c_, gc_);
  if (font_) xcb_close_font(c_, font_);
  xcb_destroy_window(c_, window_);
  // Without a window manager the focus goes back to the window the box belongs to.
  if (!backend_.windows_.empty() && !backend_.WindowManagerRunning()) {
    backend_.GiveFocus(backend_.windows_.begin()->first);
  }
  xcb_flush(c_);
}

bool TXErrorBox::OnButton(std::int32_t x, std::int32_t y) const {
  return x >= button_.x && x < button_.x + button_.width && y >= button_.y && y < button_.y + button_.height;
}

void TXErrorBox::Draw() {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (!font_ || line.empty()) continue;
    xcb_image_text_8(c_, static_cast<std::uint8_t>(std::min<std::size_t>(line.size(), 255)), window_, gc_, kMargin,
                     static_cast<std::int16_t>(kMargin + ascent_ + static_cast<std::int32_t>(i) * lineHeight_),
                     line.data());
  }
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &shade_);
  const xcb_rectangle_t frame = {button_.x, button_.y, static_cast<std::uint16_t>(button_.width - 1),
                                 static_cast<std::uint16_t>(button_.height - 1)};
  xcb_poly_rectangle(c_, window_, gc_, 1, &frame);
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &text_);
  if (font_) {
    xcb_image_text_8(c_, 2, window_, gc_, static_cast<std::int16_t>(button_.x + (button_.width - 2 * charWidth_) / 2),
                     static_cast<std::int16_t>(button_.y + (button_.height - lineHeight_) / 2 + ascent_), "OK");
  }
}

bool TXErrorBox::Handle(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_EXPOSE:
      if (reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0) Draw();
      return false;
    case XCB_MAP_NOTIFY:
      if (!backend_.WindowManagerRunning()) backend_.GiveFocus(window_);
      return false;
    case XCB_KEY_PRESS: {
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
      if (!backend_.keyboard_.Press(key->detail, key->time)) return false;
      const std::vector<std::uint32_t> symbols = backend_.keys_->Symbols(key->detail);
      if (symbols.empty()) return false;
      const std::uint32_t symbol = symbols.front();
      return symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter || symbol == XKB_KEY_Escape;
    }
    case XCB_KEY_RELEASE: {
      const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
      backend_.keyboard_.Release(key->detail, key->time);
      return false;
    }
    case XCB_BUTTON_PRESS: {
      const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
      pressedOnButton_ = button->detail == 1 && OnButton(button->event_x, button->event_y);
      return false;
    }
    case XCB_BUTTON_RELEASE: {
      const auto* button = reinterpret_cast<const xcb_button_release_event_t*>(event);
      const bool clicked = pressedOnButton_ && button->detail == 1 && OnButton(button->event_x, button->event_y);
      pressedOnButton_ = false;
      return clicked;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (message->type != backend_.atoms_[TX11Backend::kWmProtocols] || message->format != 32) return false;
      if (message->data.data32[0] == backend_.atoms_[TX11Backend::kWmDeleteWindow]) return true;
      if (message->data.data32[0] == backend_.atoms_[TX11Backend::kNetWmPing]) backend_.AnswerPing(*message);
      return false;
    }
    default: return false;
  }
}

void TXErrorBox::Run() {
  xcb_map_window(c_, window_);
  bool dismissed = false;
  while (!dismissed) {
    xcb_flush(c_);
    // A quit signal closes the box too; the event loop then takes it.
    if (backend_.quitSignals_.Pending()) return;
    xcb_generic_event_t* event = xcb_poll_for_queued_event(c_);
    if (!event) {
      pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {backend_.quitSignals_.Fd(), POLLIN, 0}};
      poll(fds, 2, -1);
      if (fds[1].revents != 0 && !backend_.quitSignals_.Pending()) backend_.quitSignals_.Drain();
      if (fds[0].revents != 0) event = xcb_poll_for_event(c_);
    }
    if (event) {
      const std::size_t before = backend_.ready_.size();
      try {
        if (WindowOf(event) == window_) {
          dismissed = Handle(event);
        } else {
          backend_.Handle(event);
          // The other windows get no input while the box is open.
          const auto input = [](const TWindowEvent& e) {
            using Kind = TWindowEvent::Kind;
            return e.kind == Kind::KeyDown || e.kind == Kind::MouseDown || e.kind == Kind::MouseUp;
          };
          backend_.ready_.erase(std::remove_if(backend_.ready_.begin() + static_cast<std::ptrdiff_t>(before),
                                               backend_.ready_.end(), input),
                                backend_.ready_.end());
        }
      } catch (...) {
        std::free(event);
        throw;
      }
      std::free(event);
    }
    if (xcb_connection_has_error(c_)) {
      throw std::runtime_error("lost the connection to the X server \"" + backend_.displayName_ + "\"");
    }
  }
}

}  // namespace zarn
