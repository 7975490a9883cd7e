// The part of a window's client area that its next repaint shows: whole 16 x 16 tiles (what the
// window system exposed, what the form invalidated) and, where the backend shows many small
// rectangles as cheaply as a few, the exact rectangles that its controls' pictures changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/TileRegion.h"
#include "platform/Types.h"

namespace zarn {

// How finely changes to a picture are told: the whole 16 x 16 tiles that drawing reached, or only
// the pixels that differ from what was last shown.
enum class TChangeDetail : std::uint8_t { Tiles, Pixels };

class TPaintRegion {
 public:
  // Empty, over an area of the given size (a negative size counts as 0), keeping changes in
  // `detail`.
  void Reset(std::int32_t width, std::int32_t height, TChangeDetail detail);
  TChangeDetail Detail() const { return detail_; }

  // Adds the tiles that the rectangle touches; the part outside the area is ignored.
  void Add(const TRect& rect) { tiles_.Add(rect); }
  void AddAll() { tiles_.AddAll(); }
  // Adds the rectangles that a control changed, each moved by (dx, dy) and clipped to `within`
  // and to the area: as they are in the Pixels detail, as the tiles they touch in the Tiles detail.
  void AddChanged(const std::vector<TRect>& rects, std::int32_t dx, std::int32_t dy, const TRect& within);
  void Clear();

  bool Empty() const { return tiles_.Empty() && changed_.empty(); }
  // The bounding box of what was added (clipped to the area).
  TRect Bounds() const;
  // Replaces `out` with rectangles that cover the region: the tiles' (TTileRegion::Rectangles),
  // then the changed rectangles that the tiles do not already cover.
  void Rectangles(std::vector<TRect>& out) const;

 private:
  bool TilesCover(const TRect& r) const;

  TChangeDetail detail_ = TChangeDetail::Tiles;
  TTileRegion tiles_;
  std::vector<TRect> changed_;
};

}  // namespace zarn
