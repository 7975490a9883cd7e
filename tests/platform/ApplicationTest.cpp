// The application object, form, timer and event loop, driven through the headless backend.
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/Timer.h"
#include "platform/headless/HeadlessBackend.h"

namespace zarn {
namespace {

std::vector<std::string> events;

class TTestForm;
TTestForm* TestForm = nullptr;

class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {
    TFormDescription d;
    d.Name = "TestForm";
    d.Left = 10;
    d.Top = 20;
    d.Width = 216;
    d.Height = 138;
    d.ClientWidth = 200;
    d.ClientHeight = 100;
    d.Caption = "test";
    d.OnCreate = "FormCreate";
    d.OnKeyDown = "FormKeyDown";
    d.Controls = {{"Image1", "TImage", 0, 0, 200, 100, TAlign::alClient, "Image1Click"}};
    d.Timers = {{"Timer1", 50, true, "Timer1Timer"}};
    d.OldCreateOrder = oldCreateOrder;
    TPublished p;
    p.fields["Image1"] = [this](TComponent* c) { Image1 = dynamic_cast<TImage*>(c); };
    p.fields["Timer1"] = [this](TComponent* c) { Timer1 = dynamic_cast<TTimer*>(c); };
    p.methods["FormCreate"] = TNotifyEvent([this](TObject*) {
      events.push_back(std::string("create, global set: ") + (TestForm == this ? "yes" : "no") +
                       ", image: " + (Image1 ? "yes" : "no"));
    });
    p.methods["FormKeyDown"] = TKeyEvent([this](TObject*, std::uint16_t& key, TShiftState) {
      events.push_back("key " + std::to_string(key));
      Close();
    });
    p.methods["Image1Click"] = TNotifyEvent([](TObject*) {
      events.push_back("click");
      if (clickError) throw std::runtime_error(*clickError);
    });
    p.methods["Timer1Timer"] = TNotifyEvent([this](TObject*) {
      events.push_back("tick");
      ticks.push_back(Application->Backend().NowMs());
    });
    events.push_back("loading");
    Load(d, p);
    events.push_back("constructed");
  }
  TImage* Image1 = nullptr;
  TTimer* Timer1 = nullptr;
  std::vector<std::int64_t> ticks;
  static inline std::optional<std::string> clickError;  // the click handler throws this
  static inline bool oldCreateOrder = true;
};

void RegisterImage() {
  RegisterControlClass("TImage", [](TComponent* owner) { return new TImage(owner); });
}

TEST(Application, ClientSizeFollowsTheWindowManagersFrame) {
  RegisterImage();
  THeadlessBackend backend;
  backend.SetFrame(1, 1, 29, 1);
  TApplication app(backend);
  app.CreateForm(TestForm);
  EXPECT_EQ(TestForm->ClientWidth(), 200);  // the description's frame until the window exists
  app.RunFor(0);
  EXPECT_EQ(TestForm->ClientWidth(), 214);
  EXPECT_EQ(TestForm->ClientHeight(), 108);
  EXPECT_EQ(TestForm->Image1->Height(), 108);
  EXPECT_EQ(backend.WindowAt(TestForm->Window()).settings.left, 10);
}

class ApplicationTest : public ::testing::Test {
 protected:
  // A mouse press with its click count, and a release, over the image unless placed elsewhere.
  TWindowEvent Down(int clicks, TMouseButton button = TMouseButton::mbLeft) {
    return {TWindowEvent::Kind::MouseDown, backend.LastWindow(), 5, 5, button, clicks};
  }
  TWindowEvent Up(TMouseButton button = TMouseButton::mbLeft, std::int32_t x = 5) {
    return {TWindowEvent::Kind::MouseUp, backend.LastWindow(), x, 5, button};
  }

  void SetUp() override {
    RegisterImage();
    events.clear();
    TTestForm::clickError.reset();
    TTestForm::oldCreateOrder = true;
    app.Initialize();
    app.Title = "test";
    app.CreateForm(TestForm);
  }
  THeadlessBackend backend;
  TApplication app{backend};
};

TEST_F(ApplicationTest, FormIsStoredBeforeConstructionAndCreateEventRunsLast) {
  EXPECT_EQ(events, (std::vector<std::string>{"loading", "create, global set: yes, image: yes", "constructed"}));
  EXPECT_EQ(app.MainForm(), TestForm);
  EXPECT_FALSE(TestForm->Visible());
  app.RunFor(0);
  EXPECT_TRUE(TestForm->Visible());
  EXPECT_EQ(TestForm->ClientWidth(), 200);
  EXPECT_EQ(TestForm->ClientHeight(), 100);
  EXPECT_EQ(TestForm->Image1->Width(), 200);
}

// Without OldCreateOrder the creation event runs once the form's constructor has returned: from
// CreateForm, or at the latest when a form constructed otherwise is first shown. Never twice.
TEST_F(ApplicationTest, WithoutOldCreateOrderTheCreateEventRunsAfterTheConstructor) {
  TTestForm::oldCreateOrder = false;
  events.clear();
  TTestForm* second = nullptr;
  app.CreateForm(second);
  EXPECT_EQ(events, (std::vector<std::string>{"loading", "constructed", "create, global set: no, image: yes"}));
  events.clear();
  auto* third = new TTestForm(&app);
  EXPECT_EQ(events, (std::vector<std::string>{"loading", "constructed"}));
  third->Show();
  third->Close();
  third->Show();
  EXPECT_EQ(events, (std::vector<std::string>{"loading", "constructed", "create, global set: no, image: yes"}));
  EXPECT_EQ(app.MainForm(), TestForm);
}

TEST_F(ApplicationTest, TimerTicksEveryInterval) {
  app.RunFor(175);
  EXPECT_EQ(TestForm->ticks, (std::vector<std::int64_t>{50, 100, 150}));
}

// A disabled timer does not tick; enabled again, it counts a whole interval from then.
TEST_F(ApplicationTest, ADisabledTimerDoesNotTick) {
  app.RunFor(60);
  TestForm->Timer1->SetEnabled(false);
  app.RunFor(200);
  TestForm->Timer1->SetEnabled(true);
  app.RunFor(120);
  EXPECT_EQ(TestForm->ticks, (std::vector<std::int64_t>{50, 310, 360}));
}

TEST_F(ApplicationTest, ASlowTickIsNotFollowedByThePileOfTicksItMissed) {
  TestForm->Timer1->OnTimer = [this](TObject*) {
    TestForm->ticks.push_back(backend.NowMs());
    if (TestForm->ticks.size() == 1) backend.Spend(120);  // the first tick takes 120 ms
  };
  app.RunFor(260);
  // 50 ends at 170: the ticks due at 100 and 150 collapse into one at 170, then every 50 ms again.
  EXPECT_EQ(TestForm->ticks, (std::vector<std::int64_t>{50, 170, 220}));
}

// Tab without Ctrl or Alt is focus navigation; with either it reaches the handler, as every other
// key does, whatever the modifiers. No control takes the focus, so the form gets the keys with
// KeyPreview off (as the description leaves it) as well as on.
TEST_F(ApplicationTest, TabReachesTheHandlerOnlyWithCtrlOrAlt) {
  const struct {
    std::uint16_t key;
    TShiftState shift;
    bool reaches;
  } cases[] = {
      {vk::Tab, 0, false},
      {vk::Tab, ssShift, false},
      {vk::Tab, ssCtrl, true},
      {vk::Tab, ssAlt, true},
      {vk::Tab, ssCtrl | ssAlt, true},
      {vk::Tab, ssAlt | ssShift, true},
      {vk::Tab, ssCtrl | ssShift, true},
      {'A', 0, true},
      {vk::Escape, ssShift | ssAlt, true},
  };
  app.RunFor(0);
  std::vector<int> reached;
  TestForm->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState shift) { reached.push_back(key * 256 + shift); };
  for (const bool preview : {false, true}) {
    TestForm->KeyPreview = preview;
    for (const auto& c : cases) {
      reached.clear();
      backend.Key(c.key, c.shift);
      app.RunFor(0);
      EXPECT_EQ(reached, c.reaches ? std::vector<int>{c.key * 256 + c.shift} : std::vector<int>{})
          << c.key << " with shift state " << int(c.shift) << ", KeyPreview " << preview;
    }
  }
}

TEST_F(ApplicationTest, AKeyClosesTheMainFormAndEndsTheLoop) {
  app.RunFor(0);
  backend.Key('Q');
  app.RunFor(10);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(events.back(), "key 81");
  EXPECT_FALSE(backend.WindowAt(TestForm->Window()).visible);
}

// The blocking loop sleeps once for each tick, until the tick is due: never a spin of steps
// without a sleep between them, never a sleep when already late. `deadlines` are those it slept to.
class TWaitCountingBackend : public THeadlessBackend {
 public:
  bool Wait(std::int64_t deadlineMs) override {
    deadlines.push_back(deadlineMs);
    return THeadlessBackend::Wait(deadlineMs);
  }
  std::vector<std::int64_t> deadlines;
};

TEST(Application, TheBlockingLoopSleepsUntilEachTickAndNotWhenLate) {
  RegisterImage();
  TWaitCountingBackend backend;
  TApplication app(backend);
  app.CreateForm(TestForm);
  TestForm->Timer1->OnTimer = [&](TObject*) {
    TestForm->ticks.push_back(backend.NowMs());
    if (TestForm->ticks.size() == 3) backend.Spend(70);  // the tick at 150 ends at 220, late for 200
  };
  app.RunFor(330);
  EXPECT_EQ(TestForm->ticks, (std::vector<std::int64_t>{50, 100, 150, 220, 250, 300}));
  // No sleep between the tick that ended late and the next one; the last sleep ends with the run.
  EXPECT_EQ(backend.deadlines, (std::vector<std::int64_t>{50, 100, 150, 250, 300, 330}));
}

// A backend that runs the loop itself, as a browser page does: it keeps the step and calls it.
class TSteppingBackend : public THeadlessBackend {
 public:
  void RunLoop(const TLoopStep& step, std::int64_t) override { step_ = step; }
  std::int64_t Step() { return step_(); }

 private:
  TLoopStep step_;
};

TEST(Application, ABackendThatRunsTheLoopGetsOneRoundAtATime) {
  RegisterImage();
  events.clear();
  TSteppingBackend backend;
  TApplication app(backend);
  app.CreateForm(TestForm);
  app.Run();  // returns at once, with the form shown and nothing ticked yet
  EXPECT_TRUE(TestForm->Visible());
  EXPECT_TRUE(TestForm->ticks.empty());
  EXPECT_EQ(backend.WindowAt(TestForm->Window()).presents, 0);
  // Each round paints what is due and tells when it is next needed: the timer's next tick.
  EXPECT_EQ(backend.Step(), 50);
  EXPECT_EQ(backend.WindowAt(TestForm->Window()).presents, 1);
  EXPECT_EQ(backend.Step(), 50);  // early: nothing happens
  EXPECT_TRUE(TestForm->ticks.empty());
  backend.Spend(50);
  EXPECT_EQ(backend.Step(), 100);
  EXPECT_EQ(TestForm->ticks, (std::vector<std::int64_t>{50}));
  // Late by more than an interval: one tick, and the next one an interval from now.
  backend.Spend(130);
  EXPECT_EQ(backend.Step(), 230);
  EXPECT_EQ(TestForm->ticks, (std::vector<std::int64_t>{50, 180}));
  // A key closes the main form: the round says the loop is over.
  backend.Key('A');
  EXPECT_EQ(backend.Step(), -1);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(TestForm->ticks.size(), 2u);
}

// A signal or the session's end asks to quit: the main form closes as by its close button.
TEST_F(ApplicationTest, AQuitRequestClosesTheMainFormAtOnce) {
  app.RunFor(10);
  backend.RequestQuit();
  app.RunFor(1000);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(TestForm->Visible());
  EXPECT_FALSE(backend.WindowAt(TestForm->Window()).visible);
  EXPECT_EQ(backend.NowMs(), 10);
}

// Odd presses of a series start a click, even ones (the second of a double-click) do not.
TEST_F(ApplicationTest, ClickIsALeftPressReleasedOverTheControlAndADoubleClickGivesOne) {
  app.RunFor(0);
  const struct {
    const char* what;
    std::vector<TWindowEvent> input;
    std::size_t clicks;
  } cases[] = {
      {"left click", {Down(1), Up()}, 1},
      {"right and middle",
       {Down(1, TMouseButton::mbRight), Up(TMouseButton::mbRight), Down(1, TMouseButton::mbMiddle),
        Up(TMouseButton::mbMiddle)},
       0},
      {"released outside", {Down(1), Up(TMouseButton::mbLeft, 250)}, 0},
      {"double click", {Down(1), Up(), Down(2), Up()}, 1},
      {"triple click", {Down(1), Up(), Down(2), Up(), Down(3), Up()}, 2},
      {"quadruple click", {Down(1), Up(), Down(2), Up(), Down(3), Up(), Down(4), Up()}, 2},
  };
  for (const auto& c : cases) {
    events.clear();
    for (const TWindowEvent& e : c.input) backend.Post(e);
    app.RunFor(0);
    EXPECT_EQ(events, std::vector<std::string>(c.clicks, "click")) << c.what;
  }
}

TEST_F(ApplicationTest, ExceptionInAHandlerIsShownAndTheLoopGoesOn) {
  TTestForm::clickError = "boom";
  app.RunFor(0);
  backend.Click(5, 5);
  app.RunFor(120);
  ASSERT_EQ(backend.ErrorMessages().size(), 1u);
  EXPECT_EQ(backend.ErrorMessages()[0], "test: boom.");
  EXPECT_FALSE(app.Terminated());
  EXPECT_EQ(TestForm->ticks.size(), 2u);
}

// The error box's modal loop runs the program behind it: ticks and paints go on, and a handler
// that fails again meanwhile opens no second box. Once the box is dismissed, the next error shows
// one again.
TEST_F(ApplicationTest, WhileTheErrorBoxIsOpenTheLoopGoesOnAndFurtherErrorsOpenNoBox) {
  TestForm->Timer1->OnTimer = [this](TObject*) {
    const std::int64_t now = backend.NowMs();
    TestForm->ticks.push_back(now);
    TestForm->Image1->Canvas().SetPixel(static_cast<std::int32_t>(TestForm->ticks.size()), 0, clNavy);
    throw std::runtime_error("tick at " + std::to_string(now));
  };
  backend.KeepErrorBoxOpenFor(500);
  app.RunFor(560);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  std::vector<std::int64_t> expected;
  for (std::int64_t t = 50; t <= 550; t += 50) expected.push_back(t);
  EXPECT_EQ(TestForm->ticks, expected);  // the box was open from 50 to 550
  EXPECT_EQ(backend.ErrorMessages(), (std::vector<std::string>{"test: tick at 50."}));
  EXPECT_EQ(w.shown->Pixel(11, 0), clNavy);  // painted behind the box
  app.RunFor(40);
  EXPECT_EQ(backend.ErrorMessages(), (std::vector<std::string>{"test: tick at 50.", "test: tick at 600."}));
  EXPECT_EQ(backend.OpenErrorBoxesAtMost(), 1);
  EXPECT_FALSE(app.Terminated());
}

// The box shows the message as a sentence: one full stop at the end, never two.
TEST_F(ApplicationTest, AnErrorMessageEndsInOneFullStop) {
  const struct {
    const char* thrown;
    const char* shown;
  } cases[] = {
      {"boom", "test: boom."},
      {"Disk full.", "test: Disk full."},
      {"Wait...", "test: Wait..."},
      {"", "test: "},  // nothing to end
  };
  app.RunFor(0);
  for (const auto& c : cases) {
    TTestForm::clickError = c.thrown;
    backend.Click(5, 5);
    app.RunFor(0);
  }
  ASSERT_EQ(backend.ErrorMessages().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(backend.ErrorMessages()[i], cases[i].shown);
}

TEST_F(ApplicationTest, ShowsTheFormColourUntilSomethingIsDrawn) {
  app.RunFor(0);
  const auto& shown = backend.WindowAt(TestForm->Window()).shown;
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->Pixel(100, 50), clBtnFace);
  TestForm->Image1->Canvas().SetPixel(100, 50, clNavy);
  app.RunFor(0);
  EXPECT_EQ(backend.WindowAt(TestForm->Window()).shown->Pixel(100, 50), clNavy);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// Memory the window hands out: a picture made before the window takes it when the window is made,
// one made on a form with a window at once; either is then shown straight from it, every colour
// kept, only where it changed.
class PictureMemoryTest : public ApplicationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PictureMemoryTest, PicturesTakeTheWindowsMemoryAndAreShownStraightFromIt) {
  const bool madeBeforeTheWindow = GetParam();
  backend.HandOutPictureMemory(true);
  TImage* image = TestForm->Image1;
  if (madeBeforeTheWindow) image->Canvas().SetPixel(20, 30, clNavy);
  app.RunFor(0);
  if (!madeBeforeTheWindow) image->Canvas().SetPixel(20, 30, clNavy);
  ASSERT_NE(image->Picture()->Memory(), nullptr);
  EXPECT_EQ(image->Picture()->Order(), TPixelOrder::RedBlueSwapped);
  app.RunFor(0);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  EXPECT_EQ(w.directPixels, 200 * 100);
  image->Canvas().SetPixel(40, 35, clOlive);
  app.RunFor(0);
  EXPECT_EQ(w.directPixels, 200 * 100 + 16 * 16);
  EXPECT_EQ(w.shown->Pixel(20, 30), clNavy);
  EXPECT_EQ(w.shown->Pixel(40, 35), clOlive);
  EXPECT_EQ(w.shown->Pixel(100, 50), clWhite);
}

INSTANTIATE_TEST_SUITE_P(MadeBeforeTheWindow, PictureMemoryTest, ::testing::Bool());

// The window system reads a picture shown from its memory when it gets to it: the application
// waits for that (FinishShowing) before any handler may draw, whether the handler is a tick, a
// click or a key, and also when the loop is late and does not sleep between the paint and the
// next handler.
TEST_F(ApplicationTest, NoHandlerDrawsWhileTheWindowSystemMayStillReadThePicture) {
  backend.HandOutPictureMemory(true);
  int drawn = 0;
  const auto draw = [&] {
    ++drawn;
    TestForm->Image1->Canvas().SetPixel(drawn % 200, 10, drawn % 2 ? clNavy : clOlive);
  };
  TestForm->Timer1->OnTimer = [&](TObject*) {
    draw();
    if (drawn % 3 == 0) backend.Spend(70);  // late: the next tick follows the paint at once
  };
  TestForm->Image1->OnClick = [&](TObject*) { draw(); };
  TestForm->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { draw(); };
  app.RunFor(0);
  for (int i = 0; i < 20; ++i) {
    app.RunFor(30);
    backend.Click(5, 5);
    backend.Key('A');
  }
  app.RunFor(100);
  ASSERT_GT(drawn, 40);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  EXPECT_GT(w.directPixels, 0);
  EXPECT_EQ(w.tornShows, 0);
}

// The model that the test above relies on: drawing into a picture that a session showed from its
// memory, before FinishShowing, is a torn show, and the screen shows the picture as it was read.
TEST_F(ApplicationTest, DrawingBeforeTheWindowSystemHasReadThePictureIsATornShow) {
  backend.HandOutPictureMemory(true);
  app.RunFor(0);
  TCanvas& canvas = TestForm->Image1->Canvas();
  canvas.SetPixel(3, 3, clNavy);
  app.RunFor(0);  // shown from the picture's memory, not read yet
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  canvas.SetPixel(4, 3, clOlive);  // drawn without waiting for the window system
  backend.FinishShowing();
  EXPECT_EQ(w.tornShows, 1);
  EXPECT_EQ(w.shown->Pixel(4, 3), clOlive);
  app.RunFor(0);
  backend.FinishShowing();
  canvas.SetPixel(5, 3, clOlive);  // drawn after it read: nothing torn
  backend.FinishShowing();
  EXPECT_EQ(w.tornShows, 1);
}

// Drawing repaints only the 16 x 16 tiles that changed; a resize repaints all of it.
TEST_F(ApplicationTest, RepaintsOnlyWhatDrawingChanged) {
  app.RunFor(0);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  const std::vector<TRect> all{{0, 0, 200, 100}};
  EXPECT_EQ(w.lastPresented, all);
  TestForm->Image1->Canvas();  // a new picture: all of it is shown
  app.RunFor(0);
  EXPECT_EQ(w.lastPresented, all);
  EXPECT_EQ(w.shown->Pixel(100, 50), clWhite);
  TestForm->Image1->Canvas().SetPixel(20, 30, clNavy);
  TestForm->Image1->Canvas().SetPixel(40, 35, clNavy);
  app.RunFor(0);
  EXPECT_EQ(w.lastPresented, (std::vector<TRect>{{16, 16, 32, 32}, {32, 32, 48, 48}}));
  EXPECT_EQ(w.shown->Pixel(40, 35), clNavy);
  EXPECT_EQ(w.shown->Pixel(100, 50), clWhite);  // the rest stays as shown before
  // A pixel set to the colour it has: its tile again.
  const int presents = w.presents;
  TestForm->Image1->Canvas().SetPixel(40, 35, clNavy);
  app.RunFor(0);
  EXPECT_EQ(w.presents, presents + 1);
  EXPECT_EQ(w.lastPresented, (std::vector<TRect>{{32, 32, 48, 48}}));
  backend.Resize(150, 90);
  app.RunFor(0);
  EXPECT_EQ(w.lastPresented, (std::vector<TRect>{{0, 0, 150, 90}}));
  EXPECT_EQ(w.shown->Pixel(20, 30), clNavy);
}

// Everything drawn between two paints is kept as one region and presented by one paint, tile by
// tile; the form takes it from the image in form coordinates, clipped to what it shows of its
// picture.
TEST_F(ApplicationTest, DrawingBetweenPaintsAccumulatesIntoOneRegion) {
  app.RunFor(0);
  TCanvas& canvas = TestForm->Image1->Canvas();
  app.RunFor(0);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  const int presents = w.presents;
  const std::int64_t pixels = w.presentedPixels;
  ASSERT_FALSE(TestForm->NeedsPaint());
  canvas.Pen.Color = clOlive;
  canvas.MoveTo(3, 3);
  canvas.LineTo(40, 3);  // 1-px pen: the box of its ends, tiles (0..2, 0)
  canvas.SetPixel(199, 99, clNavy);
  canvas.SetPixel(500, 20, clNavy);  // beyond the picture: nothing
  EXPECT_TRUE(TestForm->NeedsPaint());
  EXPECT_EQ(w.presents, presents);  // drawing alone paints nothing
  app.RunFor(0);
  EXPECT_EQ(w.presents, presents + 1);
  EXPECT_EQ(w.lastPresented, (std::vector<TRect>{{0, 0, 48, 16}, {192, 96, 200, 100}}));
  EXPECT_EQ(w.presentedPixels - pixels, 48 * 16 + 8 * 4);
  EXPECT_EQ(w.shown->Pixel(39, 3), clOlive);  // a line leaves out its last point
  EXPECT_EQ(w.shown->Pixel(199, 99), clNavy);
  EXPECT_FALSE(TestForm->NeedsPaint());
  app.RunFor(0);
  EXPECT_EQ(w.presents, presents + 1);  // nothing changed: no paint
}

// An image away from the form's top-left corner: what drawing changes on its picture is repainted
// at the image's place in the window, and nothing beyond what the image shows.
TEST_F(ApplicationTest, AnImageAwayFromTheCornerRepaintsWhereItIs) {
  const TRect placed{37, 21, 157, 81};  // 120 x 60, off the tile grid
  TImage& image = *TestForm->Image1;
  image.Align = TAlign::alNone;
  image.SetBounds(placed.Left, placed.Top, placed.Right - placed.Left, placed.Bottom - placed.Top);
  app.RunFor(0);
  TCanvas& canvas = image.Canvas();
  app.RunFor(0);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  EXPECT_EQ(w.shown->Pixel(5, 5), TestForm->Color);
  EXPECT_EQ(w.shown->Pixel(40, 25), clWhite);
  canvas.SetPixel(3, 4, clNavy);
  canvas.SetPixel(119, 59, clOlive);  // the picture's far corner
  app.RunFor(0);
  EXPECT_EQ(w.shown->Pixel(40, 25), clNavy);
  EXPECT_EQ(w.shown->Pixel(156, 80), clOlive);
  EXPECT_EQ(w.shown->Pixel(3, 4), TestForm->Color);
  // The picture's tiles of the two pixels, moved to the image's place, in the window's tiles.
  EXPECT_EQ(w.lastPresented, (std::vector<TRect>{{32, 16, 64, 48}, {144, 64, 160, 96}}));
}

// A paint that the backend refuses leaves the form waiting to paint all of it; the next one does.
TEST_F(ApplicationTest, ARefusedPaintLeavesNothingBehindAndTheNextPaintShowsAll) {
  app.RunFor(0);
  TCanvas& canvas = TestForm->Image1->Canvas();
  app.RunFor(0);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  const int presents = w.presents;
  canvas.SetPixel(20, 30, clNavy);
  backend.RefusePaints(1);
  app.RunFor(0);
  EXPECT_EQ(backend.RefusedPaints(), 1);
  EXPECT_EQ(w.presents, presents);
  EXPECT_EQ(w.shown->Pixel(20, 30), clWhite);
  EXPECT_TRUE(backend.ErrorMessages().empty());
  EXPECT_EQ(TestForm->InvalidRegion().Bounds(), (TRect{0, 0, 200, 100}));
  app.RunFor(0);
  EXPECT_EQ(w.presents, presents + 1);
  EXPECT_EQ(w.lastPresented, (std::vector<TRect>{{0, 0, 200, 100}}));
  EXPECT_EQ(w.shown->Pixel(20, 30), clNavy);
  EXPECT_EQ(w.shown->Pixel(21, 30), clWhite);
  EXPECT_FALSE(TestForm->NeedsPaint());
}

// A control whose paints fail while `failures` lasts.
class TFailingPaint : public TControl {
 public:
  using TControl::TControl;
  void Paint(TPaintSession&) override {
    if (failures > 0) {
      --failures;
      throw std::runtime_error("cannot paint");
    }
  }
  int failures = 0;
};

// A paint that fails is shown as an error, and what it was to paint is painted again at the next
// round: the image, which paints after the failing control, shows its new pixel then.
TEST_F(ApplicationTest, AFailedPaintLeavesItsRegionToBePaintedAgain) {
  TCanvas& canvas = TestForm->Image1->Canvas();
  auto* failing = new TFailingPaint(TestForm);
  failing->SetParent(TestForm);
  TestForm->Image1->SetParent(nullptr);
  TestForm->Image1->SetParent(TestForm);  // paints last
  app.RunFor(0);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  const int presents = w.presents;
  failing->failures = 1;
  canvas.SetPixel(20, 30, clNavy);
  app.RunFor(0);
  EXPECT_EQ(backend.ErrorMessages(), (std::vector<std::string>{"test: cannot paint."}));
  EXPECT_EQ(w.shown->Pixel(20, 30), clWhite);
  EXPECT_TRUE(TestForm->NeedsPaint());
  app.RunFor(0);
  EXPECT_EQ(w.presents, presents + 2);
  EXPECT_EQ(w.lastPresented, (std::vector<TRect>{{16, 16, 32, 32}}));
  EXPECT_EQ(w.shown->Pixel(20, 30), clNavy);
  EXPECT_FALSE(TestForm->NeedsPaint());
  EXPECT_EQ(backend.ErrorMessages().size(), 1u);
}

// Control classes come only from explicit registration: a description naming any other fails.
TEST(Application, ADescriptionNamingAnUnregisteredClassFails) {
  TFormDescription d;
  d.Controls = {{"Image1", "TDruxImage", 0, 0, 10, 10, TAlign::alNone, ""}};
  TForm form(nullptr);
  try {
    form.Load(d, TPublished{});
    FAIL() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Class TDruxImage not found");
  }
}

}  // namespace
}  // namespace zarn
