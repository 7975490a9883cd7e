// The globe's command line: no argument runs the window; --help and --version answer on standard
// output with status 0; anything else is refused with status 2 and the usage, before any window.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace zarn {
namespace {

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
  struct Case {
    std::vector<std::string> args;
    bool run;
    int status;
    const char* out;  // a part of standard output, or "" for none
    const char* err;  // a part of standard error, or "" for none
  };
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--help"}, false, 0, "usage: zarn [--help | --version]", ""},
      {{"-h"}, false, 0, "usage: zarn", ""},
      {{"--version"}, false, 0, "zarn 9.8.7\n", ""},
      {{"--frobnicate"}, false, 2, "", "zarn: unexpected argument '--frobnicate'\nusage: zarn"},
      {{"-"}, false, 2, "", "unexpected argument '-'"},
      {{""}, false, 2, "", "unexpected argument ''"},
      {{"--help", "now"}, false, 2, "", "unexpected argument 'now'"},
      {{"--version", "--help"}, false, 2, "", "unexpected argument '--help'"},
      {{"%s%n"}, false, 2, "", "unexpected argument '%s%n'"},
      {{"--HELP"}, false, 2, "", "unexpected argument '--HELP'"},
  };
  for (const Case& c : cases) {
    const TCommandLineAnswer a = AnswerCommandLine(c.args, "9.8.7");
    const std::string where = testing::PrintToString(c.args);
    EXPECT_EQ(a.run, c.run) << where;
    EXPECT_EQ(a.status, c.status) << where;
    if (*c.out) EXPECT_NE(a.out.find(c.out), std::string::npos) << where << a.out;
    else EXPECT_EQ(a.out, "") << where;
    if (*c.err) EXPECT_NE(a.err.find(c.err), std::string::npos) << where << a.err;
    else EXPECT_EQ(a.err, "") << where;
  }
}

}  // namespace
}  // namespace zarn
