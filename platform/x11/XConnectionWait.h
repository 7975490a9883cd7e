// How the program sleeps on its X connection without missing what the connection brings: libxcb
// reads the socket whenever it writes to it or waits for a reply, so events can reach its queue
// at any request; a sleeper that looked at the queue before the last write would sleep past them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>

namespace zarn {

// Milliseconds on the monotonic clock that the deadlines below are on.
std::int64_t MonotonicMs();

enum class TWoken : std::uint8_t {
  Taken,     // `take` found something for the program
  Other,     // the other descriptor can be read
  Deadline,  // the clock reached the deadline (the socket was not read after the last take)
};

// One sleep: what the program asked goes out first, then `take(false)` handles what xcb holds
// already (read while writing or waiting for a reply), and only when that gave nothing does it
// sleep on the socket and `otherFd` until the deadline (kForever: none). When the socket has
// something, `take(true)` reads it and handles it. `take` says whether it found something for the
// program; when it did not, the sleep goes on.
TWoken WaitOnConnection(xcb_connection_t* c, int otherFd, std::int64_t deadlineMs,
                        const std::function<bool(bool read)>& take);

}  // namespace zarn
