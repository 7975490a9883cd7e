#include "platform/sdl/SdlPaintSession.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace zarn {

namespace {

// An 8-bit channel into the bits of `mask`: wider channels get it in their top bits.
void Channel(std::uint32_t mask, std::uint8_t& loss, std::uint8_t& shift) {
  const int bits = std::popcount(mask), lowest = std::countr_zero(mask);
  loss = static_cast<std::uint8_t>(bits >= 8 ? 0 : 8 - bits);
  shift = static_cast<std::uint8_t>(bits >= 8 ? lowest + bits - 8 : lowest);
}

}  // namespace

bool TPixelLayout::Of(const SDL_PixelFormat& f, TPixelLayout& layout) {
  if (f.palette || f.BytesPerPixel < 2 || f.BytesPerPixel > 4 || !f.Rmask || !f.Gmask || !f.Bmask) return false;
  layout = {};
  Channel(f.Rmask, layout.redLoss, layout.redShift);
  Channel(f.Gmask, layout.greenLoss, layout.greenShift);
  Channel(f.Bmask, layout.blueLoss, layout.blueShift);
  layout.alpha = f.Amask;
  using Kind = TPixelLayout::Kind;
  if (f.BytesPerPixel == 2) {
    layout.kind = Kind::Packed16;
  } else if (f.BytesPerPixel == 3) {
    layout.kind = Kind::Packed24;
  } else if (f.Amask == 0 && f.Gmask == 0x0000FF00 && f.Rmask == 0x000000FF && f.Bmask == 0x00FF0000) {
    layout.kind = Kind::SameAsColor;
  } else if (f.Amask == 0 && f.Gmask == 0x0000FF00 && f.Rmask == 0x00FF0000 && f.Bmask == 0x000000FF) {
    layout.kind = Kind::SwapRedBlue;  // the usual layout of an X11 window at depth 24
  } else {
    layout.kind = Kind::Packed32;
  }
  return true;
}

std::unique_ptr<TSdlPaintSession> TSdlPaintSession::Begin(SDL_Window* window, std::int32_t width,
                                                          std::int32_t height, std::span<const TRect> rects) {
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface || !surface->format || !surface->pixels) return nullptr;
  TPixelLayout layout;
  if (!TPixelLayout::Of(*surface->format, layout)) {
    SDL_SetError("Unsupported window pixel format %s", SDL_GetPixelFormatName(surface->format->format));
    return nullptr;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return nullptr;
  // The surface may lag behind the client size until the resize reaches us: paint what both have.
  return std::make_unique<TSdlPaintSession>(window, surface, layout, std::min(width, surface->w),
                                            std::min(height, surface->h), rects);
}

TSdlPaintSession::TSdlPaintSession(SDL_Window* window, SDL_Surface* surface, const TPixelLayout& layout,
                                   std::int32_t width, std::int32_t height, std::span<const TRect> rects)
    : TPaintSession(width, height, rects), window_(window), surface_(surface), layout_(layout) {}

TSdlPaintSession::~TSdlPaintSession() {
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  std::vector<SDL_Rect> rects;
  rects.reserve(Rects().size());
  for (const TRect& r : Rects()) rects.push_back({r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top});
  const bool ok = rects.empty() || SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) == 0;
  if (failed_) *failed_ = !ok;
}

std::uint8_t* TSdlPaintSession::Row(std::int32_t y) const {
  return static_cast<std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
}

void TSdlPaintSession::FillClipped(const TRect& r, TColor color) {
  const std::uint32_t pixel = layout_.kind == TPixelLayout::Kind::SameAsColor ? color : layout_.Pixel(color);
  const std::size_t count = static_cast<std::size_t>(r.Right - r.Left);
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    std::uint8_t* row = Row(y);
    switch (layout_.kind) {
      case TPixelLayout::Kind::Packed16: {
        auto* dst = reinterpret_cast<std::uint16_t*>(row) + r.Left;
        std::fill(dst, dst + count, static_cast<std::uint16_t>(pixel));
        break;
      }
      case TPixelLayout::Kind::Packed24:
        for (std::size_t x = 0; x < count; ++x) {
          std::uint8_t* p = row + (r.Left + x) * 3;
          p[0] = static_cast<std::uint8_t>(pixel);
          p[1] = static_cast<std::uint8_t>(pixel >> 8);
          p[2] = static_cast<std::uint8_t>(pixel >> 16);
        }
        break;
      default: {
        auto* dst = reinterpret_cast<std::uint32_t*>(row) + r.Left;
        std::fill(dst, dst + count, pixel);
      }
    }
  }
}

void TSdlPaintSession::CopyClipped(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  const std::size_t count = static_cast<std::size_t>(r.Right - r.Left);
  const TPixelLayout l = layout_;  // a local copy: the loops keep it in registers
  for (std::int32_t y = r.Top; y < r.Bottom; ++y, pixels += pitch) {
    const TColor* __restrict src = pixels;
    std::uint8_t* row = Row(y);
    switch (l.kind) {
      case TPixelLayout::Kind::SameAsColor:
        std::memcpy(row + r.Left * 4, src, count * 4);
        break;
      case TPixelLayout::Kind::SwapRedBlue: {
        // 0x00BBGGRR to 0x00RRGGBB; written out so that the loop vectorises.
        auto* __restrict dst = reinterpret_cast<std::uint32_t*>(row) + r.Left;
        for (std::size_t x = 0; x < count; ++x) {
          const std::uint32_t c = src[x];
          dst[x] = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        }
        break;
      }
      case TPixelLayout::Kind::Packed32: {
        auto* __restrict dst = reinterpret_cast<std::uint32_t*>(row) + r.Left;
        for (std::size_t x = 0; x < count; ++x) dst[x] = l.Pixel(src[x]);
        break;
      }
      case TPixelLayout::Kind::Packed24:
        for (std::size_t x = 0; x < count; ++x) {
          const std::uint32_t pixel = l.Pixel(src[x]);
          std::uint8_t* p = row + (r.Left + x) * 3;
          p[0] = static_cast<std::uint8_t>(pixel);
          p[1] = static_cast<std::uint8_t>(pixel >> 8);
          p[2] = static_cast<std::uint8_t>(pixel >> 16);
        }
        break;
      case TPixelLayout::Kind::Packed16: {
        auto* __restrict dst = reinterpret_cast<std::uint16_t*>(row) + r.Left;
        for (std::size_t x = 0; x < count; ++x) dst[x] = static_cast<std::uint16_t>(l.Pixel(src[x]));
        break;
      }
    }
  }
}

}  // namespace zarn
