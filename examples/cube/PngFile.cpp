/*
 * Writes a bitmap as an 8-bit RGB PNG through libpng, converting each row into one reused buffer.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

void WritePngFile(const zarn::TBitmap& picture, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Built before setjmp, so that after a libpng error jumps back the throw below still destroys
  // it.
  std::vector<png_byte> row(static_cast<std::size_t>(picture.Width()) * 3);
  // libpng reports an error by jumping back here, where setjmp then returns nonzero. A null info
  // is tested first, since png may be null too.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, picture.Width(), picture.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      const zarn::TColor c = picture.Pixel(x, y);  // 0x00BBGGRR
      // Red is the low byte: 0x402010 becomes the bytes 0x10, 0x20, 0x40.
      row[3 * x] = c & 0xFF;
      row[3 * x + 1] = (c >> 8) & 0xFF;
      row[3 * x + 2] = (c >> 16) & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a write can still fail here.
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}
