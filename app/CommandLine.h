// The globe's command line: it takes no arguments, but answers --help and --version like any
// program, and refuses anything else before a window opens.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zarn {

struct TCommandLineAnswer {
  bool run = true;      // no argument: open the window
  int status = 0;       // otherwise the exit status
  std::string out;      // printed on standard output
  std::string err;      // printed on standard error
};

TCommandLineAnswer AnswerCommandLine(const std::vector<std::string>& args, const std::string& version);

}  // namespace zarn
