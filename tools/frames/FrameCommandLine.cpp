/*
 * Turns the arguments into a list of steps in one pass from left to right, and throws TUsageError
 * at the first thing that cannot be run. --click and --save add a step at once, while --save-each
 * and --gif are held back until the next --ticks takes them over. Steps may stand between such an
 * option and its --ticks, but one still waiting at the end is an error. Help and version requests
 * end the pass early and carry no steps.
 */
#include "tools/frames/FrameCommandLine.h"

#include "tools/frames/UsageError.h"

namespace zarn {

const char* FrameUsage() {
  return "usage: zarn-frames [--ticks N] [--click] [--save FILE.png] [--save-each PATTERN] [--gif FILE.gif] ...\n"
         "Runs the globe without a window and writes what the window would show.\n"
         "The options run in the order given:\n"
         "  --ticks N           run N ticks of 50 ms (0 to 1000000)\n"
         "  --click             click the centre of the picture (switches turning and tumbling)\n"
         "  --save FILE.png     write the picture as it is now\n"
         "  --save-each PATTERN write every frame of the next --ticks as PNG files named by PATTERN,\n"
         "                      which holds one %d or %0Nd for the frame number, e.g. frames/%03d.png\n"
         "  --gif FILE.gif      write every frame of the next --ticks into one looping animated GIF\n"
         "  --help              print this help and exit\n"
         "  --version           print the version and exit\n";
}

// Leading zeros are accepted, so "007" gives 7, while an empty text, a sign or a space is refused.
std::uint32_t ParseCount(const std::string& text, const std::string& option, std::uint32_t max) {
  const auto fail = [&] {
    throw TUsageError(option + " needs a whole number from 0 to " + std::to_string(max) + ", not '" + text + "'");
  };
  if (text.empty()) fail();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') fail();
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after every digit keeps the value within 32 bits before the next multiplication by
    // 10, so the 64-bit sum cannot overflow however long the text is.
    if (value > max) fail();
  }
  return static_cast<std::uint32_t>(value);
}

TFrameCommand ParseFrameCommandLine(const std::vector<std::string>& args) {
  TFrameCommand command;
  if (args.empty()) throw TUsageError("nothing to do");
  // --save-each and --gif wait for the --ticks that follows them.
  std::optional<TFramePattern> saveEach;
  // An empty string means that no GIF is waiting, which is why --gif refuses an empty file name
  // below.
  std::string gif;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Arguments after this one are not looked at, but those before it have already been checked:
    // "--bogus --help" fails, "--help --bogus" prints the help.
    if (arg == "--help" || arg == "-h") return {TFrameCommand::Mode::Help, {}};
    if (arg == "--version") return {TFrameCommand::Mode::Version, {}};
    const bool takesValue = arg == "--ticks" || arg == "--save" || arg == "--save-each" || arg == "--gif";
    // This one test covers all four options, so the args[++i] in their branches stays in range.
    if (takesValue && i + 1 >= args.size()) throw TUsageError(arg + " needs a value");
    if (arg == "--ticks") {
      TFrameStep step;
      step.kind = TFrameStep::Kind::Ticks;
      step.ticks = ParseCount(args[++i], arg, kMaxTicks);
      // Zero ticks are fine on their own or with --save-each, but TGifWriter::Finish throws when
      // no frame was added, so the case is refused before anything runs.
      if (!gif.empty() && step.ticks == 0)
        throw TUsageError("--gif " + gif + " is followed by --ticks 0: a GIF needs at least one frame");
      step.saveEach = std::move(saveEach);
      step.gif = std::move(gif);
      // A moved-from optional still counts as holding a value, so without the reset the next
      // --save-each would be reported as given twice. The moved-from string is cleared because its
      // content is unspecified.
      saveEach.reset();
      gif.clear();
      command.steps.push_back(std::move(step));
    } else if (arg == "--click") {
      command.steps.emplace_back().kind = TFrameStep::Kind::Click;
    } else if (arg == "--save") {
      if (args[++i].empty()) throw TUsageError("--save needs a file name");
      TFrameStep& step = command.steps.emplace_back();
      step.kind = TFrameStep::Kind::Save;
      step.path = args[i];
    } else if (arg == "--save-each") {
      if (saveEach) throw TUsageError("--save-each is given twice before the same --ticks");
      saveEach = TFramePattern::Parse(args[++i]);
    } else if (arg == "--gif") {
      if (!gif.empty()) throw TUsageError("--gif is given twice before the same --ticks");
      if (args[++i].empty()) throw TUsageError("--gif needs a file name");
      gif = args[i];
    } else {
      throw TUsageError("unknown argument '" + arg + "'");
    }
  }
  // A waiting option that no --ticks took over would otherwise be dropped without a word.
  if (saveEach) throw TUsageError("--save-each needs a --ticks after it");
  if (!gif.empty()) throw TUsageError("--gif needs a --ticks after it");
  return command;
}

}  // namespace zarn
