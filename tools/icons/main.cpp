// zarn-icons: draws the program's icon, the globe's first frame, at each size the desktop's icon
// theme asks for, through the same form, component and renderer as the window, without a display.
//
//   zarn-icons DIR SIZE...                  writes DIR/<SIZE>x<SIZE>/apps/zarn.png for each SIZE
//   zarn-icons --window-icon FILE SIZE...   writes FILE, C++ that defines zarn::WindowIcon(): the
//                                           window's icon at each SIZE, as X's _NET_WM_ICON holds it
//
// The globe fills the square; outside its outline the icon is transparent.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Earthu.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/headless/HeadlessBackend.h"
#include "tools/frames/FrameCommandLine.h"
#include "tools/frames/PngWriter.h"

namespace {

constexpr std::uint32_t kMaxSize = 1024;
constexpr double kGlobeRadius = 10000;  // world units of the coastline table

// Draws the icon at `size` and hands its pixels and its mask (inside the outline) to `take`.
void DrawIcon(
    int size,
    const std::function<void(const zarn::TBitmap&, const std::function<bool(std::int32_t, std::int32_t)>&)>& take) {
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
  take(picture, [&](std::int32_t x, std::int32_t y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= reach; });
  Form1 = nullptr;
}

void WriteIcon(int size, const std::filesystem::path& file) {
  DrawIcon(size, [&](const zarn::TBitmap& picture, const std::function<bool(std::int32_t, std::int32_t)>& inside) {
    std::filesystem::create_directories(file.parent_path());
    zarn::WritePngMasked(picture, file.string(), inside);
  });
}

// For each size: width, height, then the pixels as 0xAARRGGBB, transparent outside the outline.
void WriteWindowIcon(const std::vector<int>& sizes, const std::filesystem::path& file) {
  std::vector<std::uint32_t> icon;
  for (const int size : sizes) {
    DrawIcon(size, [&](const zarn::TBitmap& picture, const std::function<bool(std::int32_t, std::int32_t)>& inside) {
      icon.push_back(static_cast<std::uint32_t>(size));
      icon.push_back(static_cast<std::uint32_t>(size));
      for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
          const zarn::TColor c = picture.Pixel(x, y);
          icon.push_back(inside(x, y) ? 0xFF000000u | zarn::TBitmap::SwapRedBlue(c) : 0u);
        }
      }
    });
  }
  std::ofstream out(file);
  out << "// Written by zarn-icons --window-icon: the globe's first frame as the window's icon.\n"
         "#include \"app/WindowIcon.h\"\n\n#include <iterator>\n\nnamespace zarn {\n\nstd::vector<std::uint32_t> "
         "WindowIcon() {\n"
         "  static constexpr std::uint32_t kIcon[] = {";
  for (std::size_t i = 0; i < icon.size(); ++i) out << (i % 8 ? " " : "\n      ") << icon[i] << "u,";
  out << "\n  };\n  return {std::begin(kIcon), std::end(kIcon)};\n}\n\n}  // namespace zarn\n";
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
  const bool windowIcon = argc > 1 && std::string(argv[1]) == "--window-icon";
  if (argc < 3 || (windowIcon && argc < 4)) {
    std::fputs("usage: zarn-icons DIR SIZE...\n       zarn-icons --window-icon FILE SIZE...\n", stderr);
    return 2;
  }
  try {
    std::vector<int> sizes;
    for (int i = windowIcon ? 3 : 2; i < argc; ++i) {
      const int size = static_cast<int>(zarn::ParseCount(argv[i], "SIZE", kMaxSize));
      if (size < 8) throw std::runtime_error("an icon is at least 8 pixels on a side");
      sizes.push_back(size);
    }
    if (windowIcon) {
      WriteWindowIcon(sizes, argv[2]);
      return 0;
    }
    for (const int size : sizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      WriteIcon(size, std::filesystem::path(argv[1]) / name / "apps" / "zarn.png");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
