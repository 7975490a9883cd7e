// The globe's command line: no argument (or only "--", the end of options) runs the window; --help
// and --version answer on standard output with status 0 (1 and a line when the answer cannot be
// written); anything else is refused with status 2 and the usage, before any window. And the line
// that says why there is no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/CommandLine.h"

namespace zarn {
namespace {

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// A file that refuses every write as a full disk does, or null where the system has none.
std::FILE* FullDevice() {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full && std::fputc('x', full) != EOF && std::fflush(full) == 0) {
    std::fclose(full);  // an ordinary file of that name
    return nullptr;
  }
  if (full) std::clearerr(full);
  return full;
}

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
  struct Case {
    std::vector<std::string> args;
    bool run;
    int status;
    const char* out;       // a part of standard output, or "" for none
    const char* err;       // a part of standard error, or "" for none
    bool outFull = false;  // standard output is a full device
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
      {{"--"}, true, 0, "", ""},
      {{"--version", "--"}, false, 0, "zarn 9.8.7\n", ""},
      {{"--", "--help"}, false, 2, "", "unexpected argument '--help'"},
      {{"--", "--"}, false, 2, "", "unexpected argument '--'"},
      {{"--help", "--", "now"}, false, 2, "", "unexpected argument 'now'"},
      {{"--help"}, false, 1, "", "zarn: cannot write to standard output: No space left on device\n", true},
      {{"--version"}, false, 1, "", "zarn: cannot write to standard output: No space left on device\n", true},
      {{"--frobnicate"}, false, 2, "", "unexpected argument '--frobnicate'", true},
  };
  for (const Case& c : cases) {
    const TCommandLineAnswer a = AnswerCommandLine(c.args, "9.8.7");
    const std::string where = testing::PrintToString(c.args) + (c.outFull ? " to a full device" : "");
    EXPECT_EQ(a.run, c.run) << where;
    if (a.run) continue;
    std::FILE* out = c.outFull ? FullDevice() : std::tmpfile();
    // The browser's and Windows' file systems have no full device: those rows are the desktop's.
    if (c.outFull && !out) continue;
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(WriteAnswer(a, out, err), c.status) << where;
    const std::string written = c.outFull ? "" : Contents(out), said = Contents(err);
    std::fclose(out);
    std::fclose(err);
    if (*c.out)
      EXPECT_NE(written.find(c.out), std::string::npos) << where << written;
    else
      EXPECT_EQ(written, "") << where;
    if (*c.err)
      EXPECT_NE(said.find(c.err), std::string::npos) << where << said;
    else
      EXPECT_EQ(said, "") << where;
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), c.status == 2 ? 4 : 1) << where << said;
  }
}

TEST(CommandLine, SaysInOneLineWhyThereIsNoWindow) {
  struct Case {
    const char* why;
    bool wayland;
    std::vector<const char*> says;
    const char* never;  // "" for nothing
  };
  const Case cases[] = {
      {"DISPLAY is not set", false, {"zarn needs an X11 display: DISPLAY is not set.", "xvfb-run zarn"}, "Wayland"},
      {"DISPLAY is not set", true, {"X11", "Xwayland", "xvfb-run zarn"}, ""},
      {"cannot open the X display \":9\"", false, {"cannot open the X display \":9\".", "xvfb-run"}, ".."},
      {"cannot open the X display \":9\"", true, {"\":9\"", "Xwayland"}, ".."},
  };
  for (const Case& c : cases) {
    const std::string line = NoDisplayMessage(c.why, c.wayland);
    const std::string where = std::string(c.why) + (c.wayland ? " on Wayland: " : ": ") + line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << where;
    EXPECT_EQ(line.back(), '\n') << where;
    for (const char* part : c.says) {
      EXPECT_NE(line.find(part), std::string::npos) << part << " in " << where;
    }
    if (*c.never) {
      EXPECT_EQ(line.find(c.never), std::string::npos) << where;
    }
  }
}

}  // namespace
}  // namespace zarn
