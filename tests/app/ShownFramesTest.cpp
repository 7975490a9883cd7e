// Every frame the window shows is the one that clearing the whole picture would give, whatever
// happens between ticks: clicks, resizes, covers, paints the window system refuses, other drawing
// on the picture, a frame that fails halfway. The reference is the same run with the picture filled
// with another colour at the start of each tick, so that each tick's clear has to fill every pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Earthu.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/headless/HeadlessBackend.h"

namespace zarn {
namespace {

enum class Do : std::uint8_t { Tick, Click, DoubleClick, Resize, Cover, RefusePaint, Scribble, FailingTick };
struct TStep {
  Do what;
  std::int32_t a = 0, b = 0;
};

// The steps: turning, tumbling, resizes (smaller, larger than the picture, to nothing and back),
// covers, refused paints (frames drawn that no paint shows), a rectangle and a line drawn on the
// picture between ticks, and a tick that clears, draws a little and fails.
std::vector<TStep> Script() {
  std::vector<TStep> steps;
  const auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) steps.push_back({Do::Tick});
  };
  steps.push_back({Do::RefusePaint, 3});
  ticks(4);
  steps.push_back({Do::Click, 300, 200});
  ticks(12);
  steps.push_back({Do::Resize, 400, 300});
  ticks(3);
  steps.push_back({Do::Resize, 900, 700});
  ticks(3);
  steps.push_back({Do::Resize, 0, 0});
  ticks(2);
  steps.push_back({Do::Resize, 678, 495});
  ticks(2);
  steps.push_back({Do::Cover});
  ticks(1);
  steps.push_back({Do::Scribble, 50, 40});
  steps.push_back({Do::Cover});
  ticks(3);
  steps.push_back({Do::FailingTick});
  ticks(2);
  steps.push_back({Do::DoubleClick, 100, 100});
  steps.push_back({Do::Click, 100, 100});
  ticks(20);
  steps.push_back({Do::Scribble, 600, 450});
  steps.push_back({Do::FailingTick});
  steps.push_back({Do::RefusePaint, 1});
  ticks(30);
  return steps;
}

std::uint64_t Hash(const TBitmap& b) {
  std::uint64_t h = 1469598103934665603ULL;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
  mix(static_cast<std::uint64_t>(b.Width()));
  mix(static_cast<std::uint64_t>(b.Height()));
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) mix(b.Pixel(x, y));
  return h;
}

struct TSeen {
  std::uint64_t shown, picture;
};

// Runs the script; after each step, what the window shows and the picture.
std::vector<TSeen> RunScript(const std::vector<TStep>& steps, bool wholeClears, bool handOutMemory) {
  THeadlessBackend backend;
  backend.HandOutPictureMemory(handOutMemory);
  TApplication app(backend);
  StartUp(app);
  const TNotifyEvent tick = Form1->Timer1->OnTimer;
  // The tick handler of this run: in the reference, the picture gets another colour first (the
  // brush left as it was: a frame relies on it).
  const auto setTick = [&](TNotifyEvent handler) {
    if (!wholeClears) {
      Form1->Timer1->OnTimer = handler;
      return;
    }
    Form1->Timer1->OnTimer = [handler](TObject* sender) {
      TCanvas& canvas = Form1->DruxImage1->Canvas();
      const TBrush brush = canvas.Brush;
      canvas.Brush = {clWhite, TBrushStyle::bsSolid};
      canvas.FillRect(canvas.ClipRect());
      canvas.Brush = brush;
      handler(sender);
    };
  };
  setTick(tick);
  const TNotifyEvent failing = [](TObject*) {
    TDruxImage& image = *Form1->DruxImage1;
    image.Clear(clBlack);
    TCanvas& canvas = image.Canvas();
    canvas.Pen = {clOlive, TPenStyle::psSolid, 2};
    canvas.MoveTo(-30, 10);
    canvas.LineTo(700, 480);
    throw std::runtime_error("halfway");
  };
  std::vector<TSeen> seen;
  for (const TStep& s : steps) {
    switch (s.what) {
      case Do::Tick: app.RunFor(50); break;
      case Do::Click: backend.Click(s.a, s.b); break;
      case Do::DoubleClick: backend.DoubleClick(s.a, s.b); break;
      case Do::Resize: backend.Resize(s.a, s.b); break;
      case Do::Cover: backend.Post({TWindowEvent::Kind::Exposed, Form1->Window()}); break;
      case Do::RefusePaint: backend.RefusePaints(s.a); break;
      case Do::Scribble: {
        TCanvas& canvas = Form1->DruxImage1->Canvas();
        const TBrush brush = canvas.Brush;
        const TPen pen = canvas.Pen;
        const TPoint at = canvas.PenPos();
        canvas.Brush = {clOlive, TBrushStyle::bsSolid};
        canvas.FillRect({s.a, s.b, s.a + 37, s.b + 23});
        canvas.Pen = {clNavy, TPenStyle::psDot, 1};
        canvas.MoveTo(0, s.b);
        canvas.LineTo(s.a, 0);
        canvas.Brush = brush;
        canvas.Pen = pen;
        canvas.MoveTo(at.X, at.Y);
        app.RunFor(0);  // painted before the next tick
        break;
      }
      case Do::FailingTick:
        setTick(failing);
        app.RunFor(50);
        setTick(tick);
        break;
    }
    // (Before the first round of the loop there is no window yet, and maybe no picture.)
    const TBitmap* shown = nullptr;
    if (Form1->Window()) {
      const THeadlessBackend::Window& w = backend.WindowAt(Form1->Window());
      if (w.shown) shown = &*w.shown;
    }
    const TBitmap* picture = Form1->DruxImage1->Picture();
    seen.push_back({shown ? Hash(*shown) : 0, picture ? Hash(*picture) : 0});
  }
  EXPECT_EQ(backend.ErrorMessages().size(), 2u);  // the failing ticks, and nothing else
  EXPECT_FALSE(app.Terminated());
  Form1 = nullptr;
  return seen;
}

std::string Describe(const TStep& s) {
  static const char* const names[] = {"tick",  "click",         "double-click", "resize",
                                      "cover", "refused paint", "scribble",     "failing tick"};
  return std::string(names[static_cast<int>(s.what)]) + " " + std::to_string(s.a) + "," + std::to_string(s.b);
}

class ShownFrames : public ::testing::TestWithParam<bool> {};

TEST_P(ShownFrames, AreThoseOfWholeClears) {
  const std::vector<TStep> steps = Script();
  const std::vector<TSeen> fast = RunScript(steps, false, GetParam());
  const std::vector<TSeen> reference = RunScript(steps, true, GetParam());
  ASSERT_EQ(fast.size(), reference.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(fast[i].picture, reference[i].picture) << "step " << i << ": " << Describe(steps[i]);
    ASSERT_EQ(fast[i].shown, reference[i].shown) << "step " << i << ": " << Describe(steps[i]);
  }
  // The run did show changing frames: it was not comparing one still picture.
  EXPECT_NE(fast[10].shown, fast[11].shown);
}

INSTANTIATE_TEST_SUITE_P(PictureMemory, ShownFrames, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HandedOut" : "OwnMemory"; });

}  // namespace
}  // namespace zarn
