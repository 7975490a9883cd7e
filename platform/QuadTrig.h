// Sine and cosine of a 64-bit-significand argument worked out in quad precision (GCC's __float128,
// whose arithmetic is libgcc's), for a runtime whose own sinl and cosl are not accurate enough to
// round to the desktop's values (mingw-w64's are the FPU's fsin and fcos). Rounded to 64 bits the
// results are the correctly rounded ones, but for arguments within 2^-100 or so of a rounding tie.
#pragma once

namespace zarn {

// For |x| < 2^63.
__float128 QuadSin(long double x);
__float128 QuadCos(long double x);

}  // namespace zarn
