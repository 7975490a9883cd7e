#include "platform/Image.h"

#include "platform/Backend.h"

#include <algorithm>
#include <cstring>

namespace zarn {

TImage::TImage(TComponent* owner) : TControl(owner) {}

TImage::~TImage() = default;

void TImage::CreatePicture() {
  picture_ = std::make_unique<TBitmap>(Width(), Height());
  canvas_ = std::make_unique<TCanvas>(*picture_);
  canvas_->OnChange = [this] { Invalidate(); };
}

TRect TImage::OpaqueRect() const {
  if (!picture_) return {};
  return {Left(), Top(), Left() + std::min(Width(), picture_->Width()), Top() + std::min(Height(), picture_->Height())};
}

void TImage::Paint() {
  const TPaintTarget* target = PaintTarget();
  if (!picture_ || !target) return;
  const TRect r = OpaqueRect();
  const std::int32_t left = std::max(r.Left, 0), top = std::max(r.Top, 0);
  const std::int32_t right = std::min(r.Right, target->width), bottom = std::min(r.Bottom, target->height);
  if (left >= right || top >= bottom) return;
  const std::size_t count = static_cast<std::size_t>(right - left);
  for (std::int32_t y = top; y < bottom; ++y) {
    const TColor* src = picture_->Row(y - Top()) + (left - Left());
    std::uint32_t* dst = target->Row(y) + left;
    if (target->swapRedBlue) {
      for (std::size_t x = 0; x < count; ++x) dst[x] = target->Convert(src[x]);
    } else {
      std::memcpy(dst, src, count * sizeof(TColor));
    }
  }
}

}  // namespace zarn
