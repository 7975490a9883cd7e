// Writes pictures as one looping animated GIF with a small fixed palette. Each frame after the
// first holds only the rectangle that changed since the one before and leaves the picture in
// place for the next. (Making the unchanged pixels inside it transparent was tried: on a turn of
// the globe, where the lines move almost everywhere, the data grew by 9%.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "tools/frames/OutputFile.h"

struct GifFileType;

namespace zarn {

class TGifWriter {
 public:
  // `palette` holds the colours the pictures may use (at most 8);
  // `delayCs` is how long each frame shows, in hundredths of a second. Creates the file; throws
  // std::runtime_error saying why when it cannot.
  TGifWriter(const std::string& path, std::vector<TColor> palette, int delayCs);
  ~TGifWriter();
  TGifWriter(const TGifWriter&) = delete;
  TGifWriter& operator=(const TGifWriter&) = delete;

  // Every frame has the first frame's size. Throws for a colour outside the palette, a frame of
  // another size, or a failed write.
  void AddFrame(const TBitmap& picture);
  // Ends the file; throws if it could not be written whole.
  void Finish();

  int Frames() const { return frames_; }

 private:
  std::uint8_t IndexOf(TColor color) const;
  void Begin(std::int32_t width, std::int32_t height);
  void PutFrame(const TBitmap& picture, const TRect& area);
  void Check(int status, const char* what);

  TOutputFile file_;
  std::vector<TColor> palette_;
  int delayCs_;
  GifFileType* gif_ = nullptr;
  std::optional<TBitmap> previous_;
  int frames_ = 0;
};

}  // namespace zarn
