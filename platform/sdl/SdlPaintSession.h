// Painting an SDL window's client area where SDL's video driver is not X11 (on X the backend has
// its own presenter): straight into the window's surface, converting each colour to the surface's
// pixel layout as it is written, then presenting the painted rectangles.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/PaintSession.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_PixelFormat;

namespace zarn {

// How a TColor becomes a pixel of a surface: each 8-bit channel loses its low bits and moves to
// its place; alpha, if the surface has any, is opaque.
struct TPixelLayout {
  enum class Kind : std::uint8_t { SameAsColor, SwapRedBlue, Packed32, Packed24, Packed16 };
  Kind kind = Kind::SameAsColor;
  std::uint8_t redLoss = 0, greenLoss = 0, blueLoss = 0;
  std::uint8_t redShift = 0, greenShift = 0, blueShift = 0;
  std::uint32_t alpha = 0;

  // False for layouts that cannot be served: palettes, one byte per pixel.
  static bool Of(const SDL_PixelFormat& format, TPixelLayout& layout);
  std::uint32_t Pixel(TColor c) const {
    return ((c & 0xFFu) >> redLoss) << redShift | (((c >> 8) & 0xFFu) >> greenLoss) << greenShift |
           (((c >> 16) & 0xFFu) >> blueLoss) << blueShift | alpha;
  }
};

class TSdlPaintSession : public TPaintSession {
 public:
  // Null when the window has no surface to paint into, its layout cannot be served or it cannot be
  // locked; SDL_GetError says why.
  static std::unique_ptr<TSdlPaintSession> Begin(SDL_Window* window, std::int32_t width, std::int32_t height,
                                                 std::span<const TRect> rects);
  // Unlocks the surface and presents the rectangles.
  ~TSdlPaintSession() override;

  TSdlPaintSession(SDL_Window* window, SDL_Surface* surface, const TPixelLayout& layout, std::int32_t width,
                   std::int32_t height, std::span<const TRect> rects);
  // Where the outcome of presenting goes when the session ends: true if SDL refused the
  // rectangles, false if it took them.
  void ReportFailureTo(bool* failed) { failed_ = failed; }

 protected:
  void FillClipped(const TRect& rect, TColor color) override;
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override;

 private:
  std::uint8_t* Row(std::int32_t y) const;

  SDL_Window* window_;
  SDL_Surface* surface_;
  TPixelLayout layout_;
  bool* failed_ = nullptr;
};

}  // namespace zarn
