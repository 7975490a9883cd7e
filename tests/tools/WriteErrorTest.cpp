// Files that cannot be written: the message names the file and says why, for the PNG and the GIF
// writer alike (no such directory, a directory, a full disk, no permission).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Types.h"
#include "tools/frames/GifWriter.h"
#include "tools/frames/PngWriter.h"

namespace zarn {
namespace {

std::string ErrorOf(const std::function<void()>& write) {
  try {
    write();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(written)";
}

void Png(const std::string& path) { WritePng(TBitmap(300, 200), path); }

void Gif(const std::string& path) {
  TGifWriter writer(path, {clWhite, clBlack}, 5);
  TBitmap picture(300, 200);
  for (int i = 0; i < 20; ++i) {
    picture.Row(i)[i] = i % 2 ? clBlack : clWhite;
    writer.AddFrame(picture);
  }
  writer.Finish();
}

TEST(WriteErrors, SayWhichFileAndWhy) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zarn-write-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {(dir / "missing" / "x").string(), "No such file or directory"},
      {dir.string(), "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  if (geteuid() != 0) {  // root writes anywhere; the package test covers this case as another user
    std::filesystem::create_directories(dir / "locked");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    cases.push_back({(dir / "locked" / "x").string(), "Permission denied"});
  }
  for (const Case& c : cases) {
    for (const auto& writer : {std::pair<const char*, void (*)(const std::string&)>{"png", Png}, {"gif", Gif}}) {
      const std::string error = ErrorOf([&] { writer.second(c.path); });
      EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason) << writer.first;
    }
  }
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarn
