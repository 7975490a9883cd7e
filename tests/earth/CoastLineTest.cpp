// The structure of the coastline table.
#include "earth/CoastLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace zarn {
namespace {

struct Degrees {
  double lat, lon;
};

// One coordinate of the point on a sphere of radius 10000: axis 0 points to latitude 0, longitude
// 0, axis 1 to 90 east and axis 2 to the north pole. It stays unrounded, because the tie test
// needs the fraction that PointRule rounds away.
long double Product(Degrees p, int axis) {
  const long double k = 3.14159265358979323846264338327950288L / 180;
  const long double phi = p.lat * k, lambda = p.lon * k;
  return axis == 0   ? 10000 * std::cos(phi) * std::cos(lambda)
         : axis == 1 ? 10000 * std::cos(phi) * std::sin(lambda)
                     : 10000 * std::sin(phi);
}

// The record a grid point must have: each coordinate rounded to the nearest integer. Latitude
// 50.5, longitude -7 gives about 6313.4, -775.2 and 7716.2, hence record 0, {6313, -775, 7716}.
TCoastPoint PointRule(Degrees p) {
  auto r = [&](int axis) { return static_cast<std::int32_t>(std::nearbyint(Product(p, axis))); };
  return {r(0), r(1), r(2)};
}

// The half-degree latitude and longitude (in (-180, 180]) that a point record comes from.
Degrees GridPointOf(const TCoastPoint& p) {
  // Doubling, rounding and halving snaps to the half-degree grid, which absorbs the error of the
  // integer coordinates. For Z = 7716 the arcsine is about 50.498 degrees; doubled it rounds to
  // 101, giving 50.5.
  const double lat = std::nearbyint(std::asin(p.Z / 10000.0) * 180 / std::numbers::pi * 2) / 2;
  double lon = std::nearbyint(std::atan2(p.Y, p.X) * 180 / std::numbers::pi * 2) / 2;
  // A slightly negative Y on the date line can round to -180; it becomes 180, so that the meridian
  // has one value.
  if (lon <= -180) lon += 360;
  return {lat, lon};
}

// Looks at X alone; the first test checks that a sentinel has the mark in all three coordinates.
bool IsSentinel(int i) { return CoastLine[i].X == PenUpMark; }

// One closed outline: its points are records first to sentinel - 1, and the closing repeat of the
// start counts as a point. Bounds and start are in degrees.
struct OutlineRow {
  int first, points, sentinel;
  double latMin, latMax, lonMin, lonMax;  // lonMax past 180 for the outline that crosses it
  Degrees start;
};

// In table order, each row starting one record after the previous sentinel: 943 points and 33
// sentinels fill records 0 to 975. Failure messages number the rows from 1, so outline 7 is the
// one starting at record 75.
const OutlineRow kOutlines[] = {
    {0, 13, 13, 50.5, 58, -7.5, 1, {50.5, -7}},
    {14, 7, 21, 51, 54.5, -10, -7, {51, -10}},
    {22, 6, 28, 63, 66, -25, -15, {66, -25}},
    {29, 26, 55, 60.5, 85, -70, -15, {76, -70}},
    {56, 5, 61, 78, 82, -95, -88, {82, -95}},
    {62, 12, 74, 74, 83, -90, -70, {82, -77}},
    {75, 327, 402, -35, 77, -17.5, 190, {35.5, 0}},
    {403, 7, 410, -26, -16, 43, 51, {-23, 43}},
    {411, 48, 459, -39, -11, 110, 153, {-22, 115}},
    {460, 7, 467, -44.5, -41, 144, 149, {-41, 144}},
    {468, 7, 475, -44.5, -41, 144, 149, {-41, 144}},
    {476, 15, 491, -41, -33, 173, 178.5, {-33, 173}},
    {492, 9, 501, -47, -40.5, 167, 174, {-40.5, 172}},
    {502, 219, 721, -54.5, 74, -169, -34.5, {53, -167.5}},
    {722, 7, 729, 47.5, 52, -59, -53, {47.5, -59}},
    {730, 8, 738, 63, 66, -87.5, -80, {64, -87.5}},
    {739, 22, 761, 63, 73, -90, -61, {73, -87.5}},
    {762, 17, 779, 68.5, 74, -124, -101, {74, -124}},
    {780, 11, 791, 19.5, 23.5, -84, -74, {23, -84}},
    {792, 6, 798, 18, 19.5, -74, -70, {18, -74}},
    {799, 9, 808, 31, 34, 129.5, 131.5, {32.5, 129.5}},
    {809, 8, 817, 32.5, 34, 132, 134.5, {33, 132}},
    {818, 22, 840, 32.5, 41.5, 131, 142, {34, 131}},
    {841, 14, 855, 41.5, 45.5, 139.5, 145, {42.5, 139.5}},
    {856, 10, 866, 46, 54, 141.5, 145, {46, 141.5}},
    {867, 5, 872, 23, 25.5, 120.5, 122.5, {23, 121}},
    {873, 5, 878, 19, 20, -160, -155.5, {19.5, -156.5}},
    {879, 11, 890, 13, 19, 119.5, 123.5, {16.5, 119.5}},
    {891, 13, 904, 5, 10, 122.5, 126.5, {7, 122.5}},
    {905, 28, 933, -10.5, -1, 131, 151, {-2, 131}},
    {934, 6, 940, 18, 20, 109, 111.5, {19, 109}},
    {941, 13, 954, -6, 6, 95, 106, {6, 95}},
    {955, 20, 975, -4, 7, 108.5, 120, {1, 108.5}},
};

TEST(CoastLine, SentinelsEndEachOutlineAndNothingElse) {
  std::set<int> sentinels;
  int points = 0;
  for (const OutlineRow& o : kOutlines) {
    sentinels.insert(o.sentinel);
    points += o.points;
    EXPECT_EQ(o.first + o.points, o.sentinel);
  }
  EXPECT_EQ(points, 943);
  EXPECT_EQ(sentinels.size(), 33u);
  for (int i = 0; i < kCoastLineRecords; ++i) {
    // Compares both ways: a missing sentinel fails, and so does a stray one inside an outline.
    EXPECT_EQ(IsSentinel(i), sentinels.count(i) == 1) << i;
    if (IsSentinel(i)) {
      EXPECT_EQ(CoastLine[i], (TCoastPoint{PenUpMark, PenUpMark, PenUpMark})) << i;
    }
  }
}

TEST(CoastLine, EveryPointFollowsThePointRuleWithoutTies) {
  for (int i = 0; i < kCoastLineRecords; ++i) {
    if (IsSentinel(i)) continue;
    const Degrees g = GridPointOf(CoastLine[i]);
    // The round trip from record to degrees and back must be exact, so a coordinate that is off by
    // one fails even though it still snaps to the same grid point.
    EXPECT_EQ(PointRule(g), CoastLine[i]) << i;
    for (int axis = 0; axis < 3; ++axis) {
      const long double v = Product(g, axis);
      // The fraction's distance from one half. With this margin neither the rounding mode for ties
      // nor a tiny error in the sine or cosine can change a record.
      EXPECT_GT(std::fabs(v - std::floor(v) - 0.5L), 1e-6L) << "record " << i << " lies on a tie";
    }
    // 10000 * sin 85° is 9961.95, so 9962 is the Z of the northernmost latitude in the table.
    EXPECT_LE(std::max({std::abs(CoastLine[i].X), std::abs(CoastLine[i].Y), std::abs(CoastLine[i].Z)}), 9962) << i;
  }
}

TEST(CoastLine, OutlinesHaveTheirFirstPointsBoundsAndClose) {
  for (std::size_t k = 0; k < std::size(kOutlines); ++k) {
    const OutlineRow& o = kOutlines[k];
    EXPECT_EQ(CoastLine[o.first], PointRule(o.start)) << "outline " << k + 1;
    // The closing point is stored, not implied: the last record before the sentinel repeats the
    // first.
    EXPECT_EQ(CoastLine[o.sentinel - 1], CoastLine[o.first]) << "outline " << k + 1 << " does not close";
    double latMin = 1e9, latMax = -1e9, lonMin = 1e9, lonMax = -1e9;
    for (int i = o.first; i < o.sentinel; ++i) {
      Degrees g = GridPointOf(CoastLine[i]);
      // Keeps the bounds of an outline across the date line in one piece: -170 counts as 190. The
      // limit of -90 leaves its western points, such as -17.5, as they are.
      if (o.lonMax > 180 && g.lon < -90) g.lon += 360;
      latMin = std::min(latMin, g.lat);
      latMax = std::max(latMax, g.lat);
      lonMin = std::min(lonMin, g.lon);
      lonMax = std::max(lonMax, g.lon);
    }
    // Exact comparison works because half degrees have exact binary values.
    EXPECT_EQ(latMin, o.latMin) << "outline " << k + 1;
    EXPECT_EQ(latMax, o.latMax) << "outline " << k + 1;
    EXPECT_EQ(lonMin, o.lonMin) << "outline " << k + 1;
    EXPECT_EQ(lonMax, o.lonMax) << "outline " << k + 1;
  }
}

TEST(CoastLine, RepeatedPointsAreExactlyTheIntendedOnes) {
  // Zero-length segments: the doubled closing points of outlines 2, 3 and 4 and the doubled corner
  // of outline 18.
  std::vector<int> zeroLength;
  // Skipping pairs with a sentinel keeps the comparison inside one outline. The index noted is
  // that of the second point of the pair, so 20 means records 19 and 20.
  for (int i = 1; i < kCoastLineRecords; ++i)
    if (!IsSentinel(i) && !IsSentinel(i - 1) && CoastLine[i] == CoastLine[i - 1]) zeroLength.push_back(i);
  EXPECT_EQ(zeroLength, (std::vector<int>{20, 27, 54, 766}));
  for (int i : {19, 26, 53}) EXPECT_EQ(CoastLine[i], CoastLine[i + 1]);
  // Tasmania is stored twice.
  for (int i = 460; i <= 466; ++i) EXPECT_EQ(CoastLine[i], CoastLine[i + 8]) << i;
}

TEST(CoastLine, MeridianPointsAndLatitudeRange) {
  std::vector<int> onNinety, onDateLine;
  double latMin = 90, latMax = -90;
  for (int i = 0; i < kCoastLineRecords; ++i) {
    if (IsSentinel(i)) continue;
    // At 90 degrees east or west the cosine of the longitude vanishes and X rounds to 0; the check
    // below allows only the western side.
    if (CoastLine[i].X == 0) onNinety.push_back(i);
    // Y is also 0 on the prime meridian, as in record 4, {6018, 0, 7986}; the negative X picks out
    // the date line.
    if (CoastLine[i].Y == 0 && CoastLine[i].X < 0) onDateLine.push_back(i);
    const Degrees g = GridPointOf(CoastLine[i]);
    latMin = std::min(latMin, g.lat);
    latMax = std::max(latMax, g.lat);
    if (CoastLine[i].X == 0) {
      EXPECT_EQ(g.lon, -90) << i;
    }
  }
  EXPECT_EQ(onNinety, (std::vector<int>{67, 637, 679, 684, 685, 740, 759}));
  EXPECT_EQ(onDateLine, (std::vector<int>{265, 270}));
  EXPECT_EQ(latMin, -54.5);  // no Antarctica
  EXPECT_EQ(latMax, 85);
}

TEST(CoastLine, RecordsGivenInFull) {
  const struct {
    int record;
    TCoastPoint value;
  } cases[] = {
      {0, {6313, -775, 7716}},   {1, {6355, -277, 7716}},    {2, {6292, 110, 7771}},     {3, {6017, 105, 7986}},
      {4, {6018, 0, 7986}},      {5, {5730, -250, 8192}},    {6, {5578, -390, 8290}},    {7, {5436, -332, 8387}},
      {8, {5279, -462, 8480}},   {9, {5260, -646, 8480}},    {10, {5544, -730, 8290}},   {11, {5926, -518, 8039}},
      {12, {6313, -775, 7716}},  {264, {-4692, 164, 8829}},  {265, {-4384, 0, 8988}},    {266, {-4295, 300, 9026}},
      {267, {-4226, -74, 9063}}, {268, {-4346, -572, 8988}}, {269, {-3848, -678, 9205}}, {270, {-3584, 0, 9336}},
      {271, {-3368, 594, 9397}}, {972, {-3663, 9299, 349}},  {973, {-3253, 9446, 436}},  {974, {-3173, 9482, 175}},
      {67, {0, -2756, 9613}},
  };
  // Literal values, compared without PointRule or GridPointOf, so a mistake shared by the two
  // helpers cannot hide here. Records 264 to 271 cover the stretch around the date line, where Y
  // changes sign.
  for (const auto& c : cases) EXPECT_EQ(CoastLine[c.record], c.value) << c.record;
}

}  // namespace
}  // namespace zarn
