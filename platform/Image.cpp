#include "platform/Image.h"

#include <algorithm>

#include "platform/Form.h"
#include "platform/PaintSession.h"

namespace zarn {

TImage::TImage(TComponent* owner) : TControl(owner) {}

TImage::~TImage() = default;

void TImage::CreatePicture() {
  picture_ = std::make_unique<TBitmap>(Width(), Height());
  WindowCreated();
  canvas_ = std::make_unique<TCanvas>(*picture_);
  canvas_->Attach(*this);
  // The new picture replaces the form's colour in the control's area.
  if (Parent()) Parent()->InvalidateRect(OpaqueRect());
}

void TImage::WindowCreated() {
  if (!picture_ || picture_->Memory() || !Parent()) return;
  if (auto memory = Parent()->CreatePictureMemory(picture_->Width(), picture_->Height())) {
    picture_->UseMemory(std::move(memory));
  }
}

TRect TImage::OpaqueRect() const {
  if (!picture_) return {};
  return {Left(), Top(), Left() + std::min(Width(), picture_->Width()), Top() + std::min(Height(), picture_->Height())};
}

void TImage::CanvasChanged(std::span<const TRect> areas) {
  TForm* const form = Parent();
  if (!form) return;
  // In form coordinates, and only what the control shows of the picture. The areas lie within the
  // picture, so only their right and bottom can reach beyond the control. (Scalars: this runs for
  // every line drawn.)
  const std::int32_t left = Left(), top = Top();
  const std::int32_t right = left + std::min(Width(), picture_->Width());
  const std::int32_t bottom = top + std::min(Height(), picture_->Height());
  for (const TRect& a : areas) {
    form->InvalidateRect(
        {a.Left + left, a.Top + top, std::min(a.Right + left, right), std::min(a.Bottom + top, bottom)});
  }
}

void TImage::Paint(TPaintSession& session) {
  if (picture_) session.Copy(OpaqueRect(), *picture_, Left(), Top());
}

}  // namespace zarn
