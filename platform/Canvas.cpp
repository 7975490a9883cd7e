#include "platform/Canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/LineRaster.h"

namespace zarn {

namespace {

constexpr std::int32_t kTile = TTileRegion::kTileSize;

// Calls chunk(row, x, width) for each tile-wide piece of each row of the rectangles (whole tiles,
// clipped to the picture): every piece but the last of a row is kTile pixels wide, so that the
// compiler can give it a fixed number of wide stores or loads.
template <class Chunk>
void ForEachTileRow(const std::vector<TRect>& rects, Chunk&& chunk) {
  for (const TRect& r : rects) {
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      std::int32_t x = r.Left;
      for (; x + kTile <= r.Right; x += kTile) chunk(y, x, kTile);
      if (x < r.Right) chunk(y, x, r.Right - x);
    }
  }
}

}  // namespace

void TCanvas::TakeChanges(std::vector<TRect>& out, TChangeDetail detail) {
  cleared_.Merge(drawn_);
  if (detail == TChangeDetail::Pixels && shownValid_ && shownOrder_ == bitmap_.Order()) {
    cleared_.Rectangles(dirtyRects_);
    DifferingSpans(dirtyRects_, out);
  } else {
    cleared_.Rectangles(out);
    shownValid_ = detail == TChangeDetail::Pixels;
    if (shownValid_) {
      shown_.assign(bitmap_.Pixels().begin(), bitmap_.Pixels().end());
      shownOrder_ = bitmap_.Order();
    }
  }
  if (uniform_) drawnShown_.Merge(drawn_);
  drawn_.Clear();
  cleared_.Clear();
}

void TCanvas::DifferingSpans(const std::vector<TRect>& tiles, std::vector<TRect>& out) {
  out.clear();
  const std::int32_t width = bitmap_.Width();
  ForEachTileRow(tiles, [&](std::int32_t y, std::int32_t x, std::int32_t count) {
    const TColor* now = bitmap_.Row(y) + x;
    TColor* was = shown_.data() + static_cast<std::size_t>(y) * width + x;
    if (count == kTile ? std::memcmp(now, was, kTile * sizeof(TColor)) == 0 : std::equal(now, now + count, was)) {
      return;
    }
    std::int32_t first = 0, last = count - 1;
    while (now[first] == was[first]) ++first;
    while (now[last] == was[last]) --last;
    std::copy(now + first, now + last + 1, was + first);
    const std::int32_t left = x + first, right = x + last + 1;
    if (!out.empty() && out.back().Top == y && out.back().Right == left) {
      out.back().Right = right;  // it joins the span before it
    } else {
      out.push_back({left, y, right, y + 1});
    }
  });
}

void TCanvas::FillTiles(const std::vector<TRect>& rects, TColor pixel) {
  ForEachTileRow(rects, [&](std::int32_t y, std::int32_t x, std::int32_t count) {
    TColor* p = bitmap_.Row(y) + x;
    if (count == kTile) {
      std::fill_n(p, kTile, pixel);
    } else {
      std::fill_n(p, count, pixel);
    }
  });
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style != TBrushStyle::bsSolid) return;
  const TRect fill{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, bitmap_.Width()),
                   std::min(rect.Bottom, bitmap_.Height())};
  if (fill.Left >= fill.Right || fill.Top >= fill.Bottom) return;
  const TColor pixel = bitmap_.Stored(Brush.Color);
  if (!(fill == ClipRect())) {
    for (std::int32_t y = fill.Top; y < fill.Bottom; ++y) {
      std::fill(bitmap_.Row(y) + fill.Left, bitmap_.Row(y) + fill.Right, pixel);
    }
    drawn_.AddWithin(fill);
    return;
  }
  if (uniform_ && Brush.Color == uniformColor_) {
    // Only the tiles drawn on since the last fill of the whole picture can differ from the colour;
    // they are what this fill changes.
    drawnShown_.Merge(drawn_);
    drawnShown_.Rectangles(dirtyRects_);
    FillTiles(dirtyRects_, pixel);
    cleared_.Merge(drawnShown_);
    drawnShown_.Clear();
    drawn_.Clear();
    return;
  }
  // Whole rows lie end to end: one run.
  std::fill(bitmap_.Row(0), bitmap_.Row(0) + bitmap_.Pixels().size(), pixel);
  uniform_ = true;
  uniformColor_ = Brush.Color;
  drawn_.Clear();
  drawnShown_.Clear();
  cleared_.AddAll();
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
  if (bitmap_.Contains(x, y)) bitmap_.Row(y)[x] = bitmap_.Stored(color);
  Touch(x, y, std::int64_t(x) + 1, std::int64_t(y) + 1);
}

TColor TCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
  return bitmap_.Contains(x, y) ? bitmap_.Pixel(x, y) : 0xFFFFFFFFu;
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) { pos_ = {x, y}; }

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const TLineStyle style{bitmap_.Stored(Pen.Color), Pen.Style, Pen.Width, bitmap_.Stored(Brush.Color),
                         Brush.Style == TBrushStyle::bsSolid};
  DrawLine(bitmap_, pos_.X, pos_.Y, x, y, style, patternPhase_);
  // The line's pixels lie within its end points' box, widened by the pen.
  const TPenReach reach = PenReach(Pen.Width);
  const TPoint from = pos_;
  pos_ = {x, y};
  Touch(std::int64_t(std::min(from.X, x)) - reach.before, std::int64_t(std::min(from.Y, y)) - reach.before,
        std::int64_t(std::max(from.X, x)) + reach.after + 1, std::int64_t(std::max(from.Y, y)) + reach.after + 1);
}

}  // namespace zarn
