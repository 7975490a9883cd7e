// The files the PNG and the GIF writer leave: one picture per file, whatever was there before; and
// files that cannot be written, where the message names the file and says why (no such directory,
// a directory, a full disk, no permission).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file saved over another holds the new picture only, not both one after the other.
TEST(WrittenFiles, ASecondSaveReplacesTheFirst) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zarn-twice-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& writer : {std::pair<const char*, void (*)(const std::string&)>{"png", Png}, {"gif", Gif}}) {
    const std::string once = (dir / "once").string(), twice = (dir / "twice").string();
    writer.second(once);
    writer.second(twice);
    writer.second(twice);
    EXPECT_FALSE(Contents(once).empty()) << writer.first;
    EXPECT_EQ(Contents(twice), Contents(once)) << writer.first;
  }
  std::filesystem::remove_all(dir);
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
    std::filesystem::permissions(dir / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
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
