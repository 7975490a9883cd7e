/*
 * Cuts painting down to the session's rectangles and hands the pieces to the backend's virtual
 * methods. The constructor keeps only non-empty rectangles inside the client area, and Fill and
 * Copy intersect their target with each of them. For a picture, CopyPart tries ShowDirect first
 * and falls back to CopyClipped, converting the pixels where needed.
 */
#include "platform/PaintSession.h"

#include <algorithm>

namespace zarn {

namespace {

TRect Intersect(const TRect& a, const TRect& b) {
  // Rectangles that do not meet give Left >= Right or Top >= Bottom, so callers test the result
  // with IsEmpty.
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
  if (IsEmpty(rect)) return;  // as the form's background often is: no need to visit every rectangle
  for (const TRect& area : rects_) {
    const TRect r = Intersect(rect, area);
    if (!IsEmpty(r)) FillClipped(r, color);
  }
}

void TPaintSession::Copy(const TRect& rect, const TBitmap& picture, std::int32_t pictureLeft, std::int32_t pictureTop) {
  // The picture's extent in client coordinates, in 64 bits: its position may be anywhere.
  const std::int64_t left = std::max<std::int64_t>(rect.Left, pictureLeft);
  const std::int64_t top = std::max<std::int64_t>(rect.Top, pictureTop);
  const std::int64_t right = std::min<std::int64_t>(rect.Right, std::int64_t(pictureLeft) + picture.Width());
  const std::int64_t bottom = std::min<std::int64_t>(rect.Bottom, std::int64_t(pictureTop) + picture.Height());
  if (left >= right || top >= bottom) return;
  // Within the client area, so within 32 bits.
  const TRect shown{static_cast<std::int32_t>(std::max<std::int64_t>(left, 0)),
                    static_cast<std::int32_t>(std::max<std::int64_t>(top, 0)),
                    static_cast<std::int32_t>(std::min<std::int64_t>(right, width_)),
                    static_cast<std::int32_t>(std::min<std::int64_t>(bottom, height_))};
  // A picture wholly outside the client area leaves shown empty, and so every intersection with
  // it: nothing is copied.
  for (const TRect& area : rects_) {
    const TRect r = Intersect(shown, area);
    if (!IsEmpty(r)) CopyPart(r, picture, pictureLeft, pictureTop);
  }
}

void TPaintSession::CopyPart(const TRect& r, const TBitmap& picture, std::int32_t pictureLeft,
                             std::int32_t pictureTop) {
  if (ShowDirect(r, picture, pictureLeft, pictureTop)) return;
  // With pictureLeft at -5, client column 10 reads picture column 15. Copy has clipped r to the
  // picture, so the row and column lie inside it.
  const TColor* from =
      picture.Row(static_cast<std::int32_t>(std::int64_t(r.Top) - pictureTop)) + (std::int64_t(r.Left) - pictureLeft);
  if (picture.Order() == TPixelOrder::Color) {
    CopyClipped(r, from, picture.Width());
    return;
  }
  // Pixels in another order come back to colours a row at a time.
  row_.resize(static_cast<std::size_t>(r.Right - r.Left));
  // The source moves on by the picture's full width, not the part's, to reach the same column one
  // row down.
  for (std::int32_t y = r.Top; y < r.Bottom; ++y, from += picture.Width()) {
    std::transform(from, from + row_.size(), row_.begin(), [&picture](TColor p) { return picture.ColorOf(p); });
    // A pitch of 0 will do, as each call passes a single row.
    CopyClipped({r.Left, y, r.Right, y + 1}, row_.data(), 0);
  }
}

}  // namespace zarn
