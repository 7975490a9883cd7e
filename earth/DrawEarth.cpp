#include "earth/DrawEarth.h"

#include <cmath>

#include "app/Earthu.h"
#include "earth/CoastLine.h"
#include "platform/FloatMath.h"

namespace zarn {

namespace {

// The side of the globe a point lies on, from the sign of its dot product with the view vector
// formed with a 64-bit significand: exactly on the limb counts as near. The double-precision sum
// is within 1e-11 of it (|p| <= 10001, |view| = 1), so only a sum closer to 0 than that needs the
// extended one.
bool NearSide(const TCoastPoint& p, double X, double Y, double Z) {
  const double quick = p.X * X + p.Y * Y + p.Z * Z;
  if (std::fabs(quick) > 1e-9) return quick > 0;
  const Extended d = static_cast<Extended>(p.X) * X + static_cast<Extended>(p.Y) * Y + static_cast<Extended>(p.Z) * Z;
  return d >= 0;
}

}  // namespace

void DrawEarth(double X, double Y, double Z) {
  TDruxImage& image = *Form1->DruxImage1;
  image.Clear(clBlack);
  image.SetViewPoint(X, Y, Z);
  image.SetCenter(0, 0, 0);
  image.SetDirection(X, Y, Z);
  image.SetPenStyle(TPenStyle::psSolid);
  image.SetPenColor(clBlue);
  image.SetBrushColor(clBlue);
  image.SetBrushStyle(TBrushStyle::bsSolid);
  // The outline keeps the pen width that the previous frame's last line left.
  image.Circle(0, 0, 10000);
  image.PlotTransformed(0, 0);
  bool penUp = true;
  image.SetPenColor(clOlive);
  image.SetPenWidth(2);
  for (const TCoastPoint& p : CoastLine) {
    if (p.X == PenUpMark) {
      penUp = true;
      continue;
    }
    if (penUp) {
      image.MoveTo3D(p.X, p.Y, p.Z);
      penUp = false;
      continue;
    }
    if (NearSide(p, X, Y, Z)) {
      image.SetPenColor(clOlive);
      image.SetPenStyle(TPenStyle::psSolid);
      image.SetPenWidth(2);
    } else {
      image.SetPenColor(clNavy);
      image.SetPenStyle(TPenStyle::psDot);
      image.SetPenWidth(1);
    }
    image.LineTo3D(p.X, p.Y, p.Z);
  }
}

}  // namespace zarn
