/*
 * Turns the arguments into an answer made of plain data, then prints it on streams the caller
 * supplies. Parsing writes nothing itself, so a caller without a console can show the same text
 * another way.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cstring>

namespace zarn {

namespace {
const char kUsage[] =
    "usage: zarn [--help | --version]\n"
    "Shows a wire-frame globe turning in an always-on-top window.\n"
    "Click the picture to switch between turning and tumbling; press any key to close it.\n";
}  // namespace

TCommandLineAnswer AnswerCommandLine(const std::vector<std::string>& args, const std::string& version) {
  // At most one option, then "--" (the end of options) may follow; anything after that, or any
  // second word, is an operand, and the program takes none.
  auto rest = args.begin();
  const bool help = rest != args.end() && (*rest == "--help" || *rest == "-h");
  const bool showVersion = rest != args.end() && *rest == "--version";
  if (help || showVersion) ++rest;
  // `--help --` passes, while `--help --version` leaves `--version` in `rest` and is refused with
  // status 2.
  if (rest != args.end() && *rest == "--") ++rest;
  if (rest != args.end()) {
    return {.run = false, .status = 2, .out = {}, .err = "zarn: unexpected argument '" + *rest + "'\n" + kUsage};
  }
  if (help) return {.run = false, .status = 0, .out = kUsage, .err = {}};
  if (showVersion) return {.run = false, .status = 0, .out = "zarn " + version + "\n", .err = {}};
  return {};
}

int WriteAnswer(const TCommandLineAnswer& answer, std::FILE* out, std::FILE* err) {
  // Cleared first, so that a stale value is not reported as the reason for a failed write.
  errno = 0;
  // fputs may only fill the buffer; a full disk can show up first at the flush.
  const bool written = std::fputs(answer.out.c_str(), out) >= 0 && std::fflush(out) == 0;
  // Saved before the next write, which may change errno.
  const int why = errno;
  std::fputs(answer.err.c_str(), err);
  if (written) return answer.status;
  std::fprintf(err, "zarn: cannot write to standard output: %s\n", why ? std::strerror(why) : "write error");
  return 1;
}

std::string NoDisplayMessage(const std::string& why, bool waylandSession) {
  std::string line = "zarn needs an X11 display: " + why + ".";
  if (waylandSession) line += " On a Wayland desktop it runs through Xwayland, which sets DISPLAY.";
  return line + " Without a desktop it can run under a virtual X server, for example: xvfb-run zarn\n";
}

}  // namespace zarn
