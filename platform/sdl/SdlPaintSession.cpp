/*
 * Writes fills and copied pictures into an SDL surface row by row: At finds where a row starts and
 * the layout, obtained beforehand from LayoutOf, converts the colours.
 */
#include "platform/sdl/SdlPaintSession.h"

#include <SDL2/SDL.h>

namespace zarn {

std::optional<TPixelLayout> LayoutOf(const SDL_PixelFormat& f) {
  // A zero alpha mask is accepted, a zero colour mask is not.
  if (f.palette || f.BytesPerPixel < 2 || f.BytesPerPixel > 4 || !f.Rmask || !f.Gmask || !f.Bmask) return std::nullopt;
  return TPixelLayout(f.BytesPerPixel * 8, f.Rmask, f.Gmask, f.Bmask, f.Amask);
}

TSdlPaintSession::TSdlPaintSession(SDL_Surface* surface, const TPixelLayout& layout, std::int32_t width,
                                   std::int32_t height, std::span<const TRect> rects)
    : TPaintSession(width, height, rects), surface_(surface), layout_(layout) {}

// The surface's pitch is in bytes; widening before multiplying keeps large offsets from
// overflowing 32 bits.
std::uint8_t* TSdlPaintSession::At(std::int32_t x, std::int32_t y) const {
  return static_cast<std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch +
         static_cast<std::ptrdiff_t>(x) * surface_->format->BytesPerPixel;
}

void TSdlPaintSession::FillClipped(const TRect& r, TColor color) {
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) layout_.FillRow(At(r.Left, y), color, r.Right - r.Left);
}

void TSdlPaintSession::CopyClipped(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  // This pitch counts pixels, not bytes, because it advances a TColor pointer.
  for (std::int32_t y = r.Top; y < r.Bottom; ++y, pixels += pitch) {
    layout_.ConvertRow(At(r.Left, y), pixels, r.Right - r.Left);
  }
}

}  // namespace zarn
