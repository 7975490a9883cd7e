// A top-level window holding controls and timers, built from a form description.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/Backend.h"
#include "platform/Component.h"
#include "platform/Control.h"
#include "platform/FormDescription.h"
#include "platform/TileRegion.h"

namespace zarn {

class TApplication;

enum class TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };

// What a form class publishes to its description: where each named component goes, and the
// handlers that events bind to by name.
struct TPublished {
  std::map<std::string, std::function<void(TComponent*)>> fields;
  std::map<std::string, std::variant<TNotifyEvent, TKeyEvent>> methods;
};

class TForm : public TComponent {
 public:
  // The form belongs to the application that owns it (directly or through its owners); without
  // one it can be loaded and laid out but has no window.
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Reads the description: the form's settings, then each control and timer (created by class
  // name, given its settings and bound to its handlers), then, with OldCreateOrder, OnCreate.
  void Load(const TFormDescription& description, const TPublished& published);
  // The last step of creating a form, once its constructor has returned: without OldCreateOrder,
  // OnCreate runs here. TApplication::CreateForm calls it; whoever constructs a form otherwise
  // calls it too. Show calls it as well, so that no form is shown without its creation event.
  void AfterConstruction();

  std::int32_t Left() const { return settings_.left; }
  std::int32_t Top() const { return settings_.top; }
  std::int32_t Width() const { return settings_.width; }
  std::int32_t Height() const { return settings_.height; }
  std::int32_t ClientWidth() const { return clientWidth_; }
  std::int32_t ClientHeight() const { return clientHeight_; }
  const std::string& Caption() const { return settings_.caption; }
  void SetCaption(const std::string& caption);
  TColor Color = clBtnFace;
  TFontDescription Font;  // the description's, kept as data: the platform draws no text with it
  TFormStyle FormStyle() const { return settings_.stayOnTop ? TFormStyle::fsStayOnTop : TFormStyle::fsNormal; }
  void SetFormStyle(TFormStyle style);
  // Whether the form sees key presses before the focused control. No control of this platform
  // takes the keyboard focus (an image cannot), so the form itself has it and gets every key
  // either way; what KeyPreview would change is which of the two sees a key first.
  bool KeyPreview = false;
  bool Visible() const { return visible_; }

  TNotifyEvent OnCreate;
  TKeyEvent OnKeyDown;

  // Asks the form to close: it hides, and when it is the main form the application terminates.
  void Close();

  // The window, created on first show.
  void Show();
  TWindowId Window() const { return window_; }
  // Memory for a picture of width x height that the window shows straight from; null while the
  // form has no window, or where the window system has none to give.
  std::unique_ptr<TPictureMemory> CreatePictureMemory(std::int32_t width, std::int32_t height);

  // Input and window events from the event loop.
  void DispatchEvent(const TWindowEvent& event);
  // Sets the client size and lays out client-aligned controls.
  void SetClientSize(std::int32_t width, std::int32_t height);

  // Repainting. The form keeps one region of its client area to repaint: all of it after a show,
  // resize or expose; to it each repaint adds what its controls changed since the last (their
  // HasChanges and TakeChanges).
  void Invalidate() { invalid_.AddAll(); }
  void InvalidateRect(const TRect& area) { invalid_.Add(area); }
  const TTileRegion& InvalidRegion() const { return invalid_; }
  bool NeedsPaint() const;
  // Paints the region (the form's colour, then the controls) into a paint session from the
  // backend, which shows it when the session ends. When the backend has nothing to paint into,
  // nothing is painted and the whole client area waits for the next repaint; a paint that throws
  // leaves its region to the next repaint.
  void Repaint();

  void InsertControl(TControl* control) { controls_.push_back(control); }
  void RemoveControl(TControl* control);
  const std::vector<TControl*>& Controls() const { return controls_; }

 private:
  void DoKeyDown(std::uint16_t key, TShiftState shift);
  void Realign();
  void PaintBackground(TPaintSession& session) const;

  TApplication* const application_;
  TWindowSettings settings_;
  std::int32_t clientWidth_ = 0, clientHeight_ = 0;
  TTileRegion invalid_;
  std::vector<TRect> paintRects_;  // kept to reuse its memory from one repaint to the next
  std::vector<TControl*> controls_;
  TControl* mouseCapture_ = nullptr;
  TWindowId window_ = 0;
  bool visible_ = false;
  bool createPending_ = false;  // loaded without OldCreateOrder, OnCreate not yet run
};

// Control classes that a description may name, created by class name with an owner.
using TControlFactory = std::function<TControl*(TComponent* owner)>;
void RegisterControlClass(const std::string& className, TControlFactory factory);

}  // namespace zarn
