// The main window: its description, creation settings and key handling.
#include <gtest/gtest.h>

#include "tests/app/GlobeFixture.h"

namespace zarn {
namespace {

TEST_F(GlobeTest, WindowComesFromItsDescription) {
  EXPECT_EQ(app.MainForm(), Form1);
  EXPECT_EQ(Form1->Name, "Form1");
  EXPECT_EQ(Form1->Left(), 363);
  EXPECT_EQ(Form1->Top(), 107);
  EXPECT_EQ(Form1->Width(), 694);
  EXPECT_EQ(Form1->Height(), 533);
  EXPECT_EQ(Form1->Caption(),
            "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000Zarn\u3000"
            "\uFF08\u753B\u9762\u3092\u30AF\u30EA\u30C3\u30AF\u3059\u308B\u3068\u56DE\u8EE2\u65B9\u5411\u3092"
            "\u5909\u66F4\u3057\u307E\u3059\uFF09");
  EXPECT_EQ(Form1->Color, clBtnFace);
  EXPECT_EQ(Form1->Font.Charset, TFontCharset::SHIFTJIS_CHARSET);
  EXPECT_EQ(Form1->Font.Height, -12);
  ASSERT_NE(Form1->DruxImage1, nullptr);
  EXPECT_EQ(Form1->DruxImage1->Name, "DruxImage1");
  EXPECT_EQ(Form1->DruxImage1->Align, TAlign::alClient);
  EXPECT_EQ(Form1->DruxImage1->Width(), 678);
  EXPECT_EQ(Form1->DruxImage1->Height(), 495);
  EXPECT_EQ(Form1->DruxImage1->Dots(), 20);
  ASSERT_NE(Form1->Timer1, nullptr);
  EXPECT_EQ(Form1->Timer1->Interval(), 50u);
  EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(GlobeTest, FormCreateSetsStayOnTopKeyPreviewAndTheViewButDrawsNothing) {
  EXPECT_EQ(Form1->FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_TRUE(Form1->KeyPreview);
  EXPECT_EQ(Form1->DruxImage1->ScaleX(), 0.0009);
  EXPECT_EQ(Form1->DruxImage1->ScaleY(), 0.0009);
  EXPECT_EQ(LongitudeStep, 359);
  EXPECT_EQ(LatitudeStep, 0);
  EXPECT_EQ(ViewLongitude, 135);
  EXPECT_EQ(ViewLatitude, 37);
  EXPECT_EQ(Form1->DruxImage1->Picture(), nullptr);
  EXPECT_FALSE(Form1->Visible());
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
  const std::uint16_t keys[] = {'A', '7', vk::Escape, vk::Return, vk::Up, vk::F1 + 9, vk::Shift, vk::Control, vk::Menu, vk::Unknown};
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
