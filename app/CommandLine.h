// The globe's command line: it takes no arguments, but answers --help and --version like any
// program, takes "--" (the end of options), and refuses anything else before a window opens.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zarn {

struct TCommandLineAnswer {
  bool run = true;  // no argument: open the window
  int status = 0;   // otherwise the exit status
  std::string out;  // printed on standard output
  std::string err;  // printed on standard error
};

TCommandLineAnswer AnswerCommandLine(const std::vector<std::string>& args, const std::string& version);

// Writes the answer and returns the exit status: the answer's, or 1 with one line on `err` when
// the output cannot be written (a full disk, a closed pipe).
int WriteAnswer(const TCommandLineAnswer& answer, std::FILE* out, std::FILE* err);

// The line that says why there is no window: `why` names what is missing; `waylandSession` when
// WAYLAND_DISPLAY is set (the window then needs the session's Xwayland).
std::string NoDisplayMessage(const std::string& why, bool waylandSession);

}  // namespace zarn
