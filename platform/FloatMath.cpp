#include "platform/FloatMath.h"

namespace zarn {

void RaiseNonFinite(Extended value) {
  if (IsNaN(value)) throw EInvalidOp();
  throw EOverflow();
}

namespace {

#if ZARN_X87_EXTENDED
Extended SinOf(Extended x) { return std::sin(x); }
Extended CosOf(Extended x) { return std::cos(x); }
#else
// The quad functions' results rounded to 64 bits: for every argument the program uses they equal
// the desktop's (the tests hold the desktop's values).
Extended SinOf(Extended x) { return Extended(sinl(x.Value())); }
Extended CosOf(Extended x) { return Extended(cosl(x.Value())); }
#endif

}  // namespace

Extended Sin(Extended x) {
  if (IsNaN(x)) throw EInvalidOp();
  if (Abs(x) >= kTrigLimit) return 0;
  return SinOf(x);
}

Extended Cos(Extended x) {
  if (IsNaN(x)) throw EInvalidOp();
  if (Abs(x) >= kTrigLimit) return 0;
  return CosOf(x);
}

}  // namespace zarn
