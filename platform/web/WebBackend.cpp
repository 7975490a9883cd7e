#include "platform/web/WebBackend.h"

#include "platform/web/WebPaintSession.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

// The page's side: a few lines of JavaScript that the backend calls.

EM_JS(void, zarn_web_set_title, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, zarn_web_size_canvas, (const char* id, int width, int height), {
  const canvas = document.getElementById(UTF8ToString(id));
  canvas.width = width;
  canvas.height = height;
});

// A page position (clientX, clientY) in the canvas's pixels, from its top-left inside the border.
EM_JS(void, zarn_web_canvas_point, (const char* id, double clientX, double clientY, int* x, int* y), {
  const canvas = document.getElementById(UTF8ToString(id));
  const r = canvas.getBoundingClientRect();
  HEAP32[x >> 2] = Math.floor(clientX - r.left - canvas.clientLeft);
  HEAP32[y >> 2] = Math.floor(clientY - r.top - canvas.clientTop);
});

EM_JS(void, zarn_web_alert, (const char* text), { alert(UTF8ToString(text)); });

// Tells the page that the program has closed (the page says so and how to start it again).
EM_JS(void, zarn_web_closed, (), {
  if (Module['onProgramClosed']) Module['onProgramClosed']();
});

namespace zarn {
namespace {

TShiftState ShiftOf(bool shift, bool ctrl, bool alt) {
  return static_cast<TShiftState>((shift ? ssShift : 0) | (ctrl ? ssCtrl : 0) | (alt ? ssAlt : 0));
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  TMouseButton button;
  switch (e->button) {
    case 0: button = TMouseButton::mbLeft; break;
    case 1: button = TMouseButton::mbMiddle; break;
    case 2: button = TMouseButton::mbRight; break;
    default: return EM_FALSE;
  }
  static_cast<TWebBackend*>(user)->MouseButton(type == EMSCRIPTEN_EVENT_MOUSEDOWN, button, e->clientX, e->clientY,
                                               ShiftOf(e->shiftKey, e->ctrlKey, e->altKey));
  return EM_FALSE;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void* user) {
  // The page's key codes are the virtual key codes of the desktop for the keys that have one.
  const auto key = static_cast<std::uint16_t>(e->keyCode > 0 && e->keyCode < 0x100 ? e->keyCode : vk::Unknown);
  static_cast<TWebBackend*>(user)->KeyDown(key, ShiftOf(e->shiftKey, e->ctrlKey, e->altKey));
  // The page's own handling goes on: Tab moves the focus, as it does on the desktop.
  return EM_FALSE;
}

void OnTimeout(void* user) { static_cast<TWebBackend*>(user)->RunStep(); }

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  if (!e->hidden) static_cast<TWebBackend*>(user)->PageShown();
  return EM_FALSE;
}

bool PageHidden() {
  EmscriptenVisibilityChangeEvent visibility{};
  return emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden;
}

// The targets of the callbacks: presses on the canvas, releases anywhere (a release away from the
// picture gives no click), keys while the page has the focus.
std::string CanvasSelector(const std::string& id) { return "#" + id; }

}  // namespace

TWebBackend::TWebBackend(std::string canvasId) : canvasId_(std::move(canvasId)) {}

TWebBackend::~TWebBackend() {
  if (step_) Stop();
}

TWindowId TWebBackend::OpenWindow(const TWindowSettings& settings, std::int32_t& clientWidth,
                                  std::int32_t& clientHeight) {
  // The page has no frame: the client area has the size the form was laid out with.
  width_ = std::max(settings.designClientWidth, 1);
  height_ = std::max(settings.designClientHeight, 1);
  zarn_web_size_canvas(canvasId_.c_str(), width_, height_);
  zarn_web_set_title(settings.caption.c_str());
  clientWidth = width_;
  clientHeight = height_;
  return kWindow;
}

void TWebBackend::SetCaption(TWindowId, const std::string& caption) { zarn_web_set_title(caption.c_str()); }

std::unique_ptr<TPaintSession> TWebBackend::PaintWindow(TWindowId, std::int32_t width, std::int32_t height,
                                                        std::span<const TRect> rects) {
  // A hidden page (another tab, a minimised browser) shows nothing: nothing is painted until it is
  // shown again, and then all of it.
  if (PageHidden()) return nullptr;
  if (width != width_ || height != height_ || pixels_.empty()) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    zarn_web_size_canvas(canvasId_.c_str(), width_, height_);
  }
  return std::make_unique<TWebPaintSession>(canvasId_, pixels_.data(), width_, height_, rects);
}

bool TWebBackend::PollEvent(TWindowEvent& event) {
  if (queue_.empty()) return false;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool TWebBackend::Wait(std::int64_t) { return !queue_.empty(); }

std::int64_t TWebBackend::NowMs() { return static_cast<std::int64_t>(emscripten_get_now()); }

void TWebBackend::ShowErrorBox(const std::string& title, const std::string& message) {
  zarn_web_alert((title + "\n\n" + message).c_str());
}

void TWebBackend::RunLoop(const TLoopStep& step, std::int64_t) {
  step_ = step;
  const std::string canvas = CanvasSelector(canvasId_);
  emscripten_set_mousedown_callback(canvas.c_str(), this, EM_FALSE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, OnKeyDown);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibilityChange);
  // The first round after start-up has returned to the page.
  timeout_ = emscripten_set_timeout(OnTimeout, 0, this);
}

void TWebBackend::Stop() {
  step_ = nullptr;
  if (timeout_) emscripten_clear_timeout(timeout_);
  timeout_ = 0;
  const std::string canvas = CanvasSelector(canvasId_);
  emscripten_set_mousedown_callback(canvas.c_str(), nullptr, EM_FALSE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  queue_.clear();
  zarn_web_closed();
}

void TWebBackend::RunStep() {
  if (!step_ || stepping_) return;
  if (timeout_) emscripten_clear_timeout(timeout_);
  timeout_ = 0;
  stepping_ = true;
  const std::int64_t next = step_();
  stepping_ = false;
  if (next < 0) {
    Stop();
    return;
  }
  if (next == kForever) return;  // nothing to do until the next input
  const double delay = std::max(0.0, std::ceil(static_cast<double>(next) - emscripten_get_now()));
  timeout_ = emscripten_set_timeout(OnTimeout, delay, this);
}

void TWebBackend::Queue(const TWindowEvent& event) {
  if (!step_) return;
  queue_.push_back(event);
  RunStep();
}

void TWebBackend::MouseButton(bool down, TMouseButton button, double clientX, double clientY, TShiftState shift) {
  TWindowEvent event;
  event.kind = down ? TWindowEvent::Kind::MouseDown : TWindowEvent::Kind::MouseUp;
  event.window = kWindow;
  event.button = button;
  event.shift = shift;
  zarn_web_canvas_point(canvasId_.c_str(), clientX, clientY, &event.x, &event.y);
  event.clicks = down ? presses_.Press(button, event.x, event.y, emscripten_get_now()) : 1;
  Queue(event);
}

void TWebBackend::PageShown() {
  TWindowEvent event;
  event.kind = TWindowEvent::Kind::Exposed;
  event.window = kWindow;
  Queue(event);
}

void TWebBackend::KeyDown(std::uint16_t key, TShiftState shift) {
  TWindowEvent event;
  event.kind = TWindowEvent::Kind::KeyDown;
  event.window = kWindow;
  event.key = key;
  event.shift = shift;
  Queue(event);
}

}  // namespace zarn
