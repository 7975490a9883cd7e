/*
 * Turns a direction, an up vector, a centre and a view point into a 3 by 2 table that projects
 * spatial points in parallel. A new direction or up vector rebuilds the view frame and then the
 * table; a new centre or view point needs only the table. Drawing reads just the table and the
 * centre, then hands the planar point to the base class.
 */
#include "plot/TImageIII.h"

#include <cmath>
#include <cstring>

#include "platform/FloatMath.h"

namespace zarn {
namespace {

constexpr double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The real number 1e-10 to a 64-bit significand, written exactly: it lies below the double nearest
// 1e-10, so a length that is exactly that double passes the guards.
constexpr Extended kDegenerate = ExactExtended(0xd.be6fecebdedd5bfp-37L);
// Used for cx / cz and cy / cz when the view point has almost no depth along the direction.
constexpr double kUnboundedRatio = 1e20;

Extended Dot(const double (&row)[3], double x, double y, double z) {
  return static_cast<Extended>(row[0]) * x + static_cast<Extended>(row[1]) * y + static_cast<Extended>(row[2]) * z;
}

}  // namespace

TImageIII::TImageIII(TComponent* owner) : TImageII(owner) { InitView(); }

TImageIII::~TImageIII() = default;

void TImageIII::Paint(TPaintSession& session) { TImageII::Paint(session); }

template <class F>
void TImageIII::Atomically(F&& change) {
  // Copied first because BuildMatrix resets FMatrix at its start, so an error later on would leave
  // a half-turned frame.
  double projection[3][2], matrix[3][3];
  std::memcpy(projection, FProjection, sizeof projection);
  std::memcpy(matrix, FMatrix, sizeof matrix);
  const T3D center = FCenter, viewPoint = FViewPoint, cam = FViewPointCam, direction = FDirection, up = FUp;
  try {
    change();
  } catch (...) {
    std::memcpy(FProjection, projection, sizeof projection);
    std::memcpy(FMatrix, matrix, sizeof matrix);
    FCenter = center;
    FViewPoint = viewPoint;
    FViewPointCam = cam;
    FDirection = direction;
    FUp = up;
    throw;
  }
}

void TImageIII::InitView() {
  // The early calls run with a zero up vector and view point, which the guards on l3 and cz let
  // through. The end result is the identity frame with ratios √3/6 and 1/6, so one unit of z
  // shifts a point by about (-0.289, -0.167).
  SetDirection(0, 0, 1);
  SetUpVector(0, 1, 0);
  SetCenter(0, 0, 0);
  SetViewPoint(std::sqrt(3.0), 1, 6);
}

void TImageIII::SetDirection(double x, double y, double z) {
  Atomically([&] {
    // BuildMatrix takes the x part as a sine and the length of the y and z parts as its cosine,
    // which needs unit length: (0, 3, 4) becomes (0, 0.6, 0.8).
    const double len =
        ToDouble(Sqrt(static_cast<Extended>(x) * x + static_cast<Extended>(y) * y + static_cast<Extended>(z) * z));
    const T3D direction{ToDouble(Divide(x, len)), ToDouble(Divide(y, len)), ToDouble(Divide(z, len))};
    FDirection = direction;
    BuildMatrix();
  });
}

void TImageIII::SetUpVector(double x, double y, double z) {
  Atomically([&] {
    FUp = {x, y, z};
    BuildMatrix();
  });
}

void TImageIII::SetCenter(double x, double y, double z) {
  Atomically([&] {
    FCenter = {x, y, z};
    UpdateProjection();
  });
}

void TImageIII::SetViewPoint(double x, double y, double z) {
  Atomically([&] {
    FViewPoint = {x, y, z};
    UpdateProjection();
  });
}

// With a² + b² = 1 the rows stay perpendicular and of unit length, up to rounding. Both old values
// are read before either is overwritten.
void TImageIII::RotateRows(int p, int q, double a, double b) {
  for (int j = 0; j < 3; ++j) {
    const double rp = FMatrix[p][j], rq = FMatrix[q][j];
    FMatrix[p][j] = ToDouble(static_cast<Extended>(a) * rp - static_cast<Extended>(b) * rq);
    FMatrix[q][j] = ToDouble(static_cast<Extended>(b) * rp + static_cast<Extended>(a) * rq);
  }
}

void TImageIII::BuildMatrix() {
  const double dx = FDirection.X, dy = FDirection.Y, dz = FDirection.Z;
  std::memcpy(FMatrix, kIdentity, sizeof FMatrix);
  // Turn about the world x axis so that row 3 lies in the plane of x and the direction ...
  const double l1 = ToDouble(Sqrt(static_cast<Extended>(dy) * dy + static_cast<Extended>(dz) * dz));
  // A direction along x gives l1 near 0 and needs no turn here. For (0, 0.6, 0.8), l1 is 1 and row
  // 3 becomes the direction at once.
  if (l1 > kDegenerate) RotateRows(1, 2, ToDouble(Divide(dz, l1)), ToDouble(Divide(dy, l1)));
  // ... then about row 2 so that row 3 is the direction itself.
  RotateRows(2, 0, l1, -dx);
  // Finally about row 3, so that row 2 follows the part of the up vector across the direction.
  const double u1 = ToDouble(Dot(FMatrix[0], FUp.X, FUp.Y, FUp.Z));
  const double u2 = ToDouble(Dot(FMatrix[1], FUp.X, FUp.Y, FUp.Z));
  const double l3 = ToDouble(Sqrt(static_cast<Extended>(u1) * u1 + static_cast<Extended>(u2) * u2));
  // Afterwards the up vector has no part along row 1 and the positive part l3 along row 2. If it
  // is zero or parallel to the direction, the first two turns stand.
  if (l3 > kDegenerate) RotateRows(0, 1, ToDouble(Divide(u2, l3)), ToDouble(Divide(u1, l3)));
  UpdateProjection();
}

void TImageIII::UpdateProjection() {
  double cx, cy, cz;
  WorldToCamera(FViewPoint.X, FViewPoint.Y, FViewPoint.Z, cx, cy, cz);
  FViewPointCam = {cx, cy, cz};
  double rx = kUnboundedRatio, ry = kUnboundedRatio;
  if (!(std::fabs(cz) < kDegenerate)) {
    rx = ToDouble(Divide(cx, cz));
    ry = ToDouble(Divide(cy, cz));
  }
  for (int j = 0; j < 3; ++j) {
    // Taking off the ratio times row 3 sends the line through the centre and the view point to (0,
    // 0): cx - (cx / cz) * cz = 0.
    FProjection[j][0] = ToDouble(FMatrix[0][j] - static_cast<Extended>(rx) * FMatrix[2][j]);
    FProjection[j][1] = ToDouble(FMatrix[1][j] - static_cast<Extended>(ry) * FMatrix[2][j]);
  }
}

void TImageIII::WorldToCamera(double x, double y, double z, double& cx, double& cy, double& cz) const {
  const double dx = ToDouble(static_cast<Extended>(x) - FCenter.X);
  const double dy = ToDouble(static_cast<Extended>(y) - FCenter.Y);
  const double dz = ToDouble(static_cast<Extended>(z) - FCenter.Z);
  cx = ToDouble(Dot(FMatrix[0], dx, dy, dz));
  cy = ToDouble(Dot(FMatrix[1], dx, dy, dz));
  cz = ToDouble(Dot(FMatrix[2], dx, dy, dz));
}

void TImageIII::Project(double x, double y, double z, double& u, double& v) const {
  // Double arithmetic per point; only a result that is not finite is worked out again step by step
  // in extended precision, to raise the error that the first failing step would.
  const double dx = x - FCenter.X, dy = y - FCenter.Y, dz = z - FCenter.Z;
  u = FProjection[0][0] * dx + FProjection[1][0] * dy + FProjection[2][0] * dz;
  v = FProjection[0][1] * dx + FProjection[1][1] * dy + FProjection[2][1] * dz;
  if (!std::isfinite(u) || !std::isfinite(v)) [[unlikely]]
    ProjectExtended(x, y, z, u, v);
}

void TImageIII::ProjectExtended(double x, double y, double z, double& u, double& v) const {
  const double dx = ToDouble(static_cast<Extended>(x) - FCenter.X);
  const double dy = ToDouble(static_cast<Extended>(y) - FCenter.Y);
  const double dz = ToDouble(static_cast<Extended>(z) - FCenter.Z);
  // Products that overflow a double but cancel in extended precision can still give a finite
  // result here.
  u = ToDouble(static_cast<Extended>(FProjection[0][0]) * dx + static_cast<Extended>(FProjection[1][0]) * dy +
               static_cast<Extended>(FProjection[2][0]) * dz);
  v = ToDouble(static_cast<Extended>(FProjection[0][1]) * dx + static_cast<Extended>(FProjection[1][1]) * dy +
               static_cast<Extended>(FProjection[2][1]) * dz);
}

void TImageIII::MoveTo3D(double x, double y, double z) {
  double u, v;
  Project(x, y, z, u, v);
  MoveToTransformed(u, v);
}

// Continues from the last point moved or drawn to; depth is not tested, so points behind the
// centre are drawn too.
void TImageIII::LineTo3D(double x, double y, double z) {
  double u, v;
  Project(x, y, z, u, v);
  LineToTransformed(u, v);
}

}  // namespace zarn
