// Typed arithmetic errors. The plotting code and the application raise these where the FPU would
// trap: an invalid operation (NaN), a division by zero, a floating-point overflow, an integer
// overflow. The event loop catches them like any other exception and shows their message.
#pragma once

#include <stdexcept>

namespace zarn {

class EMathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

class EIntOverflow : public EMathError {
 public:
  EIntOverflow() : EMathError("Integer overflow") {}
};

}  // namespace zarn
