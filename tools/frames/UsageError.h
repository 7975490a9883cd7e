// A command line that cannot be run: the message says why, in one line, and the program exits
// with status 2 after it and the usage.
#pragma once

#include <stdexcept>

namespace zarn {

class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zarn
