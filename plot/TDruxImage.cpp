#include "plot/TDruxImage.h"

#include "platform/Form.h"

namespace zarn {

TDruxImage::TDruxImage(TComponent* owner) : TImageIII(owner) {}

TDruxImage::~TDruxImage() = default;

void TDruxImage::Paint() { TImageIII::Paint(); }

namespace {
// Form descriptions name the component by its class.
const bool registered = (RegisterControlClass("TDruxImage", [](TComponent* owner) { return new TDruxImage(owner); }), true);
}  // namespace

}  // namespace zarn
