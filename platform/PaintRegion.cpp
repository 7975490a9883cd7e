#include "platform/PaintRegion.h"

#include <algorithm>

namespace zarn {

void TPaintRegion::Reset(std::int32_t width, std::int32_t height, TChangeDetail detail) {
  tiles_.Reset(width, height);
  changed_.clear();
  detail_ = detail;
}

void TPaintRegion::AddChanged(const TRect& rect) {
  if (detail_ == TChangeDetail::Tiles) {
    tiles_.Add(rect);
    return;
  }
  const TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, tiles_.Width()),
                std::min(rect.Bottom, tiles_.Height())};
  if (r.Left < r.Right && r.Top < r.Bottom) changed_.push_back(r);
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
  for (const TRect& r : changed_)
    if (!TilesCover(r)) out.push_back(r);
}

}  // namespace zarn
