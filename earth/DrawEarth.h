// Draws one picture of the globe, seen from the direction (x, y, z), on the main form's plotting
// component.
#pragma once

#include "earth/CoastLine.h"
#include "platform/Types.h"

namespace zarn {

void DrawEarth(double X, double Y, double Z);

// The side of the globe a point lies on, seen from the direction (X, Y, Z): exactly on the limb
// counts as near.
bool NearSide(const TCoastPoint& p, double X, double Y, double Z);

// DrawEarth's drawing on any plotting component with the same calls (the program's, or a test's
// that watches the calls on their way to it).
template <class Image>
void DrawEarthOn(Image& image, double X, double Y, double Z) {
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
