// zarn: a turning wire-frame globe in an always-on-top window. Any key closes it.
#include <cstdio>
#include <exception>

#include "app/Earthu.h"
#include "platform/Application.h"
#include "platform/sdl/SdlBackend.h"

int main() {
  using namespace zarn;
  try {
    TSdlBackend backend;
    TApplication application(backend);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
  } catch (const ENoDisplay& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn: %s\n", e.what());
    return 1;
  }
}
