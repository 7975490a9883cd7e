// zarn: a turning wire-frame globe in an always-on-top window. Any key closes it.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/sdl/SdlBackend.h"

int main(int argc, char** argv) {
  using namespace zarn;
  // Answered before any window or display is touched.
  const TCommandLineAnswer answer = AnswerCommandLine(std::vector<std::string>(argv + 1, argv + argc), ZARN_VERSION);
  if (!answer.run) {
    std::fputs(answer.out.c_str(), stdout);
    std::fputs(answer.err.c_str(), stderr);
    return std::fflush(stdout) == 0 ? answer.status : 1;
  }
  try {
    TSdlBackend backend;
    TApplication application(backend);
    StartUp(application);
    Application->Run();
    return 0;
  } catch (const ENoDisplay& e) {
    std::fprintf(stderr,
                 "zarn needs a graphical display: %s. Without a desktop it can run under a virtual X "
                 "server, for example: xvfb-run zarn\n",
                 e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn: %s\n", e.what());
    return 1;
  }
}
