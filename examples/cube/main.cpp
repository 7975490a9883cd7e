// zarn-cube: draws a wire-frame cube with the Zarn plotting component, without a display, and
// writes the picture as a PNG file.
//
//   zarn-cube OUT.png [AZIMUTH]   the cube seen from AZIMUTH degrees (default 45) about the
//                                 vertical, from 35.26 degrees up: the front corner at the centre
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <numbers>

#include "CubeForm.h"
#include "PngFile.h"
#include "platform/Application.h"
#include "platform/headless/HeadlessBackend.h"
#include "plot/PlotClasses.h"

TCubeForm* CubeForm = nullptr;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: zarn-cube OUT.png [AZIMUTH]\n", stderr);
    return 2;
  }
  try {
    zarn::RegisterPlotClasses();  // lets the description name TDruxImage
    zarn::THeadlessBackend backend;
    zarn::TApplication application(backend);
    application.Initialize();
    application.CreateForm(CubeForm);
    application.RunFor(0);  // shows the form
    double azimuth = 45;
    if (argc == 3) {
      char* end = nullptr;
      azimuth = std::strtod(argv[2], &end);
      if (end == argv[2] || *end != '\0' || !std::isfinite(azimuth)) {
        std::fputs("zarn-cube: AZIMUTH must be a number of degrees\n", stderr);
        return 2;
      }
    }
    // From this elevation a view at azimuth 45 looks along the cube's diagonal.
    const double elevation = std::atan(1 / std::sqrt(2.0)) * 180 / std::numbers::pi;
    CubeForm->DrawCube(azimuth, elevation);
    application.RunFor(0);  // paints
    WritePngFile(*backend.WindowAt(CubeForm->Window()).shown, argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-cube: %s\n", e.what());
    return 1;
  }
}
