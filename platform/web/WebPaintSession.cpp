#include "platform/web/WebPaintSession.h"

#include <emscripten/emscripten.h>

#include <algorithm>

// Copies the rectangle (x, y, w, h) of the client area (RGBA bytes, width x height, at `pixels`)
// into the canvas. The image is a view on the program's memory, not a copy.
EM_JS(void, zarn_web_put_rect, (const char* id, const void* pixels, int width, int height, int x, int y, int w, int h),
      {
        const canvas = document.getElementById(UTF8ToString(id));
        const context = canvas.zarnContext || (canvas.zarnContext = canvas.getContext('2d'));
        const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        context.putImageData(image, 0, 0, x, y, w, h);
      });

namespace zarn {
namespace {

// TColor's 0x00BBGGRR is already R, G, B in memory order; the canvas wants an opaque alpha.
constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

TWebPaintSession::TWebPaintSession(const std::string& canvasId, std::uint32_t* pixels, std::int32_t width,
                                   std::int32_t height, std::span<const TRect> rects)
    : TPaintSession(width, height, rects), canvasId_(canvasId), pixels_(pixels) {}

TWebPaintSession::~TWebPaintSession() {
  for (const TRect& r : Rects()) {
    zarn_web_put_rect(canvasId_.c_str(), pixels_, Width(), Height(), r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
}

void TWebPaintSession::FillClipped(const TRect& r, TColor color) {
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) std::fill(Row(y) + r.Left, Row(y) + r.Right, color | kOpaque);
}

void TWebPaintSession::CopyClipped(const TRect& r, const TColor* pixels, std::ptrdiff_t pitch) {
  const std::int32_t count = r.Right - r.Left;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y, pixels += pitch) {
    std::uint32_t* row = Row(y) + r.Left;
    for (std::int32_t x = 0; x < count; ++x) row[x] = pixels[x] | kOpaque;
  }
}

}  // namespace zarn
