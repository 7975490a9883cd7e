#include "platform/Image.h"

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

void TImage::Paint() {
  TBitmap* surface = Surface();
  if (!picture_ || !surface) return;
  // Clip the picture to the control and to the surface.
  const std::int32_t left = std::max(Left(), 0), top = std::max(Top(), 0);
  const std::int32_t right = std::min({Left() + std::min(Width(), picture_->Width()), surface->Width()});
  const std::int32_t bottom = std::min({Top() + std::min(Height(), picture_->Height()), surface->Height()});
  if (left >= right || top >= bottom) return;
  for (std::int32_t y = top; y < bottom; ++y) {
    std::memcpy(surface->Row(y) + left, picture_->Row(y - Top()) + (left - Left()),
                static_cast<std::size_t>(right - left) * sizeof(TColor));
  }
}

}  // namespace zarn
