// Quit signals: noted, waking a sleeper on the pipe, taken once; ignored signals stay ignored, and
// the handlers that were there come back.
#include "platform/x11/QuitSignals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace zarn {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

sighandler_t Current(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

TEST(QuitSignals, EachSignalIsOneRequestThatWakesTheSleeper) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TQuitSignals signals;
    EXPECT_FALSE(Readable(signals.Fd()));
    EXPECT_FALSE(signals.Take());
    std::raise(sig);
    std::raise(sig);  // two before anyone looks are still one request
    EXPECT_TRUE(Readable(signals.Fd()));
    EXPECT_TRUE(signals.Take());
    EXPECT_FALSE(Readable(signals.Fd()));
    EXPECT_FALSE(signals.Take());
  }
}

TEST(QuitSignals, IgnoredSignalsStayIgnoredAndHandlersComeBack) {
  const sighandler_t before = std::signal(SIGHUP, SIG_IGN);
  {
    TQuitSignals signals;
    EXPECT_EQ(Current(SIGHUP), SIG_IGN);
    EXPECT_NE(Current(SIGTERM), SIG_DFL);
    std::raise(SIGHUP);
    EXPECT_FALSE(signals.Take());
  }
  EXPECT_EQ(Current(SIGHUP), SIG_IGN);
  EXPECT_EQ(Current(SIGTERM), SIG_DFL);
  std::signal(SIGHUP, before);
}

}  // namespace
}  // namespace zarn
