/*
 * Shows a message in a modal X window that draws its own text and button. The constructor breaks
 * the message into lines, derives the window's size from them and the font, and creates the window
 * unmapped; Run maps it and loops. Events come in by a detour: Run asks the host to read the
 * connection, the host hands the box's events back through Take, and Handle judges them.
 * dismissed_ carries the verdict to the loop and is not reset, so a box serves for one showing.
 * The host must outlive the box, whose destructor still calls it.
 */
#include "platform/x11/XErrorBox.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/QuitSignals.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XConnectionWait.h"
#include "platform/x11/XPixelFormat.h"

namespace zarn {
namespace {

constexpr std::int32_t kMargin = 16, kButtonWidth = 80, kButtonHeight = 26;
// Counted in Latin-1 bytes, one to a character, so a full line stays well below the 255 that one
// text request can carry.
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
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 = 0xE9, a
    // Latin-1 letter, while E2 82 AC becomes 0x20AC and shows as '?'. The second bound keeps a
    // sequence cut off by the end of the text from being read past it.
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
  // The top bit only marks events sent by another client, as a window manager's close request is,
  // so it is masked off before the type is compared.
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
  // The <= lets an empty message still give one empty line, and a final newline give an empty last
  // line.
  while (start <= message.size()) {
    const std::size_t newline = std::min(message.find('\n', start), message.size());
    std::string paragraph = message.substr(start, newline - start);
    while (paragraph.size() > columns) {
      // Searching from index `columns` itself allows a line of exactly that length when a space
      // follows it. With 10 columns "hello world foo" is cut at the space at 5, which is dropped,
      // leaving "world foo". `columns` must be at least 1, or a cut would not shorten the
      // paragraph.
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

TXErrorBox::TXErrorBox(TXErrorBoxHost& host, const std::string& title, const std::string& message)
    : host_(host), c_(host.Place().c), lines_(Lines(Latin1(message), kColumns)) {
  // "fixed" is the one font every X server has.
  font_ = xcb_generate_id(c_);
  // The open is checked because a refusal must be known here: font_ = 0 then means that no text is
  // drawn, and the default metrics still give the box a usable size.
  if (!Accepted(c_, xcb_open_font_checked(c_, font_, 5, "fixed"))) {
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
  // Three margins: above the text, between text and button, and below the button. One line of 13
  // pixels gives 13 + 48 + 26 = 87, so the button starts at 87 - 16 - 26 = 45, one margin below
  // the text's end at 29.
  height_ = static_cast<std::int32_t>(lines_.size()) * lineHeight_ + 3 * kMargin + kButtonHeight;
  button_ = {static_cast<std::int16_t>((width_ - kButtonWidth) / 2),
             static_cast<std::int16_t>(height_ - kMargin - kButtonHeight), kButtonWidth, kButtonHeight};

  // The colours of the windows' form and their text, in the window's pixels.
  const TXErrorBoxHost::TPlace place = host.Place();
  const TPixelLayout layout = LayoutOf(c_, place.visual, place.depth, place.colormap);
  face_ = layout.Pixel(0xF0F0F0);
  text_ = layout.Pixel(0x000000);
  shade_ = layout.Pixel(0x808080);

  // In the middle of the screen, above the program's windows.
  window_ = xcb_generate_id(c_);
  // The values must stand in the order of their mask bits. Border pixel and colour map are given
  // explicitly because a window whose depth or visual differs from its parent's cannot inherit
  // them.
  const std::uint32_t values[] = {face_, 0,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEYMAP_STATE,
                                  place.colormap};
  const std::int32_t left = (place.screen->width_in_pixels - width_) / 2;
  const std::int32_t top = (place.screen->height_in_pixels - height_) / 2;
  xcb_create_window(c_, place.depth, window_, place.screen->root, static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width_),
                    static_cast<std::uint16_t>(height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, place.visual.visual_id,
                    XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
  TWindowSettings settings;
  settings.left = left;
  settings.top = top;
  settings.width = width_;
  settings.height = height_;
  settings.designClientWidth = width_;
  settings.designClientHeight = height_;
  settings.caption = title;
  settings.stayOnTop = true;
  // Done before Run maps the window, since a window manager reads these properties when it is
  // asked to map it.
  host.DescribeDialog(window_, settings);
  gc_ = xcb_generate_id(c_);
  // The font stands last, so that without one its mask bit is left out and the other two values
  // keep their places.
  const std::uint32_t gcValues[] = {text_, face_, font_};
  xcb_create_gc(c_, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | (font_ ? std::uint32_t{XCB_GC_FONT} : 0u),
                gcValues);
}

TXErrorBox::~TXErrorBox() {
  xcb_free_gc(c_, gc_);
  if (font_) xcb_close_font(c_, font_);
  xcb_destroy_window(c_, window_);
  // Without a window manager the focus goes back to the window the box belongs to.
  host_.FocusWithoutWindowManager(0);
  // Nothing after this need write to the connection soon, and until it is flushed the box could
  // stay on the screen.
  xcb_flush(c_);
}

bool TXErrorBox::OnButton(std::int32_t x, std::int32_t y) const {
  // Left and top edges belong to the button, right and bottom do not: at x = 156 and width 80 it
  // reaches from 156 to 235.
  return x >= button_.x && x < button_.x + button_.width && y >= button_.y && y < button_.y + button_.height;
}

void TXErrorBox::Draw() {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (!font_ || line.empty()) continue;
    // The y given is the baseline, hence the ascent. Empty lines are skipped but still counted in
    // i, which keeps their gap.
    xcb_image_text_8(c_, static_cast<std::uint8_t>(std::min<std::size_t>(line.size(), 255)), window_, gc_, kMargin,
                     static_cast<std::int16_t>(kMargin + ascent_ + static_cast<std::int32_t>(i) * lineHeight_),
                     line.data());
  }
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &shade_);
  // An X outline covers one pixel more than its width and height, so one is taken off to stay
  // inside the area OnButton tests.
  const xcb_rectangle_t frame = {button_.x, button_.y, static_cast<std::uint16_t>(button_.width - 1),
                                 static_cast<std::uint16_t>(button_.height - 1)};
  xcb_poly_rectangle(c_, window_, gc_, 1, &frame);
  // Put back for the "OK" and for the next Draw, which expects the text colour in the context.
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &text_);
  if (font_) {
    xcb_image_text_8(c_, 2, window_, gc_, static_cast<std::int16_t>(button_.x + (button_.width - 2 * charWidth_) / 2),
                     static_cast<std::int16_t>(button_.y + (button_.height - lineHeight_) / 2 + ascent_), "OK");
  }
}

bool TXErrorBox::Handle(const xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_EXPOSE:
      // The count tells how many exposures are still to follow; the whole box is drawn once, at
      // the last of them.
      if (reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0) Draw();
      return false;
    // The focus waits for this event because the server refuses it to a window that is not
    // viewable.
    case XCB_MAP_NOTIFY: host_.FocusWithoutWindowManager(window_); return false;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      const std::vector<std::uint32_t> symbols =
          host_.FreshPress(*reinterpret_cast<const xcb_key_press_event_t*>(event));
      if (symbols.empty()) return false;
      const std::uint32_t symbol = symbols.front();
      return symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter || symbol == XKB_KEY_Escape;
    }
    case XCB_BUTTON_PRESS: {
      const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
      pressedOnButton_ = button->detail == 1 && OnButton(button->event_x, button->event_y);
      return false;
    }
    case XCB_BUTTON_RELEASE: {
      const auto* button = reinterpret_cast<const xcb_button_release_event_t*>(event);
      // A click needs the left button both pressed and released on OK. Dragging off before the
      // release cancels it, and any release ends the attempt.
      const bool clicked = pressedOnButton_ && button->detail == 1 && OnButton(button->event_x, button->event_y);
      pressedOnButton_ = false;
      return clicked;
    }
    case XCB_CLIENT_MESSAGE: return host_.AsksToClose(*reinterpret_cast<const xcb_client_message_event_t*>(event));
    default: return false;
  }
}

bool TXErrorBox::Take(const xcb_generic_event_t* event) {
  if (WindowOf(event) != window_) return false;
  if (Handle(event)) dismissed_ = true;
  // True means that the event was the box's, not that it dismissed it; that is left in dismissed_.
  return true;
}

void TXErrorBox::Run(const TBackend::TLoopStep* step) {
  xcb_map_window(c_, window_);
  TQuitSignals& quit = host_.QuitSignals();
  // The step that opened the box is late already: it runs at once.
  std::int64_t next = step ? host_.NowMs() : kForever;
  for (;;) {
    // A quit signal closes the box too; the event loop then takes it.
    if (quit.Pending()) return;
    // The box's own events are taken on the way; the other windows' events wake the step.
    const TWoken woken = WaitOnConnection(c_, quit.Fd(), next, [this, step](bool read) {
      host_.ReadEvents(read);
      // Waiting events count only with a step to take them; without one they would stay queued and
      // end each wait at once.
      return dismissed_ || (step && host_.EventsWaiting());
    });
    // Looked at before the step, so that the program does not run once more behind a box already
    // answered.
    if (dismissed_) return;
    if (woken == TWoken::Other) {
      if (!quit.Pending()) quit.Drain();  // its byte came late: the request was taken already
      continue;
    }
    if (!step) continue;
    // The step returns the time of its next run, which becomes the deadline of the next wait.
    next = (*step)();
    if (next < 0) return;  // the program has ended
  }
}

}  // namespace zarn
