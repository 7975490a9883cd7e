// zarn-frames: runs the globe's form headlessly through ticks and clicks and writes the pictures
// that the window would show as PNG files.
//
//   zarn-frames [--ticks N] [--click] [--save FILE.png] [--save-each PATTERN] ...
//
// The options run in the order given. --ticks N runs N ticks of 50 ms; --click clicks the
// picture's centre; --save writes what the window shows now; --save-each makes the next --ticks
// write every frame, to a printf pattern of the frame number (e.g. frames/%03d.png).
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Earthu.h"
#include "platform/Application.h"
#include "platform/headless/HeadlessBackend.h"
#include "plot/PlotClasses.h"
#include "tools/frames/PngWriter.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: zarn-frames [--ticks N] [--click] [--save FILE.png] [--save-each PATTERN] ...\n"
               "  --ticks N           run N ticks of 50 ms\n"
               "  --click             click the centre of the picture (switches turning and tumbling)\n"
               "  --save FILE.png     write the window's client area as it is now\n"
               "  --save-each PATTERN write every frame of the next --ticks, e.g. frames/%%03d.png\n");
}

std::string Expand(const std::string& pattern, int frame) {
  std::vector<char> buffer(pattern.size() + 32);
  std::snprintf(buffer.data(), buffer.size(), pattern.c_str(), frame);
  return buffer.data();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarn;
  try {
    RegisterPlotClasses();
    THeadlessBackend backend;
    TApplication application(backend);
    Application->Initialize();
    Application->Title = "Zarn";
    Application->CreateForm(Form1);
    Application->RunFor(0);  // shows the form: the window colour until the first tick
    auto shown = [&]() -> const TBitmap& { return *backend.WindowAt(Form1->Window()).shown; };
    std::string eachPattern;
    int frame = 0;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      const bool hasValue = i + 1 < argc;
      if (arg == "--ticks" && hasValue) {
        const int ticks = std::atoi(argv[++i]);
        for (int t = 0; t < ticks; ++t) {
          Application->RunFor(50);
          ++frame;
          if (!eachPattern.empty()) WritePng(shown(), Expand(eachPattern, frame));
        }
        eachPattern.clear();
      } else if (arg == "--click") {
        backend.Click(Form1->ClientWidth() / 2, Form1->ClientHeight() / 2);
        Application->RunFor(0);
      } else if (arg == "--save" && hasValue) {
        WritePng(shown(), argv[++i]);
      } else if (arg == "--save-each" && hasValue) {
        eachPattern = argv[++i];
      } else {
        Usage();
        return 2;
      }
    }
    if (!backend.ErrorMessages().empty()) {
      for (const std::string& m : backend.ErrorMessages()) std::fprintf(stderr, "%s\n", m.c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-frames: %s\n", e.what());
    return 1;
  }
}
