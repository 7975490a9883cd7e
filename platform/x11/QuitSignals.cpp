#include "platform/x11/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zarn {
namespace {

// One pipe for the process: a signal handler can reach nothing else.
int wakeRead = -1, wakeWrite = -1;
volatile std::sig_atomic_t quitRequested = 0;

void NoteQuit(int) {
  const int saved = errno;
  quitRequested = 1;
  const char byte = 1;
  const ssize_t written = write(wakeWrite, &byte, 1);  // a full pipe already wakes the sleeper
  (void)written;
  errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot make the quit signals' pipe: ") + std::strerror(errno));
  }
  wakeRead = fds[0];
  wakeWrite = fds[1];
  quitRequested = 0;
  for (int i = 0; i < 3; ++i) {
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = NoteQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    handled_[i] = sigaction(kSignals[i], &action, &previous_[i]) == 0;
  }
}

TQuitSignals::~TQuitSignals() {
  for (int i = 0; i < 3; ++i) {
    if (handled_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
  }
  close(wakeRead);
  close(wakeWrite);
  wakeRead = wakeWrite = -1;
}

int TQuitSignals::Fd() const { return wakeRead; }

bool TQuitSignals::Pending() const { return quitRequested != 0; }

bool TQuitSignals::Take() {
  // The flag is set before the pipe is written: checking it costs no system call, and a request
  // whose byte is still on its way leaves a byte that only Drain has to take.
  if (quitRequested == 0) return false;
  quitRequested = 0;
  Drain();
  return true;
}

void TQuitSignals::Drain() {
  char buffer[64];
  while (read(wakeRead, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace zarn
