/*
 * Registers the plot classes first, since building Form1 loads a description that names
 * TDruxImage.
 */
#include "app/StartUp.h"

#include "app/Earthu.h"
#include "plot/PlotClasses.h"

namespace zarn {

void StartUp(TApplication& application) {
  RegisterPlotClasses();
  application.Initialize();
  application.Title = "Zarn";
  application.CreateForm(Form1);
}

}  // namespace zarn
