// The three-dimensional view: frames, projections and their degenerate cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/FloatMath.h"
#include "plot/TDruxImage.h"

namespace zarn {
namespace {

using Rows = double[3][3];

// A tolerance of 0 asks for exact equality, except that -0 still equals 0. The checks are EXPECTs,
// so one call reports each wrong entry of the matrix, with rows and columns counted from 1.
void ExpectRows(const TImageIII& image, const Rows& expected, double tolerance, const char* what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (tolerance == 0)
        EXPECT_EQ(image.Matrix()[i][j], expected[i][j]) << what << " row " << i + 1 << " col " << j + 1;
      else
        EXPECT_NEAR(image.Matrix()[i][j], expected[i][j], tolerance) << what << " row " << i + 1 << " col " << j + 1;
    }
}

TEST(View, FreshComponentHasTheObliqueDefaultView) {
  TDruxImage image(nullptr);
  const Rows identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ExpectRows(image, identity, 0, "default");
  EXPECT_EQ(image.ViewPointCam(), (T3D{std::sqrt(3.0), 1, 6}));
  EXPECT_EQ(image.Direction(), (T3D{0, 0, 1}));
  EXPECT_EQ(image.Up(), (T3D{0, 1, 0}));
  // A point is moved along the line to the view point until it meets the picture plane. With the
  // identity frame, (0, 0, 1) lands at u = 0 - 1 · √3/6, about -0.289, and v = 0 - 1 · 1/6.
  const struct {
    double x, y, z, u, v;
  } cases[] = {
      {1, 0, 0, 1, 0},
      {0, 1, 0, 0, 1},
      {0, 0, 1, -std::sqrt(3.0) / 6, -1.0 / 6},
  };
  for (const auto& c : cases) {
    double u, v;
    image.Project(c.x, c.y, c.z, u, v);
    // Doubles just below 1 are about 1.1e-16 apart, so this tolerance wants the results of 1
    // exactly and leaves only last-bit rounding to the fractions.
    EXPECT_NEAR(u, c.u, 1e-16);
    EXPECT_NEAR(v, c.v, 1e-16);
  }
}

// In each expected frame row 3 is the direction at unit length, row 2 is the part of the up vector
// perpendicular to it, also at unit length, and row 1 is row 2 × row 3. Where up is zero or
// parallel to the direction, row 2 is (0, 1, 0) instead.
TEST(View, FramesForDirectionsAndUpVectors) {
  const struct {
    const char* name;
    T3D direction, up;
    Rows rows;
  } cases[] = {
      {"x axis: rotation about x skipped", {1, 0, 0}, {0, 0, 1}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
      {"y axis", {0, 1, 0}, {0, 0, 1}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
      {"z axis, y up", {0, 0, 1}, {0, 1, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"z axis, up parallel: fallback", {0, 0, 1}, {0, 0, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"minus z, up antiparallel", {0, 0, -1}, {0, 0, 1}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
      {"x axis, zero up: both skipped", {1, 0, 0}, {0, 0, 0}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
      {"minus x, zero up", {-1, 0, 0}, {0, 0, 0}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {"scaled direction and up", {0, 0, 5}, {0, 7, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"reversed up turns the picture", {1, 0, 0}, {0, 0, -1}, {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},
      // The double nearest 1e-10 lies above the real 1e-10 that the guard compares with: step 6 runs.
      {"up off the direction by the double 1e-10", {0, 0, 1}, {1e-10, 0, 1}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
  };
  for (const auto& c : cases) {
    TDruxImage image(nullptr);
    // The up vector is set while the direction is still the default (0, 0, 1), so several cases
    // pass through a parallel or zero up vector on the way; that must not raise.
    image.SetUpVector(c.up.X, c.up.Y, c.up.Z);
    image.SetCenter(0, 0, 0);
    image.SetViewPoint(c.direction.X, c.direction.Y, c.direction.Z);
    image.SetDirection(c.direction.X, c.direction.Y, c.direction.Z);
    ExpectRows(image, c.rows, 0, c.name);
    // The up vector reads back as given: (0, 7, 0) stays (0, 7, 0), although its row in the frame
    // has unit length.
    EXPECT_EQ(image.Up(), c.up) << c.name;
  }
}

TEST(View, ScaledDirectionLeavesTheSameState) {
  TDruxImage a(nullptr), b(nullptr);
  a.SetDirection(0, 0, 5);
  b.SetDirection(0, 0, 1);
  // The direction is kept at unit length, so (0, 0, 5) reads back as (0, 0, 1).
  EXPECT_EQ(a.Direction(), b.Direction());
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 2; ++k) EXPECT_EQ(a.Projection()[j][k], b.Projection()[j][k]);
}

TEST(View, ApplicationsFirstFrame) {
  TDruxImage image(nullptr);
  const double x = -0.5647205848508178, y = 0.5647205848508179, z = 0.6018150231520483;
  image.SetUpVector(0, 0, 1);  // meets the default direction (0, 0, 1): the fallback, no error
  image.SetViewPoint(x, y, z);
  image.SetCenter(0, 0, 0);
  image.SetDirection(x, y, z);
  const Rows rows = {{-0.707107, -0.707107, 0}, {0.425547, -0.425547, 0.798636}, {-0.564721, 0.564721, 0.601815}};
  // The rows above are written to six decimals, so half a unit of the last one is allowed.
  ExpectRows(image, rows, 5e-7, "first frame");
  // The view point is the direction itself, one unit from the centre, so in the frame's own axes
  // it lies at (0, 0, 1).
  EXPECT_NEAR(image.ViewPointCam().X, 0, 1e-16);
  EXPECT_NEAR(image.ViewPointCam().Y, 0, 1e-16);
  EXPECT_NEAR(image.ViewPointCam().Z, 1, 1e-15);
  // With the view point straight ahead there is no sideways shift, and the projection is the first
  // two rows of the matrix, stored transposed: the world axis is the first index, u or v the
  // second.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(image.Projection()[j][i], image.Matrix()[i][j], 1e-16);
  double u, v;
  // The scale is 10000, so v is 10000 · 0.798636, and rounding errors in the matrix grow by the
  // same factor, hence the wider tolerance for u.
  image.Project(0, 0, 10000, u, v);
  EXPECT_NEAR(u, 0, 1e-11);
  EXPECT_NEAR(v, 7986.355, 5e-4);
  image.Project(10000, 0, 0, u, v);
  EXPECT_NEAR(u, -7071.068, 5e-4);
  EXPECT_NEAR(v, 4255.475, 5e-4);
  // The frame is right-handed: row 1 × row 2 = row 3.
  const auto& m = image.Matrix();
  EXPECT_NEAR(m[0][1] * m[1][2] - m[0][2] * m[1][1], m[2][0], 1e-15);
  EXPECT_NEAR(m[0][2] * m[1][0] - m[0][0] * m[1][2], m[2][1], 1e-15);
  EXPECT_NEAR(m[0][0] * m[1][1] - m[0][1] * m[1][0], m[2][2], 1e-15);
}

TEST(View, LookingStraightDownOnThePoleTakesTheFallbackFrame) {
  auto frame = [](int latitude) {
    auto image = std::make_unique<TDruxImage>(nullptr);
    // The cosine of the rounded 90° is about 6e-17 rather than 0, so at the pole x and y are tiny
    // but not zero. That is far below the 1e-10 guard, and up counts as parallel to the direction.
    const double lon = static_cast<double>(135 * kDegToRad), lat = static_cast<double>(latitude * kDegToRad);
    const double c = std::cos(lat);
    const double x = std::cos(lon) * c, y = std::sin(lon) * c, z = std::sin(lat);
    image->SetUpVector(0, 0, 1);
    image->SetViewPoint(x, y, z);
    image->SetCenter(0, 0, 0);
    image->SetDirection(x, y, z);
    return image;
  };
  const Rows identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ExpectRows(*frame(90), identity, 1e-16, "pole");
  // One degree away the frame follows meridian 135: east (-sin 135°, cos 135°) is to the right.
  const auto near = frame(89);
  EXPECT_NEAR(near->Matrix()[0][0], -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(near->Matrix()[0][1], -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(near->Matrix()[0][2], 0, 1e-15);
}

TEST(View, ZeroDirectionRaisesAndChangesNothing) {
  TDruxImage image(nullptr);
  // A view other than the default is set first, so that a reset to the defaults would also show as
  // a change.
  image.SetUpVector(0, 0, 1);
  image.SetDirection(1, 2, 3);
  const T3D direction = image.Direction();
  double before[3][3];
  // A copy is needed because Matrix() gives access to the component's own array, which a later
  // setter may rewrite.
  std::memcpy(before, image.Matrix(), sizeof before);
  double projection[3][2];
  std::memcpy(projection, image.Projection(), sizeof projection);
  EXPECT_THROW(image.SetDirection(0, 0, 0), EInvalidOp);
  EXPECT_EQ(image.Direction(), direction);
  EXPECT_EQ(std::memcmp(before, image.Matrix(), sizeof before), 0);
  EXPECT_EQ(std::memcmp(projection, image.Projection(), sizeof projection), 0);
}

// A setter that raises leaves every field of the view as it was, bit for bit, whichever step of the
// rebuild fails.
TEST(View, FailingSetterChangesNothing) {
  struct Fields {
    double matrix[3][3], projection[3][2];
    T3D center, viewPoint, cam, direction, up;
  };
  auto fields = [](const TImageIII& image) {
    Fields f;
    std::memcpy(f.matrix, image.Matrix(), sizeof f.matrix);
    std::memcpy(f.projection, image.Projection(), sizeof f.projection);
    f.center = image.Center();
    f.viewPoint = image.ViewPoint();
    f.cam = image.ViewPointCam();
    f.direction = image.Direction();
    f.up = image.Up();
    return f;
  };
  // Each setUp must succeed by itself; only its combination with fail leaves the range of a
  // double, about 1.8e308. The up vector's length would be 1.7e308 · √2, about 2.4e308, and the
  // distance between centre and view point 3.4e308.
  const struct {
    const char* name;
    void (*setUp)(TImageIII&);
    void (*fail)(TImageIII&);
  } cases[] = {
      {"up vector whose length overflows", [](TImageIII& i) { i.SetDirection(1, 2, 3); },
       [](TImageIII& i) { i.SetUpVector(1.7e308, 1.7e308, 0); }},
      {"view point too far from the centre", [](TImageIII& i) { i.SetCenter(-1.7e308, 0, 0); },
       [](TImageIII& i) { i.SetViewPoint(1.7e308, 0, 0); }},
      {"centre too far from the view point", [](TImageIII& i) { i.SetViewPoint(1.7e308, 0, 0); },
       [](TImageIII& i) { i.SetCenter(-1.7e308, 0, 0); }},
  };
  for (const auto& c : cases) {
    TDruxImage image(nullptr);
    image.SetUpVector(0, 0, 1);
    c.setUp(image);
    const Fields before = fields(image);
    EXPECT_THROW(c.fail(image), EMathError) << c.name;
    const Fields after = fields(image);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.name;
    // memcmp tells only that something differs; these two name the field when it is the up vector
    // or the direction.
    EXPECT_EQ(after.up, before.up) << c.name;
    EXPECT_EQ(after.direction, before.direction) << c.name;
  }
}

TEST(View, ViewPointInThePictureGivesTheUnboundedRatio) {
  TDruxImage image(nullptr);
  // The view point now coincides with the centre, so its depth in the frame is 0 and the sideways
  // shift per unit of depth cannot be had by division; 1e20 stands in for it.
  image.SetViewPoint(0, 0, 0);
  double u, v;
  // A point in the picture plane has depth 0, and 0 · 1e20 adds nothing, so it keeps its place.
  image.Project(1, 2, 0, u, v);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 2);
  // At depth 1 the whole shift applies: 0 - 1 · 1e20 in both coordinates.
  image.Project(0, 0, 1, u, v);
  EXPECT_EQ(u, -1e20);
  EXPECT_EQ(v, -1e20);
}

TEST(View, CentreAndTheLineToTheViewPointProjectToTheOrigin) {
  TDruxImage image(nullptr);
  image.SetCenter(3, -2, 5);
  image.SetViewPoint(4, 0, 7);
  image.SetDirection(1, 1, 1);
  image.SetUpVector(0, 0, 1);
  // From the centre (3, -2, 5) to the view point (4, 0, 7) is (1, 2, 2), so t = 0 is the centre
  // and t = 1 the view point. The projection is parallel to this line, so points behind the centre
  // or beyond the view point also land on the origin, whatever the direction and up vector.
  for (double t : {0.0, 1.0, -2.5, 10.0}) {
    double u, v;
    image.Project(3 + t, -2 + 2 * t, 5 + 2 * t, u, v);
    EXPECT_NEAR(u, 0, 1e-13) << t;
    EXPECT_NEAR(v, 0, 1e-13) << t;
  }
}

TEST(View, HugeCoordinatesOverflow) {
  TDruxImage image(nullptr);
  double u, v;
  // Both coordinates fit a double, but u = 1.5e308 + 1.5e308 · √3/6 is about 1.93e308, which does
  // not; the result is an exception, not an infinity.
  EXPECT_THROW(image.Project(1.5e308, 0, -1.5e308, u, v), EOverflow);
  image.SetCenter(-1e308, 0, 0);
  // Here the subtraction of the centre already overflows: 1e308 + 1e308 = 2e308.
  EXPECT_THROW(image.Project(1e308, 0, 0, u, v), EOverflow);
}

}  // namespace
}  // namespace zarn
