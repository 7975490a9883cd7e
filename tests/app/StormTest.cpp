// Event storms on the headless application: the loop survives, the picture keeps its first size.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "platform/MathErrors.h"
#include "tests/app/GlobeFixture.h"

namespace zarn {
namespace {

TEST_F(GlobeTest, ThousandsOfClicksBetweenTicks) {
  Tick();
  int clicks = 0;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 101; ++i, ++clicks) backend.Click(10 + i, 20 + round);
    Tick();
  }
  // Each click swaps turning and tumbling, and 101 a round is odd, so the rounds end in alternate
  // modes. The total, 50 * 101 = 5050, is even: the run ends turning again, with steps 359 and 0.
  EXPECT_EQ(LongitudeStep, clicks % 2 ? 0 : 359);
  EXPECT_EQ(LatitudeStep, clicks % 2 ? 1 : 0);
  EXPECT_TRUE(backend.ErrorMessages().empty());
}

TEST_F(GlobeTest, InputAfterCloseIsIgnored) {
  Tick();
  backend.Key('Q');
  app.RunFor(10);
  ASSERT_TRUE(app.Terminated());
  // Taken after the loop has ended, so that a single paint caused by the input below would change
  // the count.
  const int presents = backend.WindowAt(Form1->Window()).presents;
  for (int i = 0; i < 100; ++i) {
    backend.Key(vk::Escape);
    backend.Click(100, 100);
    backend.Resize(300, 200);
  }
  app.RunFor(500);
  EXPECT_EQ(backend.WindowAt(Form1->Window()).presents, presents);
  EXPECT_TRUE(backend.ErrorMessages().empty());
}

TEST_F(GlobeTest, ResizesBetweenTicksKeepThePicturesFirstSize) {
  Tick();
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {10000, 10000}, {0, 0}, {678, 495}, {1, 1}}) {
    backend.Resize(w, h);
    Tick();
    EXPECT_EQ(Form1->DruxImage1->Width(), w);
    // A client area of 0 x 0 has nothing to repaint, so no paint moves the origin.
    if (w > 0 && h > 0) {
      // Integer halves: 678 x 495 gives (339, 247), and 1 x 1 gives (0, 0).
      EXPECT_EQ(Form1->DruxImage1->Origin(), (TPoint{w / 2, h / 2}));
    }
    EXPECT_EQ(Picture().Width(), 678);
    EXPECT_EQ(Picture().Height(), 495);
  }
  EXPECT_TRUE(backend.ErrorMessages().empty());
  EXPECT_FALSE(app.Terminated());
}

TEST_F(GlobeTest, HandlersThatThrowForAWhile) {
  Tick();
  // Kept so that the form's own handlers can go back in below and show that they still work.
  const TNotifyEvent tick = Form1->Timer1->OnTimer, click = Form1->DruxImage1->OnClick;
  Form1->Timer1->OnTimer = [](TObject*) { throw std::runtime_error("tick failed"); };
  Form1->DruxImage1->OnClick = [](TObject*) { throw EIntOverflow(); };
  const TKeyEvent key = Form1->OnKeyDown;
  Form1->OnKeyDown = [](TObject*, std::uint16_t&, TShiftState) { throw EInvalidOp(); };
  for (int i = 0; i < 100; ++i) {
    backend.Click(50, 50);
    backend.Key('A');
    Tick();
  }
  // One message each for the click, the key and the tick in 100 rounds. The click is handled
  // first, so its overflow heads the list.
  EXPECT_EQ(backend.ErrorMessages().size(), 300u);
  EXPECT_EQ(backend.ErrorMessages()[0], "Zarn: Integer overflow.");
  EXPECT_FALSE(app.Terminated());
  Form1->Timer1->OnTimer = tick;
  Form1->DruxImage1->OnClick = click;
  Form1->OnKeyDown = key;
  const int longitude = ViewLongitude;
  Tick();
  // Adding 359 modulo 360 is one degree back, so 0 goes to 359 and not below zero.
  EXPECT_EQ(ViewLongitude, (longitude + 359) % 360);  // ticking again
  backend.Key('A');
  app.RunFor(10);
  EXPECT_TRUE(app.Terminated());
}

}  // namespace
}  // namespace zarn
