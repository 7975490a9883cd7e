// The part of a window's client area that needs repainting, kept as a mask of 16 x 16 tiles with
// the exact bounding box of what was added. Presenting whole changed tiles instead of their
// bounding box shows about half the pixels for a turning globe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Types.h"

namespace zarn {

class TTileRegion {
 public:
  static constexpr std::int32_t kTileSize = 16;

  // Empty, over an area of the given size (a negative size counts as 0).
  void Reset(std::int32_t width, std::int32_t height);
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  // Adds the tiles that the rectangle touches; the part outside the area is ignored. Inline: it
  // runs for every line drawn.
  void Add(const TRect& rect) {
    const TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width_),
                  std::min(rect.Bottom, height_)};
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    AddWithin(r);
  }
  // Add for a rectangle already within the area and not empty. Inline even in a large caller: a
  // call would cost more than its work.
  [[gnu::always_inline]] void AddWithin(const TRect& r) {
    bounds_ = {std::min(bounds_.Left, r.Left), std::min(bounds_.Top, r.Top), std::max(bounds_.Right, r.Right),
               std::max(bounds_.Bottom, r.Bottom)};
    const std::int32_t x0 = r.Left >> kShift, x1 = (r.Right - 1) >> kShift;  // inclusive tile columns
    const std::int32_t y0 = r.Top >> kShift, y1 = (r.Bottom - 1) >> kShift;
    if ((x0 >> 6) != (x1 >> 6)) return AddAcrossWords(x0, x1, y0, y1);
    // A line's rectangle: one word in each of a tile row or two.
    const std::uint64_t mask = (~std::uint64_t{0} >> (63 - (x1 - x0))) << (x0 & 63);
    std::uint64_t* word = bits_.data() + static_cast<std::size_t>(y0) * words_ + (x0 >> 6);
    for (std::int32_t y = y0; y <= y1; ++y, word += words_) *word |= mask;
  }
  void AddAll() { Add({0, 0, width_, height_}); }
  // Adds the tiles of another region over an area of the same size.
  void Merge(const TTileRegion& other);
  void Clear();

  bool Empty() const { return bounds_.Left >= bounds_.Right; }
  // The bounding box of the rectangles added (clipped to the area), not rounded to tiles.
  TRect Bounds() const { return Empty() ? TRect{} : bounds_; }
  bool TileSet(std::int32_t tileX, std::int32_t tileY) const;

  // Replaces `out` with rectangles that cover exactly the set tiles (clipped to the area), in rows
  // from the top: each run of tiles in a tile row is one rectangle, and a run that repeats
  // unchanged in the rows below is merged with them.
  void Rectangles(std::vector<TRect>& out) const;

 private:
  static constexpr std::int32_t kShift = 4;  // log2 of the tile size
  // The first tile at or after `from` in the row that is set (or clear), or tilesX_.
  std::int32_t NextTile(const std::uint64_t* row, std::int32_t from, bool set) const;
  void AddAcrossWords(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);
  std::uint64_t* Row(std::int32_t tileY) { return bits_.data() + static_cast<std::size_t>(tileY) * words_; }
  const std::uint64_t* Row(std::int32_t tileY) const { return bits_.data() + static_cast<std::size_t>(tileY) * words_; }

  std::int32_t width_ = 0, height_ = 0;
  std::int32_t tilesX_ = 0, tilesY_ = 0, words_ = 0;  // words_: 64-bit words per tile row
  std::vector<std::uint64_t> bits_;
  // Empty as the reverse of the largest rectangle, so that adding needs no test for it.
  static constexpr TRect kNoBounds{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  TRect bounds_ = kNoBounds;
  // Rectangles' working lists, kept to reuse their memory: it runs for every paint.
  mutable std::vector<std::size_t> open_, next_;
};

}  // namespace zarn
