// A file name pattern for numbered frames, such as "turn/%03d.png": the frame number goes where
// the one %d is, padded with zeros to the width given. The pattern is interpreted here, never
// handed to printf, so no other conversion can reach the C library.
#pragma once

#include <string>

namespace zarn {

class TFramePattern {
 public:
  // Accepts text with exactly one "%d" or "%0Nd" (N from 1 to 9) and any number of "%%" (a literal
  // percent sign); throws TUsageError naming what is wrong otherwise.
  static TFramePattern Parse(const std::string& pattern);

  // The file name of frame `number` (not negative).
  std::string Expand(int number) const;

 private:
  std::string before_, after_;
  int width_ = 0;
};

}  // namespace zarn
