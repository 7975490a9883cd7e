// World units on the drawing surface: a world point (x, y), y up, lies Dots pixels per unit from
// the origin pixel.
#pragma once

#include <cstdint>

#include "plot/TImageO.h"

namespace zarn {

class TImageI : public TImageO {
 public:
  explicit TImageI(TComponent* owner);
  ~TImageI() override;
  void Paint(TPaintSession& session) override;

  void InitDots();
  std::uint16_t Dots() const { return FDots; }
  void SetDots(std::uint16_t dots) { FDots = dots; }

  // Rounds to the nearest pixel, ties to even; beyond ±2147483647 the pixel is clamped to it.
  // A NaN coordinate raises EInvalidOp, one too large for a double EOverflow.
  void WorldToPixel(double x, double y, std::int32_t& px, std::int32_t& py) const;
  // Sets exactly one pixel in the pen colour, whatever the pen's width and style.
  void Plot(double x, double y);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);

 protected:
  // The pixel of a point given to within one unit in the last place of each coordinate, where that
  // cannot change it: then it is WorldToPixel's pixel for the exact point. False near a tie, far
  // from the origin and for values that are not finite.
  bool PixelOfNearPoint(double x, double y, std::int32_t& px, std::int32_t& py) const;

 private:
  std::uint16_t FDots = 0;
};

}  // namespace zarn
