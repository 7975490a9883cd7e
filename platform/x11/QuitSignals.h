// The requests to quit that come as signals (SIGINT from Ctrl+C, SIGTERM from kill, timeout or the
// session, SIGHUP when the terminal goes): a handler that notes the request and wakes whoever sleeps
// on Fd(), so that a request is never left waiting for the next unrelated event.
#pragma once

#include <csignal>

namespace zarn {

class TQuitSignals {
 public:
  // Handles the quit signals that are not ignored (a program started under nohup, or in the
  // background of a script, keeps ignoring them); the previous handlers come back on destruction.
  TQuitSignals();
  ~TQuitSignals();
  TQuitSignals(const TQuitSignals&) = delete;
  TQuitSignals& operator=(const TQuitSignals&) = delete;

  // Readable while a request is pending.
  int Fd() const;
  // Whether a request came since the last call; forgets it.
  bool Take();
  // Whether a request is waiting for Take.
  bool Pending() const;
  // Empties the pipe; for a sleeper woken by Fd() that found no request (its byte came late).
  void Drain();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[3];
  bool handled_[3] = {};
};

}  // namespace zarn
