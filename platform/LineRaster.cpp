#include "platform/LineRaster.h"

#include <algorithm>

namespace zarn {
namespace {

using i64 = std::int64_t;
using i128 = __int128;

i128 FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

i128 CeilDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

// One line in major/minor form. Step i (0..dM) sits at major coordinate m0 + sm·i and minor
// coordinate n0 + sn·q(i), q(i) = floor((2·i·dN + dM) / (2·dM)): the minor offset rounded to
// nearest, halves away from the start. All of it is exact in 64/128-bit integers.
struct Line {
  i64 m0, n0;
  int sm, sn;
  i64 dM, dN;
};

// The steps of [0, last] whose pixels lie in [mlo, mhi] × [nlo, nhi]; empty when first > last.
bool ClipSteps(const Line& l, i64 last, i64 mlo, i64 mhi, i64 nlo, i64 nhi, i64& first, i64& lastOut) {
  i128 lo = 0, hi = last;
  if (l.sm > 0) {
    lo = std::max<i128>(lo, mlo - l.m0);
    hi = std::min<i128>(hi, mhi - l.m0);
  } else {
    lo = std::max<i128>(lo, l.m0 - mhi);
    hi = std::min<i128>(hi, l.m0 - mlo);
  }
  const i64 qlo = l.sn > 0 ? nlo - l.n0 : l.n0 - nhi;
  const i64 qhi = l.sn > 0 ? nhi - l.n0 : l.n0 - nlo;
  if (l.dN == 0) {
    if (qlo > 0 || qhi < 0) return false;
  } else {
    // q(i) >= qlo  <=>  2·i·dN + dM >= 2·dM·qlo
    lo = std::max(lo, CeilDiv(i128(2) * l.dM * qlo - l.dM, i128(2) * l.dN));
    // q(i) <= qhi  <=>  2·i·dN + dM <= 2·dM·(qhi + 1) - 1
    hi = std::min(hi, FloorDiv(i128(2) * l.dM * (i128(qhi) + 1) - l.dM - 1, i128(2) * l.dN));
  }
  if (lo > hi) return false;
  first = static_cast<i64>(lo);
  lastOut = static_cast<i64>(hi);
  return true;
}

// The minor offset q(first) and the remainder that Bresenham's stepping carries from there.
void StartAt(const Line& l, i64 first, i64& q, i64& r) {
  if (first == 0) {
    q = 0;
    r = l.dM;
    return;
  }
  const i128 num = i128(2) * first * l.dN + l.dM;
  q = static_cast<i64>(num / (2 * l.dM));
  r = static_cast<i64>(num % (2 * l.dM));
}

// Calls visit(major, minor, step) for the steps first..last.
template <class Visit>
void Walk(const Line& l, i64 first, i64 last, Visit&& visit) {
  const i64 twoM = 2 * l.dM, twoN = 2 * l.dN;
  i64 q, r;
  StartAt(l, first, q, r);
  i64 m = l.m0 + l.sm * first;
  i64 n = l.n0 + l.sn * q;
  for (i64 i = first; i <= last; ++i) {
    visit(m, n, i);
    m += l.sm;
    r += twoN;
    if (r >= twoM) {
      r -= twoM;
      n += l.sn;
    }
  }
}

// The same walk over pixel addresses: visit(pixel, step). Every visited pixel must lie inside the
// picture. Stepping by address avoids a multiplication per pixel.
template <class Visit>
void WalkPixels(TBitmap& bitmap, const Line& l, bool xMajor, i64 first, i64 last, Visit&& visit) {
  const i64 twoM = 2 * l.dM, twoN = 2 * l.dN;
  i64 q, r;
  StartAt(l, first, q, r);
  const i64 m = l.m0 + l.sm * first, n = l.n0 + l.sn * q;
  const i64 W = bitmap.Width();
  const i64 x = xMajor ? m : n, y = xMajor ? n : m;
  TColor* p = bitmap.Row(static_cast<std::int32_t>(y)) + x;
  const std::ptrdiff_t majorStep = xMajor ? l.sm : l.sm * W, minorStep = xMajor ? l.sn * W : l.sn;
  for (i64 i = first; i <= last; ++i) {
    visit(p, i);
    p += majorStep;
    r += twoN;
    if (r >= twoM) {
      r -= twoM;
      p += minorStep;
    }
  }
}

}  // namespace

void DrawLineAnywhere(TBitmap& bitmap, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                      const TLineStyle& style, std::uint32_t& phase) {
  if (style.Style == TPenStyle::psClear) return;
  const i64 W = bitmap.Width(), H = bitmap.Height();
  const i64 dx = i64(x1) - x0, dy = i64(y1) - y0;
  const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const i64 steps = std::max(adx, ady);
  const bool wide = style.Width > 1;
  const i64 lastStep = wide ? steps : steps - 1;
  const std::uint32_t startPhase = phase;
  if (!wide) phase += static_cast<std::uint32_t>(steps);
  if (lastStep < 0 || W == 0 || H == 0) return;

  Line l;
  if (xMajor) {
    l = {x0, y0, dx < 0 ? -1 : 1, dy < 0 ? -1 : 1, adx, ady};
  } else {
    l = {y0, x0, dy < 0 ? -1 : 1, dx < 0 ? -1 : 1, ady, adx};
  }
  if (steps == 0) l.dM = 1;  // a single pixel: any non-zero length walks it

  // Pixels of the centre line that can touch the picture: a wide pen's square reaches a before and
  // b after its centre on each axis.
  const TPenReach reach = PenReach(style.Width);
  const i64 a = reach.before, b = reach.after;
  const i64 xlo = -b, xhi = W - 1 + a, ylo = -b, yhi = H - 1 + a;
  i64 first = 0, last = lastStep;
  const bool endsInside =
      x0 >= xlo && x0 <= xhi && x1 >= xlo && x1 <= xhi && y0 >= ylo && y0 <= yhi && y1 >= ylo && y1 <= yhi;
  if (!endsInside) {
    const bool ok = xMajor ? ClipSteps(l, lastStep, xlo, xhi, ylo, yhi, first, last)
                           : ClipSteps(l, lastStep, ylo, yhi, xlo, xhi, first, last);
    if (!ok) return;
  }

  const TColor c = style.Color;
  if (wide) {
    auto stamp = [&](i64 x, i64 y) {
      const i64 left = std::max<i64>(x - a, 0), right = std::min<i64>(x + b, W - 1);
      const i64 top = std::max<i64>(y - a, 0), bottom = std::min<i64>(y + b, H - 1);
      for (i64 yy = top; yy <= bottom; ++yy) {
        TColor* row = bitmap.Row(static_cast<std::int32_t>(yy));
        for (i64 xx = left; xx <= right; ++xx) row[xx] = c;
      }
    };
    if (xMajor)
      Walk(l, first, last, [&](i64 m, i64 n, i64) { stamp(m, n); });
    else
      Walk(l, first, last, [&](i64 m, i64 n, i64) { stamp(n, m); });
    return;
  }

  if (style.Style == TPenStyle::psSolid) {
    WalkPixels(bitmap, l, xMajor, first, last, [c](TColor* p, i64) { *p = c; });
    return;
  }
  // Dotted: one pixel on, one off, on where the pattern position is even.
  const TColor gap = style.GapColor;
  const bool fill = style.FillGaps;
  WalkPixels(bitmap, l, xMajor, first, last, [&](TColor* p, i64 i) {
    const bool on = ((startPhase + static_cast<std::uint32_t>(i)) & 1u) == 0;
    if (on)
      *p = c;
    else if (fill)
      *p = gap;
  });
}

}  // namespace zarn
