#include "platform/PaintSession.h"

#include <algorithm>

namespace zarn {

namespace {

TRect Intersect(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

bool IsEmpty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

}  // namespace

TPaintSession::TPaintSession(std::int32_t width, std::int32_t height, std::span<const TRect> rects)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  rects_.reserve(rects.size());
  for (const TRect& r : rects) {
    const TRect clipped = Intersect(r, {0, 0, width_, height_});
    if (!IsEmpty(clipped)) rects_.push_back(clipped);
  }
}

void TPaintSession::Fill(const TRect& rect, TColor color) {
  const TRect r = Intersect(rect, {0, 0, width_, height_});
  if (!IsEmpty(r)) FillClipped(r, color);
}

void TPaintSession::Copy(const TRect& rect, const TBitmap& picture, std::int32_t pictureLeft,
                         std::int32_t pictureTop) {
  // The picture's extent in client coordinates, in 64 bits: its position may be anywhere.
  const std::int64_t left = std::max<std::int64_t>({rect.Left, 0, pictureLeft});
  const std::int64_t top = std::max<std::int64_t>({rect.Top, 0, pictureTop});
  const std::int64_t right = std::min<std::int64_t>({rect.Right, width_, std::int64_t(pictureLeft) + picture.Width()});
  const std::int64_t bottom =
      std::min<std::int64_t>({rect.Bottom, height_, std::int64_t(pictureTop) + picture.Height()});
  if (left >= right || top >= bottom) return;
  const TRect r{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                static_cast<std::int32_t>(bottom)};
  CopyClipped(r, picture.Row(static_cast<std::int32_t>(top - pictureTop)) + (left - pictureLeft), picture.Width());
}

}  // namespace zarn
