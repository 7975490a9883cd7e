#include "earth/DrawEarth.h"

#include <cmath>

#include "app/Earthu.h"
#include "earth/CoastLine.h"
#include "platform/FloatMath.h"

namespace zarn {

namespace {

// The side of the globe a point lies on, from the sign of its dot product with the view vector
// formed with a 64-bit significand: exactly on the limb counts as near. The same sum in double
// precision is off by less than 1e-15 times the sum of the products' magnitudes, so beyond that
// its sign is the extended sum's; only sums closer to 0 take the extended path.
bool NearSide(const TCoastPoint& p, double X, double Y, double Z) {
  const double x = p.X * X, y = p.Y * Y, z = p.Z * Z;
  const double quick = x + y + z;
  if (std::fabs(quick) > 1e-15 * (std::fabs(x) + std::fabs(y) + std::fabs(z))) return quick > 0;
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
