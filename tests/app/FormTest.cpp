// The main window: its description, creation settings and key handling.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "tests/app/GlobeFixture.h"

namespace zarn {
namespace {

// The window as the window system gets it when the loop shows it: where, how big, its caption,
// above other windows from the start; the picture fills the client area as that changes size.
TEST_F(GlobeTest, TheWindowOpensAsItsDescriptionSays) {
  ASSERT_EQ(Form1->Window(), 0);  // nothing is shown before the loop runs
  app.RunFor(0);
  const THeadlessBackend::Window& window = backend.WindowAt(Form1->Window());
  EXPECT_TRUE(window.visible);
  const TWindowSettings& s = window.settings;
  EXPECT_EQ((std::array{s.left, s.top, s.width, s.height}), (std::array{363, 107, 694, 533}));
  EXPECT_EQ(s.caption,
            "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000Zarn\u3000"
            "\uFF08\u753B\u9762\u3092\u30AF\u30EA\u30C3\u30AF\u3059\u308B\u3068\u56DE\u8EE2\u65B9\u5411\u3092"
            "\u5909\u66F4\u3057\u307E\u3059\uFF09");
  EXPECT_TRUE(s.stayOnTop);
  EXPECT_EQ(app.MainForm(), Form1);
  for (const auto& [width, height] : {std::pair{678, 495}, std::pair{900, 700}, std::pair{300, 200}}) {
    backend.Resize(width, height);
    app.RunFor(0);
    const TControl& image = *Form1->DruxImage1;
    EXPECT_EQ((std::array{image.Left(), image.Top(), image.Width(), image.Height()}),
              (std::array{0, 0, width, height}));
  }
}

// The creation event sets the view up but draws nothing: no picture exists until the first tick.
TEST_F(GlobeTest, FormCreateDrawsNothing) {
  EXPECT_EQ(Form1->DruxImage1->Picture(), nullptr);
  app.RunFor(49);
  EXPECT_EQ(Form1->DruxImage1->Picture(), nullptr);
}

TEST_F(GlobeTest, WindowShowsItsColourUntilTheFirstTick) {
  app.RunFor(49);
  EXPECT_TRUE(backend.WindowAt(Form1->Window()).settings.stayOnTop);
  EXPECT_EQ(Shown().Pixel(339, 247), clBtnFace);
  EXPECT_EQ(Form1->DruxImage1->Origin(), (TPoint{339, 247}));  // the first paint centred it
  app.RunFor(1);
  EXPECT_EQ(Shown().Pixel(339, 247), clBlue);
}

TEST_F(GlobeTest, AnyKeyClosesExceptTab) {
  const std::uint16_t keys[] = {'A',        '7',       vk::Escape,  vk::Return, vk::Up,
                                vk::F1 + 9, vk::Shift, vk::Control, vk::Menu,   vk::Unknown};
  for (std::uint16_t key : keys) {
    THeadlessBackend b;
    TApplication a(b);
    a.CreateForm(Form1);
    a.RunFor(100);
    b.Key(vk::Tab);
    a.RunFor(100);
    ASSERT_FALSE(a.Terminated());
    b.Key(key, key == vk::Shift ? ssShift : 0);
    a.RunFor(100);
    EXPECT_TRUE(a.Terminated()) << key;
    EXPECT_FALSE(b.WindowAt(Form1->Window()).visible);
  }
  Application = &app;
}

TEST_F(GlobeTest, ClosingTheWindowEndsTheLoop) {
  app.RunFor(100);
  backend.RequestClose();
  app.RunFor(1000);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(backend.NowMs(), 100);  // the loop stopped at once, not at the end of the time given
}

}  // namespace
}  // namespace zarn
