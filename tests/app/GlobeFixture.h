// The globe's main form running on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include "app/Earthu.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/headless/HeadlessBackend.h"

namespace zarn {

class GlobeTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUp(app); }
  void TearDown() override { Form1 = nullptr; }

  // Runs the loop until the next tick has drawn and the window shows it.
  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) app.RunFor(50);
  }
  const TBitmap& Shown() { return *backend.WindowAt(Form1->Window()).shown; }
  const TBitmap& Picture() { return *Form1->DruxImage1->Picture(); }

  THeadlessBackend backend;
  TApplication app{backend};
};

}  // namespace zarn
