#include "platform/Image.h"

#include <algorithm>

#include "platform/Form.h"
#include "platform/PaintSession.h"

namespace zarn {

TImage::TImage(TComponent* owner) : TControl(owner) {}

TImage::~TImage() = default;

void TImage::CreatePicture() {
  picture_ = std::make_unique<TBitmap>(Width(), Height());
  canvas_ = std::make_unique<TCanvas>(*picture_);
  canvas_->Attach(*this);
  // The new picture replaces the form's colour in the control's area.
  if (Parent()) Parent()->InvalidateRect(OpaqueRect());
}

TRect TImage::OpaqueRect() const {
  if (!picture_) return {};
  return {Left(), Top(), Left() + std::min(Width(), picture_->Width()), Top() + std::min(Height(), picture_->Height())};
}

void TImage::CanvasChanged(std::span<const TRect> areas) {
  if (!Parent()) return;
  // In form coordinates, and only what the control shows of the picture.
  const TRect shown = OpaqueRect();
  for (const TRect& a : areas) {
    Parent()->InvalidateRect({std::max(a.Left + Left(), shown.Left), std::max(a.Top + Top(), shown.Top),
                              std::min(a.Right + Left(), shown.Right), std::min(a.Bottom + Top(), shown.Bottom)});
  }
}

void TImage::Paint(TPaintSession& session) {
  if (!picture_) return;
  const TRect shown = OpaqueRect();
  for (const TRect& r : session.Rects()) {
    session.Copy({std::max(r.Left, shown.Left), std::max(r.Top, shown.Top), std::min(r.Right, shown.Right),
                  std::min(r.Bottom, shown.Bottom)},
                 *picture_, Left(), Top());
  }
}

}  // namespace zarn
