#include "plot/TImageI.h"

#include <cmath>

#include "platform/FloatMath.h"

namespace zarn {
namespace {

constexpr double kPixelLimit = 2147483647.0;

std::int32_t ToPixel(double v) {
  if (std::isnan(v)) throw EInvalidOp();
  if (std::fabs(v) <= kPixelLimit) return RoundToInt32(v);
  return v >= 0 ? 2147483647 : -2147483647;
}

}  // namespace

TImageI::TImageI(TComponent* owner) : TImageO(owner) { InitDots(); }

TImageI::~TImageI() = default;

void TImageI::Paint() { TImageO::Paint(); }

void TImageI::InitDots() { FDots = 20; }

void TImageI::WorldToPixel(double x, double y, std::int32_t& px, std::int32_t& py) const {
  // Product, then sum, each to a 64-bit significand; the result is rounded to double once more.
  const double vx = ToDouble(static_cast<Extended>(FDots) * x + FOrigin.X);
  px = ToPixel(vx);
  const double vy = ToDouble(FOrigin.Y - static_cast<Extended>(FDots) * y);
  py = ToPixel(vy);
}

void TImageI::Plot(double x, double y) {
  std::int32_t px, py;
  WorldToPixel(x, y, px, py);
  TCanvas& canvas = Canvas();
  canvas.SetPixel(px, py, canvas.Pen.Color);
}

void TImageI::MoveTo(double x, double y) {
  std::int32_t px, py;
  WorldToPixel(x, y, px, py);
  Canvas().MoveTo(px, py);
}

void TImageI::LineTo(double x, double y) {
  std::int32_t px, py;
  WorldToPixel(x, y, px, py);
  Canvas().LineTo(px, py);
}

}  // namespace zarn
