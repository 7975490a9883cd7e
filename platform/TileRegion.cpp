#include "platform/TileRegion.h"

#include <algorithm>
#include <bit>

namespace zarn {

void TTileRegion::Reset(std::int32_t width, std::int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  tilesX_ = (width_ + kTileSize - 1) >> kShift;
  tilesY_ = (height_ + kTileSize - 1) >> kShift;
  words_ = (tilesX_ + 63) / 64;
  bits_.assign(static_cast<std::size_t>(words_) * tilesY_, 0);
  bounds_ = kNoBounds;
}

void TTileRegion::Clear() {
  if (Empty()) return;
  // Only the rows that can hold tiles.
  std::fill(Row(bounds_.Top >> kShift), Row(((bounds_.Bottom - 1) >> kShift) + 1), 0);
  bounds_ = kNoBounds;
}

void TTileRegion::Merge(const TTileRegion& other) {
  if (other.Empty()) return;
  const TRect& o = other.bounds_;
  bounds_ = {std::min(bounds_.Left, o.Left), std::min(bounds_.Top, o.Top), std::max(bounds_.Right, o.Right),
             std::max(bounds_.Bottom, o.Bottom)};
  // Only the rows that can hold its tiles.
  const std::size_t from = static_cast<std::size_t>(o.Top >> kShift) * words_;
  const std::size_t to = static_cast<std::size_t>(((o.Bottom - 1) >> kShift) + 1) * words_;
  for (std::size_t i = from; i < to; ++i) bits_[i] |= other.bits_[i];
}

void TTileRegion::AddAcrossWords(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
  const std::int32_t w0 = x0 >> 6, w1 = x1 >> 6;
  for (std::int32_t w = w0; w <= w1; ++w) {
    const std::int32_t from = w == w0 ? x0 & 63 : 0, to = w == w1 ? x1 & 63 : 63;
    const std::uint64_t mask = (~std::uint64_t{0} >> (63 - (to - from))) << from;
    for (std::int32_t y = y0; y <= y1; ++y) Row(y)[w] |= mask;
  }
}

bool TTileRegion::TileSet(std::int32_t tileX, std::int32_t tileY) const {
  if (tileX < 0 || tileY < 0 || tileX >= tilesX_ || tileY >= tilesY_) return false;
  return (Row(tileY)[tileX >> 6] >> (tileX & 63)) & 1;
}

std::int32_t TTileRegion::NextTile(const std::uint64_t* row, std::int32_t from, bool set) const {
  while (from < tilesX_) {
    const std::uint64_t word = set ? row[from >> 6] : ~row[from >> 6];
    const std::uint64_t bits = word >> (from & 63);
    if (bits != 0) return std::min(from + static_cast<std::int32_t>(std::countr_zero(bits)), tilesX_);
    from = ((from >> 6) + 1) << 6;  // none in the rest of this word
  }
  return tilesX_;
}

void TTileRegion::Rectangles(std::vector<TRect>& out) const {
  out.clear();
  if (Empty()) return;
  // Runs of the previous tile row still open for merging: indices into `out`, left to right.
  std::vector<std::size_t>& open = open_;
  std::vector<std::size_t>& next = next_;
  open.clear();
  const std::int32_t rowFrom = bounds_.Top >> kShift, rowTo = (bounds_.Bottom - 1) >> kShift;
  for (std::int32_t ty = rowFrom; ty <= rowTo; ++ty) {
    const std::uint64_t* row = Row(ty);
    const std::int32_t top = ty << kShift, bottom = std::min(top + kTileSize, height_);
    next.clear();
    std::size_t candidate = 0;  // the runs of both rows are in order: one pass matches them
    for (std::int32_t tx = NextTile(row, 0, true); tx < tilesX_;) {
      // The run [tx, end). Tiles beyond the last column are never set: a run ends there at the latest.
      const std::int32_t end = NextTile(row, tx, false);
      const std::int32_t left = tx << kShift, right = std::min(end << kShift, width_);
      while (candidate < open.size() && out[open[candidate]].Left < left) ++candidate;
      if (candidate < open.size() && out[open[candidate]].Left == left && out[open[candidate]].Right == right) {
        out[open[candidate]].Bottom = bottom;
        next.push_back(open[candidate]);
      } else {
        out.push_back({left, top, right, bottom});
        next.push_back(out.size() - 1);
      }
      tx = NextTile(row, end, true);
    }
    open.swap(next);
  }
}

}  // namespace zarn
