/*
 * Builds a form from a description, owns its window through the application's backend, and routes
 * input and repainting to its controls. Load creates the components and binds published handlers
 * and fields by name; Show later opens the window from the stored settings and takes the client
 * size the backend reports. Layout, input and painting all walk one control list, whose order
 * decides both who paints last and who is hit first. Changes gather in one invalid region until
 * Repaint hands its rectangles to a paint session.
 */
#include "platform/Form.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/PaintSession.h"
#include "platform/Timer.h"

namespace zarn {
namespace {

// A function-local static is built on first use, so classes can be registered during static
// initialization whatever order the source files initialize in.
std::map<std::string, TControlFactory>& ControlClasses() {
  static std::map<std::string, TControlFactory> classes;
  return classes;
}

// An empty name yields an empty handler. A published name whose handler has another event type
// throws just like an unknown one, so a key handler cannot end up on a click event.
template <class Event>
Event BindMethod(const TPublished& published, const std::string& name) {
  if (name.empty()) return nullptr;
  const auto it = published.methods.find(name);
  if (it == published.methods.end() || !std::holds_alternative<Event>(it->second)) {
    throw std::runtime_error("Invalid property value: no handler " + name);
  }
  return std::get<Event>(it->second);
}

// Unlike a missing handler, a missing field is no error: the component still exists, merely
// without a published pointer to it.
void BindField(const TPublished& published, const std::string& name, TComponent* component) {
  const auto it = published.fields.find(name);
  if (it != published.fields.end()) it->second(component);
}

}  // namespace

// Registering a name again replaces the earlier factory.
void RegisterControlClass(const std::string& className, TControlFactory factory) {
  ControlClasses()[className] = std::move(factory);
}

TForm::TForm(TComponent* owner) : TComponent(owner), application_(TApplication::Of(owner)) {}

TForm::~TForm() {
  // Controls unhook themselves from the form as the owned components are destroyed; the window
  // goes after them.
  while (!Components().empty()) delete Components().back();
  // A nonzero window implies an application, because Show throws without one before it opens
  // anything; the pointer needs no test here.
  if (window_ != 0) application_->Backend().DisposeWindow(window_);
}

void TForm::Load(const TFormDescription& d, const TPublished& published) {
  Name = d.Name;
  settings_.left = d.Left;
  settings_.top = d.Top;
  settings_.width = d.Width;
  settings_.height = d.Height;
  settings_.designClientWidth = std::max(d.ClientWidth, 0);
  settings_.designClientHeight = std::max(d.ClientHeight, 0);
  settings_.caption = d.Caption;
  Color = d.Color;
  Font = d.Font;
  SetClientSize(settings_.designClientWidth, settings_.designClientHeight);

  for (const TControlDescription& c : d.Controls) {
    const auto factory = ControlClasses().find(c.ClassName);
    if (factory == ControlClasses().end()) throw std::runtime_error("Class " + c.ClassName + " not found");
    TControl* control = factory->second(this);
    control->Name = c.Name;
    control->SetBounds(c.Left, c.Top, c.Width, c.Height);
    control->Align = c.Align;
    control->SetParent(this);
    control->OnClick = BindMethod<TNotifyEvent>(published, c.OnClick);
    BindField(published, c.Name, control);
  }
  for (const TTimerDescription& t : d.Timers) {
    auto* timer = new TTimer(this);
    timer->Name = t.Name;
    timer->SetInterval(t.Interval);
    timer->SetEnabled(t.Enabled);
    timer->OnTimer = BindMethod<TNotifyEvent>(published, t.OnTimer);
    BindField(published, t.Name, timer);
  }
  // The earlier SetClientSize ran before these controls were added, so client-aligned ones get
  // their size only now.
  Realign();
  OnCreate = BindMethod<TNotifyEvent>(published, d.OnCreate);
  OnKeyDown = BindMethod<TKeyEvent>(published, d.OnKeyDown);
  createPending_ = !d.OldCreateOrder;
  // Runs last, so the handler finds the controls, timers and fields already in place.
  if (d.OldCreateOrder && OnCreate) OnCreate(this);
}

void TForm::AfterConstruction() {
  if (!createPending_) return;
  // Cleared before the call: a handler that calls Show comes back through here and must not start
  // OnCreate again.
  createPending_ = false;
  if (OnCreate) OnCreate(this);
}

void TForm::SetCaption(const std::string& caption) {
  // Stored even without a window, since OpenWindow reads the caption from these settings later.
  settings_.caption = caption;
  if (window_ != 0) application_->Backend().SetCaption(window_, caption);
}

void TForm::SetFormStyle(TFormStyle style) {
  settings_.stayOnTop = style == TFormStyle::fsStayOnTop;
  if (window_ != 0) application_->Backend().SetStayOnTop(window_, settings_.stayOnTop);
}

void TForm::Show() {
  if (!application_) throw std::logic_error("Form " + Name + " has no application to show it");
  // OnCreate comes before the window opens, so a caption or style it sets is already in the
  // settings passed to OpenWindow.
  AfterConstruction();
  TBackend& backend = application_->Backend();
  if (window_ == 0) {
    std::int32_t width = 0, height = 0;
    window_ = backend.OpenWindow(settings_, width, height);
    SetClientSize(width, height);
    // Needs window_ to be set already, since CreatePictureMemory returns null without it. A later
    // Show reuses the window and skips this step.
    for (TControl* control : controls_) control->WindowCreated();
  }
  backend.RevealWindow(window_);
  visible_ = true;
  Invalidate();
}

std::unique_ptr<TPictureMemory> TForm::CreatePictureMemory(std::int32_t width, std::int32_t height) {
  if (window_ == 0) return nullptr;
  return application_->Backend().CreatePictureMemory(window_, width, height);
}

// The window is only hidden and its id kept, so Show can reveal it again; the destructor disposes
// of it.
void TForm::Close() {
  if (window_ != 0) application_->Backend().HideWindow(window_);
  visible_ = false;
  if (application_ && application_->MainForm() == this) application_->Terminate();
}

void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  // Otherwise the next mouse release would be sent to a control that has left the form.
  if (mouseCapture_ == control) mouseCapture_ = nullptr;
}

void TForm::SetClientSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  clientWidth_ = width;
  clientHeight_ = height;
  // The region takes its new size before Invalidate marks all of it.
  invalid_.Reset(width, height);
  Realign();
  Invalidate();
}

void TForm::Realign() {
  for (TControl* control : controls_) {
    if (control->Align == TAlign::alClient) control->SetBounds(0, 0, clientWidth_, clientHeight_);
  }
}

void TForm::DispatchEvent(const TWindowEvent& event) {
  using Kind = TWindowEvent::Kind;
  switch (event.kind) {
    case Kind::MouseDown: {
      TControl* target = nullptr;
      // Searched backwards because Repaint paints in list order: where two controls overlap, the
      // later one lies on top and gets the press.
      for (auto it = controls_.rbegin(); it != controls_.rend() && !target; ++it) {
        if ((*it)->ContainsClientPoint(event.x, event.y)) target = *it;
      }
      // A press on bare form stores null, so its release goes to no control.
      mouseCapture_ = target;
      if (target) target->MouseDown(event.button, event.clicks);
      break;
    }
    case Kind::MouseUp:
      if (TControl* target = mouseCapture_) {
        // The release goes to the pressed control even if the pointer has left it. The capture is
        // dropped first, so nothing here touches the control after its handler has run.
        mouseCapture_ = nullptr;
        target->MouseUp(event.button, event.x, event.y);
      }
      break;
    case Kind::KeyDown: DoKeyDown(event.key, event.shift); break;
    case Kind::Resized: SetClientSize(event.x, event.y); break;
    case Kind::CloseRequested: Close(); break;
    case Kind::Exposed: Invalidate(); break;
    case Kind::Quit: break;  // the application's, never a form's
  }
}

// Shift+Tab is swallowed as well, since only Ctrl and Alt are tested; Ctrl+Tab reaches the
// handler.
void TForm::DoKeyDown(std::uint16_t key, TShiftState shift) {
  // Tab without Ctrl or Alt moves the focus between controls and never reaches the handler.
  if (key == vk::Tab && (shift & (ssCtrl | ssAlt)) == 0) return;
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

bool TForm::NeedsPaint() const {
  return !invalid_.Empty() ||
         std::any_of(controls_.begin(), controls_.end(), [](const TControl* c) { return c->HasChanges(); });
}

void TForm::Repaint() {
  if (window_ == 0) return;
  // Taking the changes makes the controls forget them, so from here on invalid_ is their only
  // record.
  for (TControl* control : controls_) control->TakeChanges(invalid_);
  if (invalid_.Empty()) return;
  invalid_.Rectangles(paintRects_);
  const std::unique_ptr<TPaintSession> session =
      application_->Backend().PaintWindow(window_, clientWidth_, clientHeight_, paintRects_);
  if (!session) {
    // Nothing to paint into (the window's surface is gone, for one): what it shows is unknown.
    Invalidate();
    return;
  }
  // Cleared before painting rather than after, so that an area invalidated while the controls
  // paint stays marked for the next repaint.
  invalid_.Clear();
  try {
    PaintBackground(*session);
    for (TControl* control : controls_) control->Paint(*session);
  } catch (...) {
    // What a failed paint left is unknown: it is painted again.
    for (const TRect& r : paintRects_) invalid_.Add(r);
    throw;
  }
}

void TForm::PaintBackground(TPaintSession& session) const {
  // The form's colour goes where no control paints every pixel: around the largest opaque one (the
  // session keeps each fill within the parts being repainted).
  TRect covered{};
  std::int64_t coveredArea = 0;
  for (TControl* control : controls_) {
    const TRect r = control->OpaqueRect();
    // Multiplied in 64 bits: 50000 x 50000 is 2,500,000,000, beyond int32. An inverted rectangle
    // counts as zero and is never chosen.
    const std::int64_t size = std::int64_t(std::max(r.Right - r.Left, 0)) * std::max(r.Bottom - r.Top, 0);
    if (size > coveredArea) {
      covered = r;
      coveredArea = size;
    }
  }
  const TRect all{0, 0, clientWidth_, clientHeight_};
  // Clipped to the client area: with a width of 800, a span from -10 to 900 becomes 0 to 800. The
  // upper limits are never negative because SetClientSize clamps them.
  const TRect c{std::clamp(covered.Left, 0, all.Right), std::clamp(covered.Top, 0, all.Bottom),
                std::clamp(covered.Right, 0, all.Right), std::clamp(covered.Bottom, 0, all.Bottom)};
  // Reached when no control is opaque, or when the chosen rectangle lies wholly outside the client
  // area.
  if (c.Left >= c.Right || c.Top >= c.Bottom) {
    session.Fill(all, Color);
    return;
  }
  // Above, below, left and right of the covered part; empty ones are ignored.
  session.Fill({0, 0, all.Right, c.Top}, Color);
  session.Fill({0, c.Bottom, all.Right, all.Bottom}, Color);
  session.Fill({0, c.Top, c.Left, c.Bottom}, Color);
  session.Fill({c.Right, c.Top, all.Right, c.Bottom}, Color);
}

}  // namespace zarn
