// zarn-frames: runs the globe's form headlessly through ticks and clicks and writes the pictures
// that the window would show as PNG files or as one animated GIF. See FrameUsage for the options.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/Earthu.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/headless/HeadlessBackend.h"
#include "tools/frames/FrameCommandLine.h"
#include "tools/frames/GifWriter.h"
#include "tools/frames/PngWriter.h"
#include "tools/frames/UsageError.h"

#ifndef ZARN_VERSION
#error "ZARN_VERSION is set by the build"
#endif

namespace {

// The colours a frame may hold: the globe's four and the window colour shown before the first tick.
const std::vector<zarn::TColor> kGifPalette = {zarn::clBlack, zarn::clBlue, zarn::clOlive, zarn::clNavy,
                                               zarn::clBtnFace};
constexpr int kGifDelayCs = 5;  // one tick, 50 ms

int Run(const zarn::TFrameCommand& command) {
  using namespace zarn;
  THeadlessBackend backend;
  TApplication application(backend);
  StartUp(application);
  Application->RunFor(0);  // shows the form: the window colour until the first tick
  auto shown = [&]() -> const TBitmap& { return *backend.WindowAt(Form1->Window()).shown; };
  int frame = 0;
  for (const TFrameStep& step : command.steps) {
    switch (step.kind) {
      case TFrameStep::Kind::Ticks: {
        std::optional<TGifWriter> gif;
        if (!step.gif.empty()) gif.emplace(step.gif, kGifPalette, kGifDelayCs);
        for (std::uint32_t t = 0; t < step.ticks; ++t) {
          Application->RunFor(50);
          ++frame;
          if (step.saveEach) WritePng(shown(), step.saveEach->Expand(frame));
          if (gif) gif->AddFrame(shown());
        }
        if (gif) gif->Finish();
        break;
      }
      case TFrameStep::Kind::Click:
        backend.Click(Form1->ClientWidth() / 2, Form1->ClientHeight() / 2);
        Application->RunFor(0);
        break;
      case TFrameStep::Kind::Save: WritePng(shown(), step.path); break;
    }
  }
  for (const std::string& m : backend.ErrorMessages()) std::fprintf(stderr, "zarn-frames: %s\n", m.c_str());
  return backend.ErrorMessages().empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarn;
  TFrameCommand command;
  try {
    command = ParseFrameCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const TUsageError& e) {
    std::fprintf(stderr, "zarn-frames: %s\n", e.what());
    std::fputs(FrameUsage(), stderr);
    return 2;
  }
  switch (command.mode) {
    case TFrameCommand::Mode::Help: std::fputs(FrameUsage(), stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case TFrameCommand::Mode::Version:
      std::fputs("zarn-frames " ZARN_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case TFrameCommand::Mode::Run: break;
  }
  try {
    return Run(command);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-frames: %s\n", e.what());
    return 1;
  }
}
