// Shows one window's client area: hands out paint sessions for it and, where the window system can
// show a picture straight from memory, that memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/PaintSession.h"
#include "platform/PictureMemory.h"

namespace zarn {

class TPresenter {
 public:
  virtual ~TPresenter() = default;

  // A session that paints the rectangles of a client area of the given size and shows them when it
  // ends (it may paint more: all of it when what the window shows is unknown). Null when there is
  // nothing to paint into.
  virtual std::unique_ptr<TPaintSession> Begin(std::int32_t width, std::int32_t height,
                                               std::span<const TRect> rects) = 0;
  // Memory for a picture of width x height that this presenter's sessions show straight from; null
  // where there is none. It stays valid after the presenter is gone.
  virtual std::unique_ptr<TPictureMemory> CreatePictureMemory(std::int32_t width, std::int32_t height) {
    (void)width, (void)height;
    return nullptr;
  }
  // Returns once the window system has read what sessions showed from pictures' memory.
  virtual void WaitForServer() {}
};

}  // namespace zarn
