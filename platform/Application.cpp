#include "platform/Application.h"

#include <algorithm>

#include "platform/Form.h"
#include "platform/Timer.h"

namespace zarn {

TApplication* Application = nullptr;

TApplication::TApplication(TBackend& backend) : TComponent(nullptr), backend_(backend) { Application = this; }

TApplication::~TApplication() {
  // The forms go first, while the backend and the timer list still exist.
  while (!Components().empty()) delete Components().back();
  Application = nullptr;
}

TApplication* TApplication::Of(TComponent* component) {
  for (; component; component = component->Owner()) {
    if (auto* application = dynamic_cast<TApplication*>(component)) return application;
  }
  return nullptr;
}

void TApplication::UnregisterTimer(TTimer* timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void TApplication::ShowException(const std::exception& error) {
  std::string message = error.what();
  if (!message.empty() && message.back() != '.') message += '.';
  backend_.ShowErrorBox(Title, message);
}

template <class F>
void TApplication::Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

void TApplication::ShowMainForm() {
  // Not guarded: a main form that cannot be shown (no window on this screen) ends the run.
  if (mainForm_ && !mainForm_->Visible() && !terminated_) mainForm_->Show();
}

void TApplication::Run() {
  ShowMainForm();
  backend_.RunLoop([this] { return Step(); }, kForever);
}

void TApplication::RunFor(std::int64_t ms) {
  ShowMainForm();
  backend_.RunLoop([this] { return Step(); }, backend_.NowMs() + ms);
}

std::int64_t TApplication::Step() {
  // Input and window events first, then repaints, then at most one timer tick and its repaint.
  TWindowEvent event;
  while (!terminated_ && backend_.PollEvent(event)) Dispatch(event);
  if (terminated_) return -1;
  PaintForms();
  const std::int64_t now = backend_.NowMs();
  if (TTimer* timer = DueTimer(now)) {
    backend_.FinishShowing();
    Guarded([&] { timer->Fire(now); });
    PaintForms();
  }
  return terminated_ ? -1 : NextDue();
}

void TApplication::Dispatch(const TWindowEvent& event) {
  backend_.FinishShowing();
  // A request to quit closes the main form, as its close button would.
  if (event.kind == TWindowEvent::Kind::Quit) {
    if (mainForm_)
      Guarded([&] { mainForm_->Close(); });
    else
      Terminate();
    return;
  }
  for (TComponent* component : Components()) {
    auto* form = dynamic_cast<TForm*>(component);
    if (form && form->Window() == event.window && form->Window() != 0) {
      Guarded([&] { form->DispatchEvent(event); });
      return;
    }
  }
}

void TApplication::PaintForms() {
  for (TComponent* component : Components()) {
    auto* form = dynamic_cast<TForm*>(component);
    if (form && form->Visible() && form->NeedsPaint()) Guarded([&] { form->Repaint(); });
  }
}

TTimer* TApplication::DueTimer(std::int64_t now) const {
  for (TTimer* timer : timers_) {
    if (timer->Armed() && timer->NextDue() <= now) return timer;
  }
  return nullptr;
}

std::int64_t TApplication::NextDue() const {
  std::int64_t next = kForever;
  for (TTimer* timer : timers_) {
    if (timer->Armed()) next = std::min(next, timer->NextDue());
  }
  return next;
}

}  // namespace zarn
