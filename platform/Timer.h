// A timer component: raises OnTimer every Interval milliseconds on the GUI thread, between other
// events. Ticks that fall due while one is handled collapse into one.
#pragma once

#include <cstdint>

#include "platform/Component.h"

namespace zarn {

class TApplication;

class TTimer : public TComponent {
 public:
  // The timer runs on the event loop and the clock of the application that owns it (directly or
  // through its owners); without one it never fires.
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

  // Scheduling, driven by the application's event loop. A timer is armed while it is enabled, its
  // interval is not 0 and it has a handler.
  bool Armed() const { return enabled_ && interval_ > 0 && OnTimer != nullptr; }
  std::int64_t NextDue() const { return nextDue_; }
  // Restarts the period from `now`.
  void Restart(std::int64_t now) { nextDue_ = now + interval_; }
  // Runs the handler for the tick due at or before `now`. The next tick falls due one interval
  // after this one; when the loop is already more than an interval late, one interval after `now`.
  void Fire(std::int64_t now);

 private:
  TApplication* const application_;
  std::uint32_t interval_ = 1000;
  bool enabled_ = true;
  std::int64_t nextDue_ = 0;
};

}  // namespace zarn
