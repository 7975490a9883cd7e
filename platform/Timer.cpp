#include "platform/Timer.h"

#include "platform/Application.h"

namespace zarn {

TTimer::TTimer(TComponent* owner) : TComponent(owner), application_(TApplication::Of(owner)) {
  if (application_) {
    application_->RegisterTimer(this);
    Restart(application_->Backend().NowMs());
  }
}

TTimer::~TTimer() {
  if (application_) application_->UnregisterTimer(this);
}

void TTimer::SetInterval(std::uint32_t ms) {
  interval_ = ms;
  if (application_) Restart(application_->Backend().NowMs());
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled && !enabled_ && application_) Restart(application_->Backend().NowMs());
  enabled_ = enabled;
}

void TTimer::Fire(std::int64_t now) {
  // Schedule first, so that a handler that throws does not fire again at once. A tick that comes
  // more than one interval late re-anchors the period: missed ticks are not made up.
  nextDue_ += interval_;
  if (nextDue_ <= now) nextDue_ = now + interval_;
  if (OnTimer) OnTimer(this);
}

}  // namespace zarn
