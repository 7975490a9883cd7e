/*
 * Repeats a step, sleeping between rounds until it is next needed.
 */
#include "platform/Backend.h"

#include <algorithm>
#include <utility>

namespace zarn {

void TBackend::RunLoop(const TLoopStep& step, std::int64_t end) {
  // Puts the outer loop's step back on every exit, exceptions included.
  struct TKeep {
    const TLoopStep*& kept;
    const TLoopStep* outer;
    ~TKeep() { kept = outer; }
  } keep{loopStep_, std::exchange(loopStep_, &step)};
  for (;;) {
    const std::int64_t next = step();
    if (next < 0) return;
    const std::int64_t now = NowMs();
    // Tested after the step, so RunFor(0) still runs one round.
    if (now >= end) return;
    if (next <= now) continue;  // already late: no sleep
    Wait(std::min(next, end));
  }
}

}  // namespace zarn
