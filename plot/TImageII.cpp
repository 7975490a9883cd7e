#include "plot/TImageII.h"

#include "platform/FloatMath.h"

namespace zarn {

TImageII::TImageII(TComponent* owner) : TImageI(owner) { InitTransform(); }

TImageII::~TImageII() = default;

void TImageII::Paint() { TImageI::Paint(); }

void TImageII::InitTransform() {
  SetScale(1, 1);
  SetRotation(0);
  SetOffset(0, 0);
}

void TImageII::Transform(double x, double y, double& tx, double& ty) const {
  const double sx = ToDouble(static_cast<Extended>(x) * FScaleX);
  const double sy = ToDouble(static_cast<Extended>(y) * FScaleY);
  const double rx = ToDouble(static_cast<Extended>(sx) * FRotCos - static_cast<Extended>(sy) * FRotSin);
  const double ry = ToDouble(static_cast<Extended>(sx) * FRotSin + static_cast<Extended>(sy) * FRotCos);
  tx = ToDouble(static_cast<Extended>(rx) + FOffsetX);
  ty = ToDouble(static_cast<Extended>(ry) + FOffsetY);
}

void TImageII::SetOffset(double x, double y) {
  FOffsetX = x;
  FOffsetY = y;
}

void TImageII::SetRotation(double degrees) {
  // Everything is computed before anything is stored, so an error leaves the three consistent.
  const double r = ToDouble(degrees * kDegToRad);
  const double c = ToDouble(Cos(r));
  const double s = ToDouble(Sin(r));
  FRotation = degrees;
  FRotCos = c;
  FRotSin = s;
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
  Transform(x, y, x, y);
  LineTo(x, y);
}

void TImageII::Circle(double centerX, double centerY, double radius) {
  MoveToTransformed(ToDouble(static_cast<Extended>(centerX) + radius), centerY);
  double a = 0;
  do {
    a = ToDouble(a + kPiOver60);
    LineToTransformed(ToDouble(centerX + radius * Cos(a)), ToDouble(centerY + radius * Sin(a)));
  } while (!(a > kTwoPi));
}

}  // namespace zarn
