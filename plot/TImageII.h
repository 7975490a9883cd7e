// The planar transform: points are scaled on each axis, rotated about the world origin and shifted
// before they are plotted. Circles are drawn as 120-sided polygons through the same transform.
#pragma once

#include "plot/TImageI.h"

namespace zarn {

class TImageII : public TImageI {
 public:
  explicit TImageII(TComponent* owner);
  ~TImageII() override;
  void Paint(TPaintSession& session) override;

  void InitTransform();
  // Scale, then rotation, then offset; x and y are taken by value, so the results may be written
  // into the variables passed.
  void Transform(double x, double y, double& tx, double& ty) const;
  void SetOffset(double x, double y);
  // Degrees counter-clockwise; stores the angle with its cosine and sine, none of them snapped.
  void SetRotation(double degrees);
  void SetScale(double x, double y);

  void PlotTransformed(double x, double y);
  void MoveToTransformed(double x, double y);
  void LineToTransformed(double x, double y);
  // A closed polygon of 120 segments, counter-clockwise from angle 0, every 3 degrees.
  void Circle(double centerX, double centerY, double radius);

  double OffsetX() const { return FOffsetX; }
  double OffsetY() const { return FOffsetY; }
  double Rotation() const { return FRotation; }
  double RotCos() const { return FRotCos; }
  double RotSin() const { return FRotSin; }
  double ScaleX() const { return FScaleX; }
  double ScaleY() const { return FScaleY; }

 private:
  void UpdateUnturnedUnshifted();

  double FOffsetX = 0;
  double FOffsetY = 0;
  double FRotation = 0;
  double FRotCos = 0;
  double FRotSin = 0;
  double FScaleX = 0;
  double FScaleY = 0;
  // No turn and no shift: the rotation's cosine is 1 and its sine and the offset are 0. Kept by
  // the setters, as the path of every point asks for it.
  bool FUnturnedUnshifted = false;
};

}  // namespace zarn
