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

void TImageI::Paint(TPaintSession& session) { TImageO::Paint(session); }

void TImageI::InitDots() { FDots = 20; }

namespace {

// One pixel coordinate: origin + sign · Dots · value, the product and then the sum carried to a
// 64-bit significand and the result rounded to double, then to the nearest integer, ties to even.
// While the product and the sum stay below 2^24, the same sum in double precision is within 1e-8
// of that value, so wherever it is not within 1e-6 of a half-integer it rounds to the same integer;
// only the rest (ties, far points, NaN) takes the extended path.
// Out of line, so that the quick path holds nothing on the x87 stack.
[[gnu::noinline]] std::int32_t PixelCoordinateExtended(std::int32_t origin, int sign, std::uint16_t dots,
                                                       double value) {
  const Extended exact = static_cast<Extended>(dots) * value;
  return ToPixel(ToDouble(sign > 0 ? origin + exact : origin - exact));
}

// The quick path: true with the pixel where the sum in double precision decides it. A value off by
// one unit in its last place moves the product by less than 2^24 · 2^-52 < 4e-9 more, so the same
// pixel comes out for it.
bool QuickPixelCoordinate(std::int32_t origin, int sign, std::uint16_t dots, double value, std::int32_t& pixel) {
  constexpr double kQuickRange = 16777216.0;  // 2^24
  const double product = dots * value;
  const double quick = origin + sign * product;
  if (!(std::fabs(product) < kQuickRange && std::fabs(quick) < kQuickRange)) return false;
  const std::int32_t nearest = RoundToInt32(quick);
  if (!(std::fabs(quick - nearest) < 0.5 - 1e-6)) return false;
  pixel = nearest;
  return true;
}

std::int32_t PixelCoordinate(std::int32_t origin, int sign, std::uint16_t dots, double value) {
  std::int32_t pixel;
  if (QuickPixelCoordinate(origin, sign, dots, value, pixel)) return pixel;
  return PixelCoordinateExtended(origin, sign, dots, value);
}

}  // namespace

void TImageI::WorldToPixel(double x, double y, std::int32_t& px, std::int32_t& py) const {
  px = PixelCoordinate(FOrigin.X, 1, FDots, x);
  py = PixelCoordinate(FOrigin.Y, -1, FDots, y);
}

bool TImageI::PixelOfNearPoint(double x, double y, std::int32_t& px, std::int32_t& py) const {
  return QuickPixelCoordinate(FOrigin.X, 1, FDots, x, px) && QuickPixelCoordinate(FOrigin.Y, -1, FDots, y, py);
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
