/*
 * Draws a wire-frame cube on the plotting component that the form's description names and Load
 * binds to Plot. DrawCube takes the viewing angles in degrees and aims the view at the origin. It
 * draws the hidden edges before the visible ones, so that visible lines end up on top where they
 * cross.
 */
#include "CubeForm.h"

#include <cmath>
#include <numbers>

namespace {

const zarn::TFormDescription kCubeDescription = {
    .Name = "CubeForm",
    .ClassName = "TCubeForm",
    .Width = 240,
    .Height = 240,
    .ClientWidth = 240,  // no frame: the headless window system draws none
    .ClientHeight = 240,
    .Caption = "Cube",
    .Controls =
        {{.Name = "Plot", .ClassName = "TDruxImage", .Width = 240, .Height = 240, .Align = zarn::TAlign::alClient}},
};

struct TVertex {
  double x, y, z;
};

}  // namespace

TCubeForm::TCubeForm(zarn::TComponent* owner) : TForm(owner) {
  zarn::TPublished published;
  published.fields["Plot"] = [this](zarn::TComponent* c) { Plot = dynamic_cast<zarn::TDruxImage*>(c); };
  Load(kCubeDescription, published);
}

void TCubeForm::DrawCube(double azimuth, double elevation) {
  const double a = azimuth * std::numbers::pi / 180, e = elevation * std::numbers::pi / 180;
  // A unit vector towards the viewer: azimuth 0 and elevation 0 give (1, 0, 0).
  const TVertex view{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
  zarn::TDruxImage& image = *Plot;
  image.Clear(kBackground);
  const double scale = kPixelsPerUnit / image.Dots();
  image.SetScale(scale, scale);
  image.SetUpVector(0, 0, 1);
  image.SetViewPoint(view.x, view.y, view.z);
  image.SetCenter(0, 0, 0);
  image.SetDirection(view.x, view.y, view.z);

  // Corner i has the coordinates of its bits 0, 1, 2 (clear: -1, set: +1); an edge joins two
  // corners one bit apart. The edges at the corner farthest from the viewer are hidden.
  const auto corner = [](int i) { return TVertex{i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0}; };
  // The smallest dot product with the view vector marks the farthest corner. On a tie the lowest
  // index stays: from (1, 0, 0), corners 0, 2, 4 and 6 all give -1, and 0 is kept.
  int farthest = 0;
  double lowest = 1e9;
  for (int i = 0; i < 8; ++i) {
    const TVertex c = corner(i);
    const double toward = c.x * view.x + c.y * view.y + c.z * view.z;
    if (toward < lowest) lowest = toward, farthest = i;
  }
  image.SetBrushStyle(zarn::TBrushStyle::bsClear);
  for (const bool hidden : {true, false}) {
    image.SetPenColor(hidden ? kBackEdge : kFrontEdge);
    image.SetPenStyle(hidden ? zarn::TPenStyle::psDot : zarn::TPenStyle::psSolid);
    image.SetPenWidth(hidden ? 1 : 2);
    for (int i = 0; i < 8; ++i) {
      for (int bit = 1; bit < 8; bit <<= 1) {
        // Setting a bit that is already set gives i again, so each edge is met once, from its
        // lower corner: i = 1 yields 3 and 5.
        const int j = i | bit;
        if (j == i || ((i == farthest || j == farthest) != hidden)) continue;
        const TVertex p = corner(i), q = corner(j);
        image.MoveTo3D(p.x, p.y, p.z);
        image.LineTo3D(q.x, q.y, q.z);
      }
    }
  }
}
