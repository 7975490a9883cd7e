// zarn in a web page: the same start-up as the desktop's, with the page's canvas as the window. The
// page runs the event loop from its own callbacks, so Run returns at once and the application lives
// on with the page.
#include <cstdio>
#include <exception>

#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/web/WebBackend.h"

int main() {
  using namespace zarn;
  try {
    // Never destroyed: the page keeps them, and their picture, after main has returned.
    auto* backend = new TWebBackend("globe");
    StartUp(*new TApplication(*backend));
    Application->Run();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn: %s\n", e.what());
    return 1;
  }
}
