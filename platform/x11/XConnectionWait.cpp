#include "platform/x11/XConnectionWait.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Backend.h"

namespace zarn {

std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TWoken WaitOnConnection(xcb_connection_t* c, int otherFd, std::int64_t deadlineMs,
                        const std::function<bool(bool read)>& take) {
  for (;;) {
    // Everything asked goes out before the sleep (xcb writes nothing when nothing waits); then what
    // xcb holds, read while it wrote or waited for a reply, since the socket will not tell of it.
    xcb_flush(c);
    if (take(false)) return TWoken::Taken;
    const std::int64_t now = MonotonicMs();
    if (deadlineMs != kForever && now >= deadlineMs) return TWoken::Deadline;
    const int timeout =
        deadlineMs == kForever ? -1 : static_cast<int>(std::min<std::int64_t>(deadlineMs - now, INT_MAX));
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {otherFd, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR)
      throw std::runtime_error(std::string("cannot wait for events: ") + std::strerror(errno));
    if (fds[1].revents != 0) return TWoken::Other;
    if (ready > 0 && fds[0].revents != 0) {
      if (take(true)) return TWoken::Taken;
      continue;
    }
    if (ready == 0) return TWoken::Deadline;  // the time came and nothing else did
  }
}

}  // namespace zarn
