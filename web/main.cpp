// zarn in a web page: the same start-up as the desktop's, with the page's canvas as the window. The
// page runs the event loop from its own callbacks, so Run returns at once and the application lives
// on with the page.
#include <cstdio>
#include <exception>

#include "app/Earthu.h"
#include "platform/Application.h"
#include "platform/web/WebBackend.h"
#include "plot/PlotClasses.h"

int main() {
  using namespace zarn;
  try {
    RegisterPlotClasses();
    // Never destroyed: the page keeps them, and their picture, after main has returned.
    auto* backend = new TWebBackend("globe");
    new TApplication(*backend);
    Application->Initialize();
    Application->Title = "Zarn";
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn: %s\n", e.what());
    return 1;
  }
}
