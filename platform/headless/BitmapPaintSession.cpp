/*
 * Writes fills and copied pixels straight into a bitmap's rows. Neither override checks bounds, so
 * a rectangle must already lie within the target.
 */
#include "platform/headless/BitmapPaintSession.h"

#include <algorithm>
#include <array>

namespace zarn {

TBitmapPaintSession::TBitmapPaintSession(TBitmap& target, std::span<const TRect> rects)
    : TPaintSession(target.Width(), target.Height(), rects), target_(target) {}

TBitmapPaintSession::TBitmapPaintSession(TBitmap& target)
    : TBitmapPaintSession(target, std::span<const TRect>(std::array{TRect{0, 0, target.Width(), target.Height()}})) {}

void TBitmapPaintSession::FillClipped(const TRect& r, TColor color) {
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) std::fill(target_.Row(y) + r.Left, target_.Row(y) + r.Right, color);
}

// `pixels` is the source for the rectangle's top left corner, and `pitch` steps to the next source
// row in pixels, not bytes.
void TBitmapPaintSession::CopyClipped(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  for (std::int32_t y = r.Top; y < r.Bottom; ++y, pixels += pitch) {
    std::copy(pixels, pixels + (r.Right - r.Left), target_.Row(y) + r.Left);
  }
}

}  // namespace zarn
