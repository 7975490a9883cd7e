#include "platform/Form.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Timer.h"

namespace zarn {
namespace {

// The frame that descriptions were laid out with: outer size less client size.
constexpr std::int32_t kDesignFrameWidth = 16;
constexpr std::int32_t kDesignFrameHeight = 38;

std::map<std::string, TControlFactory>& ControlClasses() {
  static std::map<std::string, TControlFactory> classes;
  return classes;
}

template <class Event>
Event BindMethod(const TPublished& published, const std::string& name) {
  if (name.empty()) return nullptr;
  const auto it = published.methods.find(name);
  if (it == published.methods.end() || !std::holds_alternative<Event>(it->second)) {
    throw std::runtime_error("Invalid property value: no handler " + name);
  }
  return std::get<Event>(it->second);
}

void BindField(const TPublished& published, const std::string& name, TComponent* component) {
  const auto it = published.fields.find(name);
  if (it != published.fields.end()) it->second(component);
}

}  // namespace

void RegisterControlClass(const std::string& className, TControlFactory factory) {
  ControlClasses()[className] = std::move(factory);
}

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() {
  // Controls unhook themselves from the form as the owned components are destroyed; the window
  // goes after them.
  while (!Components().empty()) delete Components().back();
  if (window_ != 0 && Application) Application->Backend().DestroyWindow(window_);
}

void TForm::Load(const TFormDescription& d, const TPublished& published) {
  Name = d.Name;
  settings_.left = d.Left;
  settings_.top = d.Top;
  settings_.width = d.Width;
  settings_.height = d.Height;
  settings_.designClientWidth = std::max(d.Width - kDesignFrameWidth, 0);
  settings_.designClientHeight = std::max(d.Height - kDesignFrameHeight, 0);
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
  Realign();
  OnCreate = BindMethod<TNotifyEvent>(published, d.OnCreate);
  OnKeyDown = BindMethod<TKeyEvent>(published, d.OnKeyDown);
  if (d.OldCreateOrder && OnCreate) OnCreate(this);
}

void TForm::SetCaption(const std::string& caption) {
  settings_.caption = caption;
  if (window_ != 0) Application->Backend().SetCaption(window_, caption);
}

void TForm::SetFormStyle(TFormStyle style) {
  settings_.stayOnTop = style == TFormStyle::fsStayOnTop;
  if (window_ != 0) Application->Backend().SetStayOnTop(window_, settings_.stayOnTop);
}

void TForm::Show() {
  TBackend& backend = Application->Backend();
  if (window_ == 0) {
    std::int32_t width = 0, height = 0;
    window_ = backend.CreateWindow(settings_, width, height);
    SetClientSize(width, height);
  }
  backend.ShowWindow(window_);
  visible_ = true;
  Invalidate();
}

void TForm::Close() {
  if (window_ != 0) Application->Backend().HideWindow(window_);
  visible_ = false;
  if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  if (mouseCapture_ == control) mouseCapture_ = nullptr;
}

void TForm::SetClientSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  clientWidth_ = width;
  clientHeight_ = height;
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
      for (auto it = controls_.rbegin(); it != controls_.rend() && !target; ++it) {
        if ((*it)->ContainsClientPoint(event.x, event.y)) target = *it;
      }
      mouseCapture_ = target;
      if (target) target->MouseDown(event.button, event.clicks);
      break;
    }
    case Kind::MouseUp:
      if (TControl* target = mouseCapture_) {
        mouseCapture_ = nullptr;
        target->MouseUp(event.button, event.x, event.y);
      }
      break;
    case Kind::KeyDown: DoKeyDown(event.key, event.shift); break;
    case Kind::Resized: SetClientSize(event.x, event.y); break;
    case Kind::CloseRequested: Close(); break;
    case Kind::Exposed: Invalidate(); break;
  }
}

void TForm::DoKeyDown(std::uint16_t key, TShiftState shift) {
  // Tab without Ctrl or Alt moves the focus between controls and never reaches the handler.
  if (key == vk::Tab && (shift & (ssCtrl | ssAlt)) == 0) return;
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TForm::PaintAndPresent() {
  needsPaint_ = false;
  // The area to repaint: everything after a show, resize or expose; otherwise what changed.
  TRect area{};
  for (TControl* control : controls_) {
    const TRect r = control->TakeChangedArea();
    if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
    area = area.Left >= area.Right ? r
                                   : TRect{std::min(area.Left, r.Left), std::min(area.Top, r.Top),
                                           std::max(area.Right, r.Right), std::max(area.Bottom, r.Bottom)};
  }
  if (fullPaint_) area = {0, 0, clientWidth_, clientHeight_};
  fullPaint_ = false;
  area = {std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, clientWidth_),
          std::min(area.Bottom, clientHeight_)};
  if (window_ == 0 || area.Left >= area.Right || area.Top >= area.Bottom) return;
  TBackend& backend = Application->Backend();
  TPaintTarget target = backend.BeginPaint(window_, clientWidth_, clientHeight_);
  target.area = {area.Left, area.Top, std::min(area.Right, target.width), std::min(area.Bottom, target.height)};
  paintTarget_ = &target;
  try {
    // The form's colour goes where no control paints every pixel: around the largest opaque one.
    TRect covered{};
    std::int64_t coveredArea = 0;
    for (TControl* control : controls_) {
      const TRect r = control->OpaqueRect();
      const std::int64_t size = std::int64_t(std::max(r.Right - r.Left, 0)) * std::max(r.Bottom - r.Top, 0);
      if (size > coveredArea) {
        covered = r;
        coveredArea = size;
      }
    }
    const std::uint32_t colour = target.Convert(Color);
    const TRect& a = target.area;
    for (std::int32_t y = a.Top; y < a.Bottom; ++y) {
      std::uint32_t* row = target.Row(y);
      if (y >= covered.Top && y < covered.Bottom) {
        std::fill(row + a.Left, row + std::clamp(covered.Left, a.Left, a.Right), colour);
        std::fill(row + std::clamp(covered.Right, a.Left, a.Right), row + a.Right, colour);
      } else {
        std::fill(row + a.Left, row + a.Right, colour);
      }
    }
    for (TControl* control : controls_) control->Paint();
  } catch (...) {
    paintTarget_ = nullptr;
    backend.EndPaint(window_, target.area);
    throw;
  }
  paintTarget_ = nullptr;
  backend.EndPaint(window_, target.area);
}

}  // namespace zarn
