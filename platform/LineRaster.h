// Rasterises one straight line into a picture: Bresenham's pixels, clipped exactly to the picture
// for end points anywhere in the 32-bit range, with pen width and dash pattern.
#pragma once

#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

namespace zarn {

struct TLineStyle {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  std::int32_t Width = 1;
  TColor GapColor = clWhite;  // used for the off pixels of a pattern when FillGaps
  bool FillGaps = true;
};

// Draws the line from (x0, y0) to (x1, y1). A 1-pixel line leaves out its end pixel, so that a
// polyline sets each pixel once and a pattern runs on from segment to segment; `phase` is the
// pattern position of the first pixel and comes back advanced past the line. A wider line is a
// square pen stamped at every pixel of the 1-pixel line, end included, so joins have no gaps.
// Only pixels inside the picture are written; no time is spent on pixels outside it.
void DrawLine(TBitmap& bitmap, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              const TLineStyle& style, std::uint32_t& phase);

}  // namespace zarn
