// The standard error message box on X, drawn with core requests on the backend's connection: the
// application's title as its caption, the message, and an OK button. It is modal: it returns when
// the user has dismissed it (Enter, Escape, a click on OK, or the window manager's close), and
// while it is open the other windows get no input (their other events wait for the event loop).
#pragma once

#include <xcb/xcb.h>

#include <string>
#include <vector>

namespace zarn {

class TX11Backend;

class TXErrorBox {
 public:
  TXErrorBox(TX11Backend& backend, const std::string& title, const std::string& message);
  ~TXErrorBox();
  TXErrorBox(const TXErrorBox&) = delete;
  TXErrorBox& operator=(const TXErrorBox&) = delete;

  // Shows the box and returns once it is dismissed.
  void Run();

  // The message as lines of at most `columns` characters, broken at spaces where it can be.
  static std::vector<std::string> Lines(const std::string& message, std::size_t columns);

 private:
  // Handles an event of the box; true once the box is dismissed.
  bool Handle(const xcb_generic_event_t* event);
  void Draw();
  bool OnButton(std::int32_t x, std::int32_t y) const;

  TX11Backend& backend_;
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_font_t font_ = 0;
  std::vector<std::string> lines_;  // in Latin-1, the core font's encoding
  std::int32_t charWidth_ = 6, ascent_ = 10, lineHeight_ = 13;
  std::int32_t width_ = 0, height_ = 0;
  xcb_rectangle_t button_{};
  std::uint32_t face_ = 0, text_ = 0, shade_ = 0;
  bool pressedOnButton_ = false;
};

}  // namespace zarn
