#include "platform/FloatMath.h"

#if defined(_WIN32)
#include "platform/QuadTrig.h"
#endif

namespace zarn {

void RaiseNonFinite(Extended value) {
  if (IsNaN(value)) throw EInvalidOp();
  throw EOverflow();
}

namespace {

#if ZARN_X87_EXTENDED && !defined(_WIN32)
Extended SinOf(Extended x) { return std::sin(x); }
Extended CosOf(Extended x) { return std::cos(x); }
#else
// The quad functions' results rounded to 64 bits are the correctly rounded ones. The desktop's
// library is not correctly rounded in the last of its 64 bits: for 32 of the 1498 angles that the
// program uses (the tick's n·π/180 and the circle's steps) its value lies one place away. Those
// values are kept here, so that both builds compute the same; the tests check every angle used.
struct TDesktopValue {
  double argument;
  bool cosine;
  long double value;
};
constexpr TDesktopValue kDesktopValues[] = {
#include "platform/DesktopTrigCorrections.inc"
};

Extended Desktop(Extended x, bool cosine, Extended rounded) {
  for (const TDesktopValue& d : kDesktopValues) {
    if (d.cosine == cosine && x == d.argument) return ExactExtended(d.value);
  }
  return rounded;
}

#if ZARN_X87_EXTENDED
// Windows: mingw-w64's sinl and cosl are the FPU's fsin and fcos, whose results lie one place away
// from the desktop's for 204 of the 749 angles the program uses. Quad values instead, as above.
Extended SinOf(Extended x) { return Desktop(x, false, static_cast<long double>(QuadSin(x))); }
Extended CosOf(Extended x) { return Desktop(x, true, static_cast<long double>(QuadCos(x))); }
#else
Extended SinOf(Extended x) { return Desktop(x, false, Extended(sinl(x.Value()))); }
Extended CosOf(Extended x) { return Desktop(x, true, Extended(cosl(x.Value()))); }
#endif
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
