// A form holding one plotting component, placed by the form's own description under its class
// name, on which a wire-frame cube is drawn seen from any direction.
#pragma once

#include "platform/Form.h"
#include "plot/TDruxImage.h"

class TCubeForm : public zarn::TForm {
 public:
  explicit TCubeForm(zarn::TComponent* owner);

  // Draws the cube with corners at (±1, ±1, ±1), seen from `azimuth` degrees about the vertical
  // axis and `elevation` degrees above the horizon: the edges in front solid, the three edges at
  // the corner facing away dotted.
  void DrawCube(double azimuth, double elevation);

  zarn::TDruxImage* Plot = nullptr;
};

// The colours of the picture (0x00BBGGRR).
inline constexpr zarn::TColor kBackground = 0x402010;
inline constexpr zarn::TColor kFrontEdge = 0x00FFFF;  // yellow
inline constexpr zarn::TColor kBackEdge = 0xC0C0C0;   // light grey
// Pixels per unit of the cube's coordinates.
inline constexpr double kPixelsPerUnit = 60;
