// Painting the page's canvas: into a copy of the client area in memory, in the canvas's byte order
// (R, G, B, A), then, when the session ends, each painted rectangle into the canvas (putImageData
// of that rectangle only: the browser's cost follows the area copied).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/PaintSession.h"

namespace zarn {

class TWebPaintSession : public TPaintSession {
 public:
  // `pixels`: the client area, width x height, kept by the backend between sessions.
  TWebPaintSession(const std::string& canvasId, std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                   std::span<const TRect> rects);
  ~TWebPaintSession() override;

 protected:
  void FillClipped(const TRect& rect, TColor color) override;
  void CopyClipped(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch) override;

 private:
  std::uint32_t* Row(std::int32_t y) const { return pixels_ + static_cast<std::ptrdiff_t>(y) * Width(); }

  const std::string& canvasId_;
  std::uint32_t* pixels_;
};

}  // namespace zarn
