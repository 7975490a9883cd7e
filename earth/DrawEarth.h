// Draws one picture of the globe, seen from the direction (x, y, z), on the main form's plotting
// component.
#pragma once

namespace zarn {

void DrawEarth(double X, double Y, double Z);

}  // namespace zarn
