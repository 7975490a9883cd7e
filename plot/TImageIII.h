// The three-dimensional view: a view frame built from a direction and an up vector, a centre that
// lands on the planar origin, and a view point that fixes the direction of a parallel projection.
// Spatial points are projected onto the picture plane and drawn through the planar transform.
#pragma once

#include "plot/TImageII.h"

namespace zarn {

struct T3D {
  double X = 0, Y = 0, Z = 0;
  friend bool operator==(const T3D&, const T3D&) = default;
};

class TImageIII : public TImageII {
 public:
  explicit TImageIII(TComponent* owner);
  ~TImageIII() override;
  void Paint(TPaintSession& session) override;

  // Each setter recomputes everything that depends on it before it returns. A setter that raises
  // an arithmetic error leaves the view as it was.
  void SetDirection(double x, double y, double z);  // stored normalised
  void SetUpVector(double x, double y, double z);   // stored as given
  void SetCenter(double x, double y, double z);
  void SetViewPoint(double x, double y, double z);

  void WorldToCamera(double x, double y, double z, double& cx, double& cy, double& cz) const;
  // Three subtractions and six multiply-adds in double precision: no division, root, test or
  // allocation per point beyond the one check that the result is finite.
  void Project(double x, double y, double z, double& u, double& v) const;
  void MoveTo3D(double x, double y, double z);
  void LineTo3D(double x, double y, double z);

  // Rows are the picture's right (u), up (v) and the view direction; columns the world axes.
  const double (&Matrix() const)[3][3] { return FMatrix; }
  // One row per world axis: its u and v coefficients.
  const double (&Projection() const)[3][2] { return FProjection; }
  const T3D& Center() const { return FCenter; }
  const T3D& ViewPoint() const { return FViewPoint; }
  const T3D& ViewPointCam() const { return FViewPointCam; }
  const T3D& Direction() const { return FDirection; }
  const T3D& Up() const { return FUp; }

 private:
  void InitView();
  void BuildMatrix();
  void RotateRows(int p, int q, double a, double b);
  [[gnu::noinline]] void ProjectExtended(double x, double y, double z, double& u, double& v) const;
  void UpdateProjection();
  // Runs `change`; if it raises, every field of the view is put back as it was.
  template <class F>
  void Atomically(F&& change);

  double FProjection[3][2] = {};
  double FMatrix[3][3] = {};
  T3D FCenter;
  T3D FViewPoint;
  T3D FViewPointCam;
  T3D FDirection;
  T3D FUp;
};

}  // namespace zarn
