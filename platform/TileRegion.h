// The part of a window's client area that needs repainting, kept as a mask of 16 x 16 tiles with
// the exact bounding box of what was added. Presenting whole changed tiles instead of their
// bounding box shows about half the pixels for a turning globe.
#pragma once

#include <cstdint>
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

  // Adds the tiles that the rectangle touches; the part outside the area is ignored.
  void Add(const TRect& rect);
  void AddAll() { Add({0, 0, width_, height_}); }
  void Clear();

  bool Empty() const { return bounds_.Left >= bounds_.Right; }
  // The bounding box of the rectangles added (clipped to the area), not rounded to tiles.
  TRect Bounds() const { return bounds_; }
  bool TileSet(std::int32_t tileX, std::int32_t tileY) const;

  // Replaces `out` with rectangles that cover exactly the set tiles (clipped to the area), in rows
  // from the top: each run of tiles in a tile row is one rectangle, and a run that repeats
  // unchanged in the rows below is merged with them.
  void Rectangles(std::vector<TRect>& out) const;

 private:
  static constexpr std::int32_t kShift = 4;  // log2 of the tile size
  std::uint64_t* Row(std::int32_t tileY) { return bits_.data() + static_cast<std::size_t>(tileY) * words_; }
  const std::uint64_t* Row(std::int32_t tileY) const { return bits_.data() + static_cast<std::size_t>(tileY) * words_; }

  std::int32_t width_ = 0, height_ = 0;
  std::int32_t tilesX_ = 0, tilesY_ = 0, words_ = 0;  // words_: 64-bit words per tile row
  std::vector<std::uint64_t> bits_;
  TRect bounds_;
};

}  // namespace zarn
