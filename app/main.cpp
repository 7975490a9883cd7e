// zarn: a turning wire-frame globe in an always-on-top window. Any key closes it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "app/WindowIcon.h"
#include "platform/Application.h"
#include "platform/x11/X11Backend.h"

namespace {

// Standard input, output and error left closed by whoever started the program are opened on
// /dev/null before anything else opens a descriptor: otherwise the X connection could take number
// 2, and whatever is written to standard error would go into it. Read-only, so that a write there
// still fails as it would on the closed descriptor (`zarn --version >&-` has not answered).
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDONLY);  // takes the lowest free number
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarn;
  OpenStandardDescriptors();
  // Answered before any window or display is touched.
  const TCommandLineAnswer answer = AnswerCommandLine(std::vector<std::string>(argv + 1, argv + argc), ZARN_VERSION);
  if (!answer.run) return WriteAnswer(answer, stdout, stderr);
  try {
    TX11Backend backend;
    backend.SetIcon(WindowIcon());
    TApplication application(backend);
    StartUp(application);
    Application->Run();
    return 0;
  } catch (const ENoDisplay& e) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fputs(NoDisplayMessage(e.what(), wayland && *wayland).c_str(), stderr);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn: %s\n", e.what());
    return 1;
  }
}
