// zarn-icons: draws the program's icon, the globe's first frame, at each size the desktop's icon
// theme asks for, through the same form, component and renderer as the window, without a display.
//
//   zarn-icons DIR SIZE...   writes DIR/<SIZE>x<SIZE>/apps/zarn.png for each SIZE
//
// The globe fills the square; outside its outline the icon is transparent.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/Earthu.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/headless/HeadlessBackend.h"
#include "tools/frames/FrameCommandLine.h"
#include "tools/frames/PngWriter.h"

namespace {

constexpr std::uint32_t kMaxSize = 1024;
constexpr double kGlobeRadius = 10000;  // world units of the coastline table

void WriteIcon(int size, const std::filesystem::path& file) {
  using namespace zarn;
  THeadlessBackend backend;
  TApplication application(backend);
  StartUp(application);
  Application->RunFor(0);  // shows the window
  backend.Resize(size, size);
  Application->RunFor(0);  // the image control follows the client area before it first draws
  // The outline circle one pixel inside the square.
  const double radius = size / 2.0 - 1;
  const double scale = radius / (kGlobeRadius * Form1->DruxImage1->Dots());
  Form1->DruxImage1->SetScale(scale, scale);
  Application->RunFor(50);  // the first tick draws the first frame
  const TBitmap& picture = *backend.WindowAt(Form1->Window()).shown;
  if (picture.Width() != size || picture.Height() != size)
    throw std::runtime_error("the picture did not follow the icon size");
  const double cx = size / 2, cy = size / 2, reach = (radius + 0.5) * (radius + 0.5);
  std::filesystem::create_directories(file.parent_path());
  WritePngMasked(picture, file.string(),
                 [&](std::int32_t x, std::int32_t y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= reach; });
  Form1 = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: zarn-icons DIR SIZE...\n", stderr);
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) {
      const int size = static_cast<int>(zarn::ParseCount(argv[i], "SIZE", kMaxSize));
      if (size < 8) throw std::runtime_error("an icon is at least 8 pixels on a side");
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      WriteIcon(size, std::filesystem::path(argv[1]) / name / "apps" / "zarn.png");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
