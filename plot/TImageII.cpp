#include "plot/TImageII.h"

#include <cmath>
#include <vector>

#include "platform/FloatMath.h"

namespace zarn {

TImageII::TImageII(TComponent* owner) : TImageI(owner) { InitTransform(); }

TImageII::~TImageII() = default;

void TImageII::Paint(TPaintSession& session) { TImageI::Paint(session); }

void TImageII::InitTransform() {
  SetScale(1, 1);
  SetRotation(0);
  SetOffset(0, 0);
}

namespace {

// Rotation and shift in extended precision, each result rounded by `round` as it is stored.
template <class Round>
void RotateAndShift(double sx, double sy, double c, double s, double ox, double oy, Round round, double& tx,
                    double& ty) {
  const double rx = round(static_cast<Extended>(sx) * c - static_cast<Extended>(sy) * s);
  const double ry = round(static_cast<Extended>(sx) * s + static_cast<Extended>(sy) * c);
  tx = round(static_cast<Extended>(rx) + ox);
  ty = round(static_cast<Extended>(ry) + oy);
}

double Unchecked(Extended v) { return static_cast<double>(v); }

// The paths off the application's way are kept out of line, so that the usual path compiles to two
// extended products and a few double operations, with nothing held on the x87 stack for later.
[[gnu::noinline]] void RotateAndShiftUnchecked(double sx, double sy, double c, double s, double ox, double oy,
                                               double& tx, double& ty) {
  RotateAndShift(sx, sy, c, s, ox, oy, Unchecked, tx, ty);
}

[[gnu::noinline]] void TransformChecked(double x, double y, double scaleX, double scaleY, double c, double s, double ox,
                                        double oy, double& tx, double& ty) {
  const double csx = ToDouble(static_cast<Extended>(x) * scaleX);
  const double csy = ToDouble(static_cast<Extended>(y) * scaleY);
  RotateAndShift(csx, csy, c, s, ox, oy, ToDouble, tx, ty);
}

}  // namespace

void TImageII::Transform(double x, double y, double& tx, double& ty) const {
  // Each step in extended precision, rounded to double as it is stored. A NaN or infinity at any
  // step carries through to the end, so the steps are checked only when the result is not finite:
  // then they are worked out again one by one, to raise the error that the first failing step would.
  double sx, sy;
  if (!ProductAsExtended(x, FScaleX, sx)) sx = static_cast<double>(static_cast<Extended>(x) * FScaleX);
  if (!ProductAsExtended(y, FScaleY, sy)) sy = static_cast<double>(static_cast<Extended>(y) * FScaleY);
  if (FRotSin == 0 && (FRotCos == 1 || FRotCos == -1) && FOffsetX == 0 && FOffsetY == 0) {
    // No turn and no shift (the application's case): every product and sum of these two steps is
    // exact, so double arithmetic gives the extended result bit for bit, signed zeros included.
    tx = (sx * FRotCos - sy * FRotSin) + FOffsetX;
    ty = (sx * FRotSin + sy * FRotCos) + FOffsetY;
  } else {
    RotateAndShiftUnchecked(sx, sy, FRotCos, FRotSin, FOffsetX, FOffsetY, tx, ty);
  }
  if (!std::isfinite(tx) || !std::isfinite(ty)) [[unlikely]] {
    TransformChecked(x, y, FScaleX, FScaleY, FRotCos, FRotSin, FOffsetX, FOffsetY, tx, ty);
  }
}

void TImageII::UpdateUnturnedUnshifted() {
  FUnturnedUnshifted = FRotSin == 0 && FRotCos == 1 && FOffsetX == 0 && FOffsetY == 0;
}

void TImageII::SetOffset(double x, double y) {
  FOffsetX = x;
  FOffsetY = y;
  UpdateUnturnedUnshifted();
}

void TImageII::SetRotation(double degrees) {
  // Everything is computed before anything is stored, so an error leaves the three consistent.
  const double r = ToDouble(degrees * kDegToRad);
  const double c = ToDouble(Cos(r));
  const double s = ToDouble(Sin(r));
  FRotation = degrees;
  FRotCos = c;
  FRotSin = s;
  UpdateUnturnedUnshifted();
}

void TImageII::SetScale(double x, double y) {
  FScaleX = x;
  FScaleY = y;
}

void TImageII::PlotTransformed(double x, double y) {
  Transform(x, y, x, y);
  Plot(x, y);
}

void TImageII::MoveToTransformed(double x, double y) {
  Transform(x, y, x, y);
  MoveTo(x, y);
}

void TImageII::LineToTransformed(double x, double y) {
  // Without a turn or a shift (the application's case) the transformed point is the scaled one,
  // and the double products are each within one unit in the last place of the extended ones
  // rounded to double: where the pixel cannot tell them apart, the exact steps are not needed.
  std::int32_t px, py;
  if (FUnturnedUnshifted && PixelOfNearPoint(x * FScaleX, y * FScaleY, px, py)) {
    Canvas().LineTo(px, py);
    return;
  }
  Transform(x, y, x, y);
  LineTo(x, y);
}

namespace {

// The angles that Circle steps through never change, so neither do their cosines and sines: they are
// worked out once, exactly as the loop would, and kept.
struct TCircleAngles {
  std::vector<Extended> cos, sin;
  TCircleAngles() {
    double a = 0;
    do {
      a = ToDouble(a + kPiOver60);
      cos.push_back(Cos(a));
      sin.push_back(Sin(a));
    } while (!(a > kTwoPi));
  }
};

const TCircleAngles& CircleAngles() {
  static const TCircleAngles angles;
  return angles;
}

}  // namespace

void TImageII::Circle(double centerX, double centerY, double radius) {
  const TCircleAngles& angles = CircleAngles();
  MoveToTransformed(ToDouble(static_cast<Extended>(centerX) + radius), centerY);
  for (std::size_t k = 0; k < angles.cos.size(); ++k) {
    LineToTransformed(ToDouble(centerX + radius * angles.cos[k]), ToDouble(centerY + radius * angles.sin[k]));
  }
}

}  // namespace zarn
