// The animated GIF read back with giflib's own decoder: frame count, delay, disposal, the loop
// extension, the palette, and every decoded frame equal to the picture it was made from.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/GlobeFixture.h"
#include "tools/frames/GifWriter.h"

namespace zarn {
namespace {

const std::vector<TColor> kPalette = {clBlack, clBlue, clOlive, clNavy, clBtnFace};

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("zarn-" + std::to_string(getpid()) + "-" + name)).string();
}

// The pictures a viewer shows, frame by frame: each sub-image drawn over the last picture, its
// transparent pixels leaving what was there.
std::vector<TBitmap> Decode(GifFileType* gif) {
  std::vector<TBitmap> frames;
  TBitmap canvas(gif->SWidth, gif->SHeight);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control;
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < image.ImageDesc.Height; ++y) {
      for (int x = 0; x < image.ImageDesc.Width; ++x) {
        const int index = image.RasterBits[y * image.ImageDesc.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType& c = map->Colors[index];
        canvas.Row(image.ImageDesc.Top + y)[image.ImageDesc.Left + x] = c.Red | c.Green << 8 | c.Blue << 16;
      }
    }
    frames.push_back(canvas);
  }
  return frames;
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

class GifOfTheGlobe : public GlobeTest {};

TEST_F(GifOfTheGlobe, ReadsBackAsTheFramesPixelForPixelLoopingAt50ms) {
  // The window colour before the first tick, turning, a frame that changes nothing, tumbling.
  app.RunFor(0);
  std::vector<TBitmap> pictures = {Shown()};
  for (int i = 0; i < 12; ++i) {
    Tick();
    pictures.push_back(Shown());
  }
  pictures.push_back(Shown());
  backend.Click(Form1->ClientWidth() / 2, Form1->ClientHeight() / 2);
  for (int i = 0; i < 12; ++i) {
    Tick();
    pictures.push_back(Shown());
  }
  const std::string path = TempPath("globe.gif");
  {
    TGifWriter writer(path, kPalette, 5);
    for (const TBitmap& p : pictures) writer.AddFrame(p);
    writer.Finish();
  }
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
  ASSERT_TRUE(gif) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK) << GifErrorString(gif->Error);

  {
    char header[7] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(std::fread(header, 1, 6, file), 6u);
    std::fclose(file);
    EXPECT_STREQ(header, "GIF89a");  // the version that has delays, transparency and loops
  }
  ASSERT_EQ(gif->ImageCount, static_cast<int>(pictures.size()));
  std::filesystem::remove(path);
  EXPECT_EQ(gif->SWidth, 678);
  EXPECT_EQ(gif->SHeight, 495);
  ASSERT_TRUE(gif->SColorMap);
  ASSERT_EQ(gif->SColorMap->ColorCount, 8);
  const GifColorType olive = gif->SColorMap->Colors[2];
  EXPECT_EQ((std::vector<int>{olive.Red, olive.Green, olive.Blue}), (std::vector<int>{128, 128, 0}));

  // Loop for ever: NETSCAPE2.0 followed by the sub-block {1, count 0 (low, high)}.
  const SavedImage& first = gif->SavedImages[0];
  bool loops = false;
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& e = first.ExtensionBlocks[i];
    const ExtensionBlock& next = first.ExtensionBlocks[i + 1];
    if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(e.Bytes), 11) == "NETSCAPE2.0") {
      loops = next.Function == CONTINUE_EXT_FUNC_CODE && next.ByteCount == 3 && next.Bytes[0] == 1 &&
              next.Bytes[1] == 0 && next.Bytes[2] == 0;
    }
  }
  EXPECT_TRUE(loops);

  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 5) << i;
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << i;
    const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
    // Once the globe is drawn, each frame is only the changed rectangle: less than the whole.
    if (i > 1) {
      EXPECT_LT(d.Width * d.Height, 678 * 495) << i;
    }
  }
  // The frame that changes nothing is one pixel.
  EXPECT_EQ(gif->SavedImages[13].ImageDesc.Width * gif->SavedImages[13].ImageDesc.Height, 1);

  const std::vector<TBitmap> decoded = Decode(gif.get());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::int32_t y = 0; y < 495; ++y) {
      for (std::int32_t x = 0; x < 678; ++x) {
        if (decoded[i].Pixel(x, y) != pictures[i].Pixel(x, y)) {
          FAIL() << "frame " << i << " first differs at (" << x << ", " << y << "): " << std::hex
                 << decoded[i].Pixel(x, y) << " instead of " << pictures[i].Pixel(x, y);
        }
      }
    }
  }
}

TEST(GifWriter, RefusesAColourOutsideThePaletteAndFramesOfAnotherSize) {
  const std::string path = TempPath("refuse.gif");
  TBitmap picture(4, 3);  // white
  {
    TGifWriter writer(path, kPalette, 5);
    try {
      writer.AddFrame(picture);
      ADD_FAILURE() << "white is not in the palette";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("the colour 0xFFFFFF is not in the GIF's palette"), std::string::npos)
          << e.what();
    }
  }
  {
    TGifWriter writer(path, {clWhite}, 5);
    writer.AddFrame(picture);
    EXPECT_THROW(writer.AddFrame(TBitmap(5, 3)), std::runtime_error);
  }
  {
    TGifWriter writer(path, kPalette, 5);
    EXPECT_THROW(writer.Finish(), std::runtime_error);  // no frame
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace zarn
