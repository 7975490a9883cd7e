/*
 * Feeds a bitmap to libpng row by row, while callbacks pass the encoded bytes to a TOutputFile.
 * Any libpng error after the setjmp in Write jumps back there, where the libpng structs are freed
 * and an exception is thrown. The file is closed last, so a failure in the final flush is thrown
 * too.
 */
#include "tools/frames/PngWriter.h"

#include <png.h>

#include <stdexcept>
#include <vector>

#include "tools/frames/OutputFile.h"

namespace zarn {

namespace {

// libpng reports through these instead of printing: a failed write keeps its reason in the file,
// any other error its message here, and both leave through the setjmp in Write.
struct TPngSink {
  TOutputFile* file;
  std::string message;
};

void WriteData(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
  // png_error does not return: it ends in OnError, which jumps.
  if (!sink->file->Write(data, size)) png_error(png, "write failed");
}

void FlushData(png_structp png) { static_cast<TPngSink*>(png_get_io_ptr(png))->file->Flush(); }

void OnError(png_structp png, png_const_charp message) {
  // Copied before the jump, which abandons libpng's stack frames and any text held there.
  static_cast<TPngSink*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void Write(const TBitmap& picture, const std::string& path,
           const std::function<bool(std::int32_t, std::int32_t)>* opaque) {
  TOutputFile file(path);
  TPngSink sink{&file, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot write " + path + ": out of memory");
  }
  const int channels = opaque ? 4 : 3;
  // Allocated before setjmp, so a jump out of libpng does not skip its destructor. A width of 100
  // takes 300 bytes, or 400 with alpha.
  std::vector<png_byte> row(static_cast<std::size_t>(picture.Width()) * channels);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    file.Check();  // a failed write says why
    throw std::runtime_error("cannot write " + path + ": " + sink.message);
  }
  png_set_write_fn(png, &sink, WriteData, FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()), static_cast<png_uint_32>(picture.Height()), 8,
               opaque ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const TColor* src = picture.Row(y);
    png_byte* out = row.data();
    // The lowest byte of a TColor is red, so 0x00FF8000 is written as 0x00, 0x80, 0xFF.
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      *out++ = static_cast<png_byte>(src[x] & 0xFF);
      *out++ = static_cast<png_byte>((src[x] >> 8) & 0xFF);
      *out++ = static_cast<png_byte>((src[x] >> 16) & 0xFF);
      if (opaque) *out++ = (*opaque)(x, y) ? 0xFF : 0;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  // Freed before Close, which may throw.
  png_destroy_write_struct(&png, &info);
  file.Close();
}

}  // namespace

void WritePng(const TBitmap& picture, const std::string& path) { Write(picture, path, nullptr); }

void WritePngMasked(const TBitmap& picture, const std::string& path,
                    const std::function<bool(std::int32_t x, std::int32_t y)>& opaque) {
  Write(picture, path, &opaque);
}

}  // namespace zarn
