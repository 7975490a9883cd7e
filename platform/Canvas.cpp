#include "platform/Canvas.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarn {

namespace {

constexpr std::int32_t kTile = TTileRegion::kTileSize;

// Compares a piece of a row (at most a tile wide) of the picture with what was shown and, where
// they differ, keeps the picture's pixels as shown; returns which differ, bit i for pixel i.
std::uint32_t TakePiece(const TColor* now, TColor* was, std::int32_t count) {
  std::uint32_t differing = 0;
  for (std::int32_t i = 0; i < count; ++i) differing |= std::uint32_t{now[i] != was[i]} << i;
  if (differing != 0) std::memcpy(was, now, static_cast<std::size_t>(count) * sizeof(TColor));
  return differing;
}

// TakePiece for a whole tile's piece, four pixels at a time where the processor can.
std::uint32_t TakeTilePiece(const TColor* now, TColor* was) {
#if defined(__SSE2__)
  const __m128i* from = reinterpret_cast<const __m128i*>(now);
  __m128i* to = reinterpret_cast<__m128i*>(was);
  const __m128i n0 = _mm_loadu_si128(from), n1 = _mm_loadu_si128(from + 1), n2 = _mm_loadu_si128(from + 2),
                n3 = _mm_loadu_si128(from + 3);
  const __m128i e0 = _mm_cmpeq_epi32(n0, _mm_loadu_si128(to)), e1 = _mm_cmpeq_epi32(n1, _mm_loadu_si128(to + 1)),
                e2 = _mm_cmpeq_epi32(n2, _mm_loadu_si128(to + 2)), e3 = _mm_cmpeq_epi32(n3, _mm_loadu_si128(to + 3));
  const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
  if (_mm_movemask_epi8(all) == 0xFFFF) return 0;  // the usual case: nothing differs
  _mm_storeu_si128(to, n0);
  _mm_storeu_si128(to + 1, n1);
  _mm_storeu_si128(to + 2, n2);
  _mm_storeu_si128(to + 3, n3);
  const auto bits = [](__m128i e) { return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(e))); };
  return ~(bits(e0) | bits(e1) << 4 | bits(e2) << 8 | bits(e3) << 12) & 0xFFFFu;
#else
  return TakePiece(now, was, kTile);
#endif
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
  const std::size_t width = static_cast<std::size_t>(bitmap_.Width());
  const TColor* const pixels = bitmap_.Row(0);
  for (const TRect& r : tiles) {
    const std::int32_t pieces = (r.Right - r.Left) / kTile, rest = (r.Right - r.Left) % kTile;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      const TColor* now = pixels + y * width + r.Left;
      TColor* was = shown_.data() + y * width + r.Left;
      std::int32_t left = 0, right = -1;  // the row's span not yet added, while right >= 0
      const auto add = [&](std::int32_t x, std::uint32_t differing) {
        const std::int32_t first = x + std::countr_zero(differing), end = x + 32 - std::countl_zero(differing);
        if (first != right) {
          if (right >= 0) out.push_back({left, y, right, y + 1});
          left = first;
        }
        right = end;  // spans that meet are joined
      };
      std::int32_t x = r.Left;
      for (std::int32_t i = 0; i < pieces; ++i, x += kTile, now += kTile, was += kTile) {
        if (const std::uint32_t differing = TakeTilePiece(now, was)) add(x, differing);
      }
      if (rest > 0) {
        if (const std::uint32_t differing = TakePiece(now, was, rest)) add(x, differing);
      }
      if (right >= 0) out.push_back({left, y, right, y + 1});
    }
  }
}

void TCanvas::FillTiles(const std::vector<TRect>& rects, TColor pixel) {
  // Tile-wide pieces of fixed size, each a few wide stores; the picture's size is read once, as a
  // store of a pixel might otherwise change it as far as the compiler knows.
  TColor* const pixels = bitmap_.Row(0);
  const std::size_t width = static_cast<std::size_t>(bitmap_.Width());
  for (const TRect& r : rects) {
    const std::int32_t pieces = (r.Right - r.Left) / kTile, rest = (r.Right - r.Left) % kTile;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      TColor* p = pixels + y * width + r.Left;
      for (std::int32_t i = 0; i < pieces; ++i, p += kTile) std::fill_n(p, kTile, pixel);
      std::fill_n(p, rest, pixel);
    }
  }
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

void TCanvas::BuildLineStyle() {
  linePen_ = Pen;
  lineBrush_ = Brush;
  lineOrder_ = bitmap_.Order();
  lineStyle_ = {bitmap_.Stored(Pen.Color), Pen.Style, Pen.Width, bitmap_.Stored(Brush.Color),
                Brush.Style == TBrushStyle::bsSolid};
  lineReach_ = PenReach(Pen.Width);
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  if (!(Pen == linePen_ && Brush == lineBrush_ && bitmap_.Order() == lineOrder_)) [[unlikely]]
    BuildLineStyle();
  const TPoint from = pos_;
  pos_ = {x, y};
  // The line's pixels lie within its end points' box, widened by the pen; worked out before the
  // pixels are written, which could otherwise alias what it is made of as far as the compiler knows.
  const std::int64_t left = std::int64_t(std::min(from.X, x)) - lineReach_.before;
  const std::int64_t top = std::int64_t(std::min(from.Y, y)) - lineReach_.before;
  const std::int64_t right = std::int64_t(std::max(from.X, x)) + lineReach_.after + 1;
  const std::int64_t bottom = std::int64_t(std::max(from.Y, y)) + lineReach_.after + 1;
  if (DrawLine(bitmap_, from.X, from.Y, x, y, lineStyle_, patternPhase_)) {
    // The box lies inside the picture: nothing to clip.
    drawn_.AddWithin({static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                      static_cast<std::int32_t>(bottom)});
  } else {
    Touch(left, top, right, bottom);
  }
}

}  // namespace zarn
