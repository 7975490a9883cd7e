// Counting presses into clicks and double-clicks where the window system does not (the page).
#include "platform/PressCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarn {
namespace {

struct TPress {
  TMouseButton button;
  std::int32_t x, y;
  double ms;
};

constexpr TMouseButton L = TMouseButton::mbLeft, R = TMouseButton::mbRight;

// Odd presses of a quick series are single presses, even ones the second press of a double-click.
TEST(PressCounter, SecondPressesOfDoubleClicksAndNothingElse) {
  const struct {
    const char* what;
    std::vector<TPress> presses;
    std::vector<int> counts;
  } cases[] = {
      {"one press", {{L, 10, 10, 0}}, {1}},
      {"double click", {{L, 10, 10, 0}, {L, 10, 10, 200}}, {1, 2}},
      {"triple click", {{L, 10, 10, 0}, {L, 10, 10, 100}, {L, 10, 10, 200}}, {1, 2, 1}},
      {"quadruple click", {{L, 10, 10, 0}, {L, 10, 10, 100}, {L, 10, 10, 200}, {L, 10, 10, 300}}, {1, 2, 1, 2}},
      {"at the time limit", {{L, 10, 10, 1000}, {L, 10, 10, 1500}}, {1, 2}},
      {"too slow", {{L, 10, 10, 1000}, {L, 10, 10, 1501}}, {1, 1}},
      {"at the distance limit", {{L, 10, 10, 0}, {L, 14, 6, 100}}, {1, 2}},
      {"too far across", {{L, 10, 10, 0}, {L, 15, 10, 100}}, {1, 1}},
      {"too far down", {{L, 10, 10, 0}, {L, 10, 5, 100}}, {1, 1}},
      {"another button between", {{L, 10, 10, 0}, {R, 10, 10, 100}, {L, 10, 10, 200}}, {1, 1, 1}},
      {"right double click", {{R, 10, 10, 0}, {R, 10, 10, 100}}, {1, 2}},
      {"the very first press", {{L, 0, 0, 0}}, {1}},
  };
  for (const auto& c : cases) {
    TPressCounter counter;
    std::vector<int> counts;
    for (const TPress& p : c.presses) counts.push_back(counter.Press(p.button, p.x, p.y, p.ms));
    EXPECT_EQ(counts, c.counts) << c.what;
  }
}

}  // namespace
}  // namespace zarn
