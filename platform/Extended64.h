// A real number with a 64-bit significand that rounds, operation by operation, exactly as the x87
// extended format does (to nearest, ties to even, with its exponent range and denormals). It stands
// in for `long double` on targets where that is another format: WebAssembly's long double is IEEE
// quad (113-bit significand), whose results would differ from the desktop's in the last bits.
//
// The value is held in an IEEE quad that never has more than 64 significant bits, so comparisons,
// conversions to double (a single rounding of an exact value) and infinities work on it directly.
// Each operation is worked out exactly in 128-bit integers and rounded once to 64 bits: rounding a
// quad result again would round twice, which is not always the same.
#pragma once

#include <iosfwd>

namespace zarn {

// The carrier: IEEE quad, which holds every 64-bit-significand value exactly, with the same
// exponent range as the x87 format. On WebAssembly that is long double; on x86-64 (where the type
// is tested against the x87 unit itself) it is __float128.
#if defined(__wasm__)
using TQuad = long double;
#else
using TQuad = __float128;
#endif

class TExtended64 {
 public:
  constexpr TExtended64() = default;
  // Exact: every int and every double fits a 64-bit significand.
  constexpr TExtended64(int v) : value_(v) {}
  constexpr TExtended64(double v) : value_(v) {}
  // A quad with more than 64 significant bits is rounded to 64, as loading it would be.
  TExtended64(TQuad v);
  // For constants written with at most 64 significant bits (hexadecimal literals): no rounding.
  static constexpr TExtended64 Exact(TQuad v) {
    TExtended64 e;
    e.value_ = v;
    return e;
  }

  // Rounds to double once, to nearest, ties to even.
  explicit operator double() const { return static_cast<double>(value_); }
  // The value itself, exactly.
  TQuad Value() const { return value_; }

  TExtended64 operator-() const { return Exact(-value_); }
  friend TExtended64 operator+(TExtended64 a, TExtended64 b);
  friend TExtended64 operator-(TExtended64 a, TExtended64 b) { return a + -b; }
  friend TExtended64 operator*(TExtended64 a, TExtended64 b);
  friend TExtended64 operator/(TExtended64 a, TExtended64 b);
  friend bool operator==(TExtended64 a, TExtended64 b) { return a.value_ == b.value_; }
  friend bool operator<(TExtended64 a, TExtended64 b) { return a.value_ < b.value_; }
  friend bool operator<=(TExtended64 a, TExtended64 b) { return a.value_ <= b.value_; }
  friend bool operator>(TExtended64 a, TExtended64 b) { return a.value_ > b.value_; }
  friend bool operator>=(TExtended64 a, TExtended64 b) { return a.value_ >= b.value_; }

 private:
  TQuad value_ = 0;
};

bool IsNaN(TExtended64 v);
bool IsFinite(TExtended64 v);
TExtended64 Abs(TExtended64 v);
// Square root, rounded once to 64 bits.
TExtended64 RoundedSqrt(TExtended64 v);

std::ostream& operator<<(std::ostream& out, TExtended64 v);

}  // namespace zarn
