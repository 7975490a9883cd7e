/*
 * Collects what a repaint must show in two stores, whole tiles and exact rectangles. The detail
 * chosen in Reset decides where AddChanged puts a control's changes: into the tiles, or clipped
 * into the list. Bounds and Rectangles then merge both stores.
 */
#include "platform/PaintRegion.h"

#include <algorithm>

namespace zarn {

void TPaintRegion::Reset(std::int32_t width, std::int32_t height, TChangeDetail detail) {
  tiles_.Reset(width, height);
  changed_.clear();
  detail_ = detail;
}

void TPaintRegion::AddChanged(const std::vector<TRect>& rects, std::int32_t dx, std::int32_t dy, const TRect& within) {
  // Clipping to the area keeps the coordinates in changed_ at 0 or above, which TilesCover's
  // divisions rely on.
  const TRect clip{std::max(within.Left, 0), std::max(within.Top, 0), std::min(within.Right, tiles_.Width()),
                   std::min(within.Bottom, tiles_.Height())};
  const auto moved = [&](const TRect& rect) {
    return TRect{std::max(rect.Left + dx, clip.Left), std::max(rect.Top + dy, clip.Top),
                 std::min(rect.Right + dx, clip.Right), std::min(rect.Bottom + dy, clip.Bottom)};
  };
  if (detail_ == TChangeDetail::Tiles) {
    for (const TRect& rect : rects) {
      const TRect r = moved(rect);
      if (r.Left < r.Right && r.Top < r.Bottom) tiles_.AddWithin(r);
    }
    return;
  }
  // Thousands a repaint: written in place, without a check of the capacity for each.
  const std::size_t had = changed_.size();
  changed_.resize(had + rects.size());
  TRect* out = changed_.data() + had;
  for (const TRect& rect : rects) {
    const TRect r = moved(rect);
    *out = r;
    // An empty result does not advance out, so the next rectangle overwrites it, or the final
    // resize cuts it off.
    out += r.Left < r.Right && r.Top < r.Bottom;
  }
  changed_.resize(static_cast<std::size_t>(out - changed_.data()));
}

void TPaintRegion::Clear() {
  tiles_.Clear();
  changed_.clear();
}

TRect TPaintRegion::Bounds() const {
  TRect b = tiles_.Bounds();
  for (const TRect& r : changed_) {
    b = b.Left < b.Right ? TRect{std::min(b.Left, r.Left), std::min(b.Top, r.Top), std::max(b.Right, r.Right),
                                 std::max(b.Bottom, r.Bottom)}
                         : r;
  }
  return b;
}

bool TPaintRegion::TilesCover(const TRect& r) const {
  constexpr std::int32_t kTile = TTileRegion::kTileSize;
  // Right and Bottom are exclusive: a rectangle from 30 to 34 touches tiles 30 / 16 = 1 to 33 / 16
  // = 2.
  for (std::int32_t ty = r.Top / kTile; ty <= (r.Bottom - 1) / kTile; ++ty)
    for (std::int32_t tx = r.Left / kTile; tx <= (r.Right - 1) / kTile; ++tx)
      if (!tiles_.TileSet(tx, ty)) return false;
  return true;
}

void TPaintRegion::Rectangles(std::vector<TRect>& out) const {
  tiles_.Rectangles(out);
  if (tiles_.Empty()) {
    out.insert(out.end(), changed_.begin(), changed_.end());
    return;
  }
  // A rectangle that the tiles cover only in part goes out whole, so the output can overlap.
  for (const TRect& r : changed_)
    if (!TilesCover(r)) out.push_back(r);
}

}  // namespace zarn
