#include "app/CommandLine.h"

namespace zarn {

namespace {
const char kUsage[] =
    "usage: zarn [--help | --version]\n"
    "Shows a wire-frame globe turning in an always-on-top window.\n"
    "Click the picture to switch between turning and tumbling; press any key to close it.\n";
}  // namespace

TCommandLineAnswer AnswerCommandLine(const std::vector<std::string>& args, const std::string& version) {
  if (args.empty()) return {};
  const bool help = args[0] == "--help" || args[0] == "-h";
  const bool showVersion = args[0] == "--version";
  if (args.size() == 1 && help) return {.run = false, .status = 0, .out = kUsage, .err = {}};
  if (args.size() == 1 && showVersion) return {.run = false, .status = 0, .out = "zarn " + version + "\n", .err = {}};
  const std::string& unexpected = help || showVersion ? args[1] : args[0];
  return {.run = false, .status = 2, .out = {}, .err = "zarn: unexpected argument '" + unexpected + "'\n" + kUsage};
}

}  // namespace zarn
