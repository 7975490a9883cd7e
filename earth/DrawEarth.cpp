#include "earth/DrawEarth.h"

#include <cmath>

#include "app/Earthu.h"
#include "platform/FloatMath.h"

namespace zarn {

// The sign of the dot product with the view vector formed with a 64-bit significand. The same sum
// in double precision is off by less than 1e-15 times the sum of the products' magnitudes, so
// beyond that its sign is the extended sum's; only sums closer to 0 take the extended path.
bool NearSide(const TCoastPoint& p, double X, double Y, double Z) {
  const double x = p.X * X, y = p.Y * Y, z = p.Z * Z;
  const double quick = x + y + z;
  if (std::fabs(quick) > 1e-15 * (std::fabs(x) + std::fabs(y) + std::fabs(z))) return quick > 0;
  const Extended d = static_cast<Extended>(p.X) * X + static_cast<Extended>(p.Y) * Y + static_cast<Extended>(p.Z) * Z;
  return d >= 0;
}

void DrawEarth(double X, double Y, double Z) { DrawEarthOn(*Form1->DruxImage1, X, Y, Z); }

}  // namespace zarn
