// The application object: owns the forms, runs the event loop and shows errors that escape event
// handlers in the standard error message box.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/Component.h"

namespace zarn {

class TForm;
class TTimer;

class TApplication : public TComponent {
 public:
  explicit TApplication(TBackend& backend);
  // Destroys the forms it owns.
  ~TApplication() override;

  // The start-up's first call. The constructor has already done everything an application needs
  // (it has a backend and is the one `Application`); it stays so that the start-up reads as the
  // program's own does: initialise, create the forms, run.
  void Initialize() {}

  // Allocates a T, stores it in `reference`, and only then constructs it, so that the reference is
  // valid while the form's creation event runs. A form whose description leaves OldCreateOrder off
  // gets its creation event here, once its constructor has returned. The first form created is the
  // main form.
  template <class T>
  void CreateForm(T*& reference) {
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    try {
      new (memory) T(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    try {
      reference->AfterConstruction();
    } catch (...) {
      T* form = reference;
      reference = nullptr;
      delete form;
      throw;
    }
    if (!mainForm_) mainForm_ = reference;
  }

  // Shows the main form and hands Step to the backend's loop, which runs it until Terminate. A
  // backend that cannot block (a browser page) returns at once and runs it from its callbacks.
  void Run();
  // The same, stopping also when the backend's clock reaches now + ms (for tests and tools).
  void RunFor(std::int64_t ms);
  void Terminate() { terminated_ = true; }
  // One round of the loop without waiting: pending events, repaints, then at most one due timer
  // tick and its repaint. Returns when it is next needed on the backend's clock (kForever: only at
  // the next event), or -1 once the application has terminated.
  std::int64_t Step();
  bool Terminated() const { return terminated_; }

  TForm* MainForm() const { return mainForm_; }
  TBackend& Backend() { return backend_; }
  // The program's title: the caption of its error message boxes. The program sets it.
  std::string Title;

  // The application that owns a component, directly or through its owners; null when none does.
  static TApplication* Of(TComponent* component);

  void RegisterTimer(TTimer* timer) { timers_.push_back(timer); }
  void UnregisterTimer(TTimer* timer);

 private:
  void ShowMainForm();
  void Dispatch(const TWindowEvent& event);
  void PaintForms();
  TTimer* DueTimer(std::int64_t now) const;
  std::int64_t NextDue() const;
  // Runs a handler; an exception that leaves it is shown (ShowException) and the program goes on.
  template <class F>
  void Guarded(F&& f);
  // Shows an exception's message in the error box. The loop's alone: the box's modal loop may run
  // the step inside it, and only the loop knows that it allows that. While the box is open,
  // further errors are not shown.
  void ShowException(const std::exception& error);

  TBackend& backend_;
  TForm* mainForm_ = nullptr;
  std::vector<TTimer*> timers_;
  bool terminated_ = false;
  bool showingError_ = false;
};

// The one application object while it exists, for the program's own code; the platform reaches
// the application through the owners of its components.
extern TApplication* Application;

}  // namespace zarn
