#include "platform/FloatMath.h"

namespace zarn {

void RaiseNonFinite(Extended value) {
  if (std::isnan(value)) throw EInvalidOp();
  throw EOverflow();
}

Extended Sin(Extended x) {
  if (std::isnan(x)) throw EInvalidOp();
  if (std::fabs(x) >= kTrigLimit) return 0;
  return std::sin(x);
}

Extended Cos(Extended x) {
  if (std::isnan(x)) throw EInvalidOp();
  if (std::fabs(x) >= kTrigLimit) return 0;
  return std::cos(x);
}

}  // namespace zarn
