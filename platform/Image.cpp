#include "platform/Image.h"

#include "platform/Backend.h"
#include "platform/Form.h"

#include <algorithm>
#include <cstring>

namespace zarn {

TImage::TImage(TComponent* owner) : TControl(owner) {}

TImage::~TImage() = default;

void TImage::CreatePicture() {
  picture_ = std::make_unique<TBitmap>(Width(), Height());
  canvas_ = std::make_unique<TCanvas>(*picture_);
  // Drawing changes only the picture: the form repaints just what changed.
  canvas_->OnChange = [this] {
    if (Parent()) Parent()->InvalidateContent();
  };
  Invalidate();  // the new picture replaces the form's colour in the control's whole area
}

TRect TImage::OpaqueRect() const {
  if (!picture_) return {};
  return {Left(), Top(), Left() + std::min(Width(), picture_->Width()), Top() + std::min(Height(), picture_->Height())};
}

TRect TImage::TakeChangedArea() {
  if (!canvas_) return {};
  const TRect r = canvas_->TakeChanged();
  return {r.Left + Left(), r.Top + Top(), r.Right + Left(), r.Bottom + Top()};
}

void TImage::Paint() {
  const TPaintTarget* target = PaintTarget();
  if (!picture_ || !target) return;
  const TRect r = OpaqueRect();
  const std::int32_t left = std::max({r.Left, target->area.Left, 0}), top = std::max({r.Top, target->area.Top, 0});
  const std::int32_t right = std::min({r.Right, target->area.Right, target->width});
  const std::int32_t bottom = std::min({r.Bottom, target->area.Bottom, target->height});
  if (left >= right || top >= bottom) return;
  const std::size_t count = static_cast<std::size_t>(right - left);
  const bool swap = target->swapRedBlue;
  for (std::int32_t y = top; y < bottom; ++y) {
    const TColor* __restrict src = picture_->Row(y - Top()) + (left - Left());
    std::uint32_t* __restrict dst = target->Row(y) + left;
    if (swap) {
      // 0x00BBGGRR to 0x00RRGGBB; written out so that the loop vectorises.
      for (std::size_t x = 0; x < count; ++x) {
        const std::uint32_t c = src[x];
        dst[x] = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
      }
    } else {
      std::memcpy(dst, src, count * sizeof(TColor));
    }
  }
}

}  // namespace zarn
