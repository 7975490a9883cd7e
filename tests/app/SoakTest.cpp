// A long headless run with clicks: the loop keeps going and memory stays flat.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/GlobeFixture.h"

namespace zarn {
namespace {

// Reads the number after the VmRSS: prefix; stol skips the padding and stops before the unit. It
// gives -1 where no such line can be read, which ASSERT_GT below turns into a failure.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST_F(GlobeTest, HundredThousandTicksWithClicks) {
  // Allocations made once in the first ticks belong in the baseline, not in the growth.
  Tick(1000);
  const long before = ResidentKiB();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 100000; ++i) {
    if (i % 97 == 0) backend.Click(300, 200);
    if (i % 1013 == 0) backend.DoubleClick(300, 200);
    app.RunFor(50);
  }
  const long after = ResidentKiB();
  EXPECT_LT(after - before, 1024) << "resident memory grew from " << before << " to " << after << " KiB";
  EXPECT_TRUE(backend.ErrorMessages().empty());
  EXPECT_GE(ViewLongitude, 0);
  EXPECT_LT(ViewLongitude, 360);
  EXPECT_GE(ViewLatitude, 0);
  EXPECT_LT(ViewLatitude, 360);
}

}  // namespace
}  // namespace zarn
