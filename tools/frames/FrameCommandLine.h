// The command line of zarn-frames, read whole before anything runs: a list of steps in the order
// given, or a request for the help or the version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/frames/FramePattern.h"

namespace zarn {

// The most ticks one --ticks may ask for: about 14 hours of the globe's time.
inline constexpr std::uint32_t kMaxTicks = 1'000'000;

struct TFrameStep {
  enum class Kind { Ticks, Click, Save };
  Kind kind = Kind::Ticks;
  std::uint32_t ticks = 0;                // Ticks
  std::optional<TFramePattern> saveEach;  // Ticks: write every frame to these files
  std::string gif;                        // Ticks: write every frame into this GIF, if not empty
  std::string path;                       // Save
};

struct TFrameCommand {
  enum class Mode { Run, Help, Version };
  Mode mode = Mode::Run;
  std::vector<TFrameStep> steps;
};

// Throws TUsageError with a one-line reason for a command line that cannot be run.
TFrameCommand ParseFrameCommandLine(const std::vector<std::string>& args);

// A whole number from 0 to `max` written in decimal digits only (no sign, space or exponent);
// throws TUsageError naming the option otherwise.
std::uint32_t ParseCount(const std::string& text, const std::string& option, std::uint32_t max);

const char* FrameUsage();

}  // namespace zarn
