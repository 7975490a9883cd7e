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

void TImage::TakeChanges(TTileRegion& formRegion) {
  if (!canvas_) return;
  canvas_->TakeChanges(changed_);
  // In form coordinates, and only what the control shows of the picture: the rectangles lie within
  // the picture, so only their right and bottom can reach beyond the control.
  const TRect shown = OpaqueRect();
  for (const TRect& r : changed_) {
    formRegion.Add({r.Left + shown.Left, r.Top + shown.Top, std::min(r.Right + shown.Left, shown.Right),
                    std::min(r.Bottom + shown.Top, shown.Bottom)});
  }
}

void TImage::Paint(TPaintSession& session) {
  if (picture_) session.Copy(OpaqueRect(), *picture_, Left(), Top());
}

}  // namespace zarn
