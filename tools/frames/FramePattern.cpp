/*
 * Splits a pattern once into the text before the number, the text after it and a width, so that
 * naming a frame is plain joining. Parse decodes %% on the way and throws TUsageError for any
 * other use of the percent sign.
 */
#include "tools/frames/FramePattern.h"

#include "tools/frames/UsageError.h"

namespace zarn {

TFramePattern TFramePattern::Parse(const std::string& pattern) {
  const std::string quoted = "--save-each pattern '" + pattern + "'";
  TFramePattern result;
  bool seen = false;
  // Literal text goes to before_ until the conversion is found, then to after_.
  std::string* text = &result.before_;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      *text += pattern[i];
      continue;
    }
    std::size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '%') {
      *text += '%';
      i = j;
      continue;
    }
    // A zero-padded width is one digit from 1 to 9: frame numbers have at most 7 digits.
    int width = 0;
    if (j < pattern.size() && pattern[j] == '0') {
      ++j;
      if (j < pattern.size() && pattern[j] >= '1' && pattern[j] <= '9') width = pattern[j++] - '0';
      // Refuses "%0d" and "%00d", which leave the width at 0, and "%012d", where a second digit
      // follows.
      if (width == 0 || (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9'))
        throw TUsageError(quoted + ": the width in %0Nd must be one digit from 1 to 9, as in %03d");
    }
    if (j >= pattern.size() || pattern[j] != 'd')
      throw TUsageError(quoted + ": only %d, %0Nd (N from 1 to 9) and %% are allowed");
    if (seen) throw TUsageError(quoted + ": more than one %d");
    seen = true;
    result.width_ = width;
    text = &result.after_;
    i = j;
  }
  if (!seen) throw TUsageError(quoted + ": needs one %d for the frame number");
  return result;
}

std::string TFramePattern::Expand(int number) const {
  std::string digits = std::to_string(number);
  // The width is a minimum: with %03d, 7 becomes "007" and 1234 stays whole. Width 0 adds nothing.
  if (static_cast<int>(digits.size()) < width_) digits.insert(0, width_ - digits.size(), '0');
  return before_ + digits + after_;
}

}  // namespace zarn
