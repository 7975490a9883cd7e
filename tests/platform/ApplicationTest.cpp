// The application object, form, timer and event loop, driven through the headless backend.
#include "platform/Application.h"

#include <gtest/gtest.h>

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
    d.Caption = "test";
    d.OnCreate = "FormCreate";
    d.OnKeyDown = "FormKeyDown";
    d.Controls = {{"Image1", "TImage", 0, 0, 200, 100, TAlign::alClient, "Image1Click"}};
    d.Timers = {{"Timer1", 50, true, "Timer1Timer"}};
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
      if (throwOnClick) throw std::runtime_error("boom");
    });
    p.methods["Timer1Timer"] = TNotifyEvent([this](TObject*) { events.push_back("tick"); ticks.push_back(Application->Backend().NowMs()); });
    events.push_back("loading");
    Load(d, p);
  }
  TImage* Image1 = nullptr;
  TTimer* Timer1 = nullptr;
  std::vector<std::int64_t> ticks;
  static inline bool throwOnClick = false;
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
  void SetUp() override {
    RegisterImage();
    events.clear();
    TTestForm::throwOnClick = false;
    app.Initialize();
    app.CreateForm(TestForm);
  }
  THeadlessBackend backend;
  TApplication app{backend};
};

TEST_F(ApplicationTest, FormIsStoredBeforeConstructionAndCreateEventRunsLast) {
  EXPECT_EQ(events, (std::vector<std::string>{"loading", "create, global set: yes, image: yes"}));
  EXPECT_EQ(app.MainForm(), TestForm);
  EXPECT_FALSE(TestForm->Visible());
  app.RunFor(0);
  EXPECT_TRUE(TestForm->Visible());
  EXPECT_EQ(TestForm->ClientWidth(), 200);
  EXPECT_EQ(TestForm->ClientHeight(), 100);
  EXPECT_EQ(TestForm->Image1->Width(), 200);
}

TEST_F(ApplicationTest, TimerTicksEveryInterval) {
  app.RunFor(175);
  EXPECT_EQ(TestForm->ticks, (std::vector<std::int64_t>{50, 100, 150}));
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

TEST_F(ApplicationTest, AnyKeyButTabClosesAndEndsTheLoop) {
  backend.Key(vk::Tab);
  app.RunFor(10);
  EXPECT_FALSE(app.Terminated());
  backend.Key(vk::Tab, ssShift);
  app.RunFor(10);
  EXPECT_FALSE(app.Terminated());
  backend.Key(vk::Tab, ssCtrl);
  app.RunFor(10);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(events.back(), "key 9");
  EXPECT_FALSE(backend.WindowAt(TestForm->Window()).visible);
}

TEST_F(ApplicationTest, ClickIsALeftPressReleasedOverTheControlAndADoubleClickGivesOne) {
  app.RunFor(0);
  events.clear();
  backend.Click(5, 5);
  backend.Click(5, 5, TMouseButton::mbRight);
  backend.Click(5, 5, TMouseButton::mbMiddle);
  backend.Press(TMouseButton::mbLeft, 5, 5);
  backend.Release(TMouseButton::mbLeft, 250, 5);  // released outside: no click
  backend.DoubleClick(6, 6);
  app.RunFor(10);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "click"}));
}

TEST_F(ApplicationTest, ExceptionInAHandlerIsShownAndTheLoopGoesOn) {
  TTestForm::throwOnClick = true;
  app.RunFor(0);
  backend.Click(5, 5);
  app.RunFor(120);
  ASSERT_EQ(backend.ErrorMessages().size(), 1u);
  EXPECT_EQ(backend.ErrorMessages()[0], "zarn: boom.");
  EXPECT_FALSE(app.Terminated());
  EXPECT_EQ(TestForm->ticks.size(), 2u);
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

// Drawing repaints only the part of the window that changed; a resize repaints all of it.
TEST_F(ApplicationTest, RepaintsOnlyWhatDrawingChanged) {
  app.RunFor(0);
  const THeadlessBackend::Window& w = backend.WindowAt(TestForm->Window());
  EXPECT_EQ(w.lastArea, (TRect{0, 0, 200, 100}));
  TestForm->Image1->Canvas();  // a new picture: all of it is shown
  app.RunFor(0);
  EXPECT_EQ(w.lastArea, (TRect{0, 0, 200, 100}));
  EXPECT_EQ(w.shown->Pixel(100, 50), clWhite);
  TestForm->Image1->Canvas().SetPixel(20, 30, clNavy);
  TestForm->Image1->Canvas().SetPixel(40, 35, clNavy);
  app.RunFor(0);
  EXPECT_EQ(w.lastArea, (TRect{20, 30, 41, 36}));
  EXPECT_EQ(w.shown->Pixel(40, 35), clNavy);
  EXPECT_EQ(w.shown->Pixel(100, 50), clWhite);  // the rest stays as shown before
  backend.Resize(150, 90);
  app.RunFor(0);
  EXPECT_EQ(w.lastArea, (TRect{0, 0, 150, 90}));
  EXPECT_EQ(w.shown->Pixel(20, 30), clNavy);
}

}  // namespace
}  // namespace zarn
