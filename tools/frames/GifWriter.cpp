/*
 * Encodes pictures with giflib and sends the bytes to a TOutputFile through a callback. The first
 * AddFrame writes the header and the whole picture; later ones compare with the stored previous
 * picture and write just the rectangle that differs. The frames are not disposed of, so a viewer
 * builds each picture on top of the one before. Finish has to be called after the last frame to
 * end the file and report errors, since the destructor discards them.
 */
#include "tools/frames/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace zarn {

namespace {

constexpr int kColorMapSize = 8;  // a power of two, as GIF wants

// giflib calls this for its output. UserData is the file handed to EGifOpen, and returning a count
// other than size tells giflib that the write failed.
int WriteBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* file = static_cast<TOutputFile*>(gif->UserData);
  return file->Write(data, static_cast<std::size_t>(size)) ? size : 0;
}

// The smallest rectangle holding every pixel where the two pictures differ; empty if none.
TRect ChangedArea(const TBitmap& before, const TBitmap& after) {
  // Starts inside out, so the first differing row sets all sides, and with no difference Right
  // stays at 0, at or left of Left. Right and Bottom are exclusive: changes at x 3 and 6 give Left
  // 3 and Right 7.
  TRect area{after.Width(), after.Height(), 0, 0};
  for (std::int32_t y = 0; y < after.Height(); ++y) {
    const TColor* a = before.Row(y);
    const TColor* b = after.Row(y);
    std::int32_t x = 0;
    while (x < after.Width() && a[x] == b[x]) ++x;
    if (x == after.Width()) continue;
    // Needs no lower bound, because the pixel at x is known to differ and stops the scan at x + 1
    // at the latest.
    std::int32_t right = after.Width();
    while (a[right - 1] == b[right - 1]) --right;
    area.Left = std::min(area.Left, x);
    area.Right = std::max(area.Right, right);
    area.Top = std::min(area.Top, y);
    area.Bottom = y + 1;
  }
  return area;
}

}  // namespace

TGifWriter::TGifWriter(const std::string& path, std::vector<TColor> palette, int delayCs)
    : file_(path), palette_(std::move(palette)), delayCs_(delayCs) {
  if (palette_.empty() || palette_.size() > kColorMapSize)
    throw std::invalid_argument("a GIF palette holds 1 to 8 colours");
}

TGifWriter::~TGifWriter() {
  // Reached with an open handle only if Finish did not run. file_ is a member and outlives this
  // body, so giflib can still write through it while closing.
  if (gif_) EGifCloseFile(gif_, nullptr);
}

void TGifWriter::Check(int status, const char* what) {
  if (status == GIF_OK) return;
  file_.Check();  // a failed write says why
  throw std::runtime_error("cannot write " + file_.Path() + ": " + what + ": " +
                           GifErrorString(gif_ ? gif_->Error : E_GIF_ERR_WRITE_FAILED));
}

// The search takes the first match, so a colour listed twice uses its lower index.
std::uint8_t TGifWriter::IndexOf(TColor color) const {
  for (std::size_t i = 0; i < palette_.size(); ++i)
    if (palette_[i] == color) return static_cast<std::uint8_t>(i);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(color));
  throw std::runtime_error("cannot write " + file_.Path() + ": the colour 0x" + hex + " is not in the GIF's palette");
}

void TGifWriter::Begin(std::int32_t width, std::int32_t height) {
  // GIF stores widths and heights in 16 bits.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
    throw std::runtime_error("cannot write " + file_.Path() + ": a GIF frame is 1 to 65535 pixels on a side");
  int error = 0;
  gif_ = EGifOpen(&file_, WriteBytes, &error);
  if (!gif_) throw std::runtime_error("cannot write " + file_.Path() + ": " + GifErrorString(error));
  // Selects GIF89a, which the extension blocks below need. It must come before the screen
  // descriptor, as the version is written with it.
  EGifSetGifVersion(gif_, true);
  // Entries past the end of the palette stay black, since the map has 8 entries whatever the
  // palette's size.
  GifColorType colors[kColorMapSize] = {};
  for (std::size_t i = 0; i < palette_.size(); ++i)  // TColor is 0x00BBGGRR
    colors[i] = {static_cast<GifByteType>(palette_[i] & 0xFF), static_cast<GifByteType>((palette_[i] >> 8) & 0xFF),
                 static_cast<GifByteType>((palette_[i] >> 16) & 0xFF)};
  ColorMapObject* map = GifMakeMapObject(kColorMapSize, colors);
  if (!map) throw std::bad_alloc();
  // The status is kept so that the map can be freed before Check, which may throw.
  const int status = EGifPutScreenDesc(gif_, width, height, /*bits per primary*/ 8, 0, map);
  GifFreeMapObject(map);
  Check(status, "screen");
  // Loop for ever: the application extension that browsers and viewers know, with count 0.
  const GifByteType loop[3] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "loop");
  Check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"), "loop");
  Check(EGifPutExtensionBlock(gif_, 3, loop), "loop");
  Check(EGifPutExtensionTrailer(gif_), "loop");
}

// The area must not be empty and must lie inside the picture. The control block goes out before
// the image because it applies to the image that follows it.
void TGifWriter::PutFrame(const TBitmap& picture, const TRect& area) {
  GraphicsControlBlock control{.DisposalMode = DISPOSE_DO_NOT,
                               .UserInputFlag = false,
                               .DelayTime = delayCs_,
                               .TransparentColor = NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension), "frame");
  const std::int32_t width = area.Right - area.Left;
  Check(EGifPutImageDesc(gif_, area.Left, area.Top, width, area.Bottom - area.Top, false, nullptr), "frame");
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  // Remembers the last colour looked up, so a run of equal pixels costs one search. The starting
  // pair, palette_[0] and index 0, is already a valid match.
  TColor lastColor = palette_[0];
  std::uint8_t lastIndex = 0;
  for (std::int32_t y = area.Top; y < area.Bottom; ++y) {
    const TColor* now = picture.Row(y) + area.Left;
    for (std::int32_t x = 0; x < width; ++x) {
      if (now[x] != lastColor) {
        lastIndex = IndexOf(now[x]);
        lastColor = now[x];
      }
      line[x] = lastIndex;
    }
    Check(EGifPutLine(gif_, line.data(), width), "frame");
  }
}

void TGifWriter::AddFrame(const TBitmap& picture) {
  if (!gif_) {
    Begin(picture.Width(), picture.Height());
    PutFrame(picture, {0, 0, picture.Width(), picture.Height()});
    previous_ = picture;
  } else {
    // ChangedArea reads both pictures over the new one's size, so the sizes must be equal before
    // it runs.
    if (picture.Width() != previous_->Width() || picture.Height() != previous_->Height())
      throw std::runtime_error("cannot write " + file_.Path() + ": the frames of a GIF have one size");
    TRect area = ChangedArea(*previous_, picture);
    // A frame that changes nothing still shows for its time: one pixel, as it was.
    if (area.Right <= area.Left) area = {0, 0, 1, 1};
    PutFrame(picture, area);
    previous_ = picture;
  }
  ++frames_;
}

void TGifWriter::Finish() {
  if (!gif_) throw std::runtime_error("cannot write " + file_.Path() + ": a GIF needs at least one frame");
  int error = 0;
  // giflib frees the handle on closing, even when that fails, so gif_ is cleared first to keep the
  // destructor from closing it again.
  GifFileType* gif = std::exchange(gif_, nullptr);
  if (EGifCloseFile(gif, &error) != GIF_OK) {
    file_.Check();
    throw std::runtime_error("cannot write " + file_.Path() + ": " + GifErrorString(error));
  }
  // The file is closed last because EGifCloseFile still writes the GIF's end marker through it.
  file_.Close();
}

}  // namespace zarn
