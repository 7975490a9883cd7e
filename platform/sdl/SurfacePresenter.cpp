#include "platform/sdl/SurfacePresenter.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sdl/SdlPaintSession.h"

namespace zarn {

// Unlocks the surface and presents the rectangles when it ends, telling the presenter whether SDL
// took them.
class TSurfacePresenter::TSession final : public TSdlPaintSession {
 public:
  TSession(TSurfacePresenter& presenter, SDL_Surface* surface, const TPixelLayout& layout, std::int32_t width,
           std::int32_t height, std::span<const TRect> rects)
      : TSdlPaintSession(surface, layout, width, height, rects), presenter_(presenter), surface_(surface) {}
  ~TSession() override {
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    std::vector<SDL_Rect> rects;
    rects.reserve(Rects().size());
    for (const TRect& r : Rects()) rects.push_back({r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top});
    presenter_.lastRefused_ = !rects.empty() && SDL_UpdateWindowSurfaceRects(presenter_.window_, rects.data(),
                                                                             static_cast<int>(rects.size())) != 0;
  }

 private:
  TSurfacePresenter& presenter_;
  SDL_Surface* surface_;
};

TSurfacePresenter::TSurfacePresenter(SDL_Window* window) : window_(window) {
  // The surface is set up before the window is shown (SDL would otherwise re-create the window).
  if (!SDL_GetWindowSurface(window)) {
    throw std::runtime_error(std::string("cannot show pictures in the window: ") + SDL_GetError());
  }
}

std::unique_ptr<TPaintSession> TSurfacePresenter::Begin(std::int32_t width, std::int32_t height,
                                                        std::span<const TRect> rects) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || !surface->format || !surface->pixels) return nullptr;
  const std::optional<TPixelLayout> layout = LayoutOf(*surface->format);
  if (!layout) {
    SDL_SetError("Unsupported window pixel format %s", SDL_GetPixelFormatName(surface->format->format));
    return nullptr;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return nullptr;
  // The surface may lag behind the client size until the resize reaches us: paint what both have.
  width = std::min(width, surface->w);
  height = std::min(height, surface->h);
  const TRect all[] = {{0, 0, width, height}};
  return std::make_unique<TSession>(*this, surface, *layout, width, height,
                                    lastRefused_ ? std::span<const TRect>(all) : rects);
}

}  // namespace zarn
