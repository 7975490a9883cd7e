// Shows a window through SDL's window surface, where SDL's video driver is not X11 (on X the
// backend has its own presenter): sessions paint straight into the surface and present the
// painted rectangles.
#pragma once

#include "platform/sdl/Presenter.h"

struct SDL_Window;

namespace zarn {

class TSurfacePresenter final : public TPresenter {
 public:
  // Throws std::runtime_error when SDL cannot give the window a surface.
  explicit TSurfacePresenter(SDL_Window* window);

  // Null when the surface is gone, its layout cannot be served or it cannot be locked. After a
  // presentation SDL refused, what the window shows is unknown: the next session paints all of it.
  std::unique_ptr<TPaintSession> Begin(std::int32_t width, std::int32_t height, std::span<const TRect> rects) override;

 private:
  class TSession;

  SDL_Window* window_;
  bool lastRefused_ = false;
};

}  // namespace zarn
