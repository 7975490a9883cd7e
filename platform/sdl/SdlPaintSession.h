// Painting into an SDL surface: each colour converted to the surface's pixel layout as it is
// written.
#pragma once

#include <optional>
#include <span>

#include "platform/PaintSession.h"
#include "platform/PixelLayout.h"

struct SDL_Surface;
struct SDL_PixelFormat;

namespace zarn {

// The layout of a surface's pixels; none for layouts that cannot be served (palettes, one byte per
// pixel).
std::optional<TPixelLayout> LayoutOf(const SDL_PixelFormat& format);

class TSdlPaintSession : public TPaintSession {
 public:
  // Paints the rectangles of `surface` (locked if it must be), of which width x height is painted.
  TSdlPaintSession(SDL_Surface* surface, const TPixelLayout& layout, std::int32_t width, std::int32_t height,
                   std::span<const TRect> rects);

 protected:
  void FillClipped(const TRect& rect, TColor color) override;
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override;

 private:
  std::uint8_t* At(std::int32_t x, std::int32_t y) const;

  SDL_Surface* surface_;
  TPixelLayout layout_;
};

}  // namespace zarn
