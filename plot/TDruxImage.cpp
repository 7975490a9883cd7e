/*
 * Hands construction and painting straight to TImageIII, keeping no state between them.
 */
#include "plot/TDruxImage.h"

namespace zarn {

TDruxImage::TDruxImage(TComponent* owner) : TImageIII(owner) {}

TDruxImage::~TDruxImage() = default;

void TDruxImage::Paint(TPaintSession& session) { TImageIII::Paint(session); }

}  // namespace zarn
