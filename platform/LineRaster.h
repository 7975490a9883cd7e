// Rasterises one straight line into a picture: Bresenham's pixels, clipped exactly to the picture
// for end points anywhere in the 32-bit range, with pen width, solid or dotted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

namespace zarn {

// The colours are pixels as the picture stores them (TBitmap::Stored).
struct TLineStyle {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  std::int32_t Width = 1;
  TColor GapColor = clWhite;  // used for the off pixels of a pattern when FillGaps
  bool FillGaps = true;
};

// How far a pen of the given width reaches from each pixel of the 1-pixel line: a square of
// `before` pixels to the left and above and `after` to the right and below (both 0 for a width of 1
// or less).
struct TPenReach {
  std::int32_t before, after;
};
inline TPenReach PenReach(std::int32_t width) {
  const std::int32_t extra = width > 1 ? width - 1 : 0;
  return {extra / 2, extra - extra / 2};
}

// Any line in any style, as DrawLine below: clipped exactly, wider pens, dotted or solid. Never
// inlined: DrawLine's callers stay small, with nothing of this path kept in their registers.
[[gnu::noinline]] void DrawLineAnywhere(TBitmap& bitmap, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                        std::int32_t y1, const TLineStyle& style, std::uint32_t& phase);

// Draws the line from (x0, y0) to (x1, y1). A 1-pixel line leaves out its end pixel, so that a
// polyline sets each pixel once and a pattern runs on from segment to segment; `phase` is the
// pattern position of the first pixel and comes back advanced past the line. A wider line is a
// square pen stamped at every pixel of the 1-pixel line, end included, so joins have no gaps.
// Only pixels inside the picture are written; no time is spent on pixels outside it.
//
// Step i (0 to the longer extent dM) of a line sits at major offset i and minor offset
// floor((2·i·dN + dM) / (2·dM)), dN the shorter extent: i·dN/dM rounded to nearest, halves away
// from the start (Bresenham's pixels).
//
// Most lines of a picture lie wholly inside it and use a solid or dotted 1-pixel pen or a solid
// 2-pixel one: those are drawn here, inline in the caller, with no clipping and a plain Bresenham
// walk over pixel offsets, and true comes back: every pixel the pen reaches from the line (its end
// points' box widened by PenReach) lies inside the picture. The rest go to DrawLineAnywhere, and
// false comes back.
inline bool DrawLine(TBitmap& bitmap, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     const TLineStyle& style, std::uint32_t& phase) {
  const bool wide = style.Width > 1;
  const bool usual = wide ? style.Width == 2 : style.Style == TPenStyle::psSolid || style.Style == TPenStyle::psDot;
  // The 2-pixel pen covers its centre and the pixels right of and below it.
  const std::int32_t right = bitmap.Width() - (wide ? 1 : 0), bottom = bitmap.Height() - (wide ? 1 : 0);
  if (!usual || x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0 || x0 >= right || x1 >= right || y0 >= bottom || y1 >= bottom) {
    DrawLineAnywhere(bitmap, x0, y0, x1, y1, style, phase);
    return false;
  }
  // Both ends inside: every difference and offset below fits easily in 64 bits.
  const std::int64_t dx = std::int64_t(x1) - x0, dy = std::int64_t(y1) - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const std::int64_t dM = xMajor ? adx : ady, dN = xMajor ? ady : adx;
  const std::ptrdiff_t stride = bitmap.Width();
  const std::ptrdiff_t stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -stride : stride;
  const std::ptrdiff_t majorStep = xMajor ? stepX : stepY, minorStep = xMajor ? stepY : stepX;
  TColor* const pixels = bitmap.Row(0);
  std::ptrdiff_t at = y0 * stride + x0;
  // With r - dM 2·dM times the fractional part of the minor offset less one half, e is
  // 2·dM - 1 - r: a step moves on the minor axis where e goes below 0, and its sign bit, spread,
  // is the mask of that move.
  std::int64_t e = dM - 1;
  const std::int64_t twoM = 2 * dM, twoN = 2 * dN;
  // Steps to the next pixel. Without a branch: whether a step moves on the minor axis follows no
  // pattern a predictor learns from lines a few pixels long.
  auto next = [&] {
    e -= twoN;
    const std::int64_t minor = e >> 63;  // all ones or none
    e += twoM & minor;
    at += majorStep + (minorStep & minor);
  };
  const TColor c = style.Color;
  if (wide) {
    // The union of the 2 x 2 squares, written one line across the major axis at a time: each
    // step's line holds two pixels of its square. Before each step, one more pixel: the one next
    // along the major axis on the side of the line that the minor axis steps towards. It is the one
    // pixel of the next square that the two lines miss where the step moves on the minor axis, and
    // one of the next line's own where it does not.
    const std::ptrdiff_t across = xMajor ? stride : 1, along = xMajor ? 1 : stride;
    const std::ptrdiff_t back = minorStep < 0 ? across : 0;
    at += majorStep > 0 ? 0 : along;  // the square's line that the previous square shares
    for (std::int64_t left = dM;; --left) {
      pixels[at] = c;
      pixels[at + across] = c;
      if (left == 0) break;
      pixels[at + majorStep + back] = c;
      next();
    }
    // The last square's other line.
    pixels[at + majorStep] = c;
    pixels[at + majorStep + across] = c;
    return true;
  }
  const std::uint32_t startPhase = phase;
  phase += static_cast<std::uint32_t>(dM);
  if (style.Style == TPenStyle::psSolid) {
    for (std::int64_t left = dM; left > 0; --left, next()) pixels[at] = c;
    return true;
  }
  // Dotted: one pixel on, one off, on where the pattern position is even.
  const TColor gap = style.GapColor;
  std::uint32_t odd = startPhase & 1u;
  if (style.FillGaps) {
    for (std::int64_t left = dM; left > 0; --left, next(), odd ^= 1u) pixels[at] = odd ? gap : c;
  } else {
    for (std::int64_t left = dM; left > 0; --left, next(), odd ^= 1u)
      if (!odd) pixels[at] = c;
  }
  return true;
}

}  // namespace zarn
