// The coastline generator's own steps, on small inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tools/coastgen/Geo.h"
#include "tools/coastgen/Json.h"
#include "tools/coastgen/Outlines.h"

namespace coastgen {
namespace {

TEST(Json, ParsesNestedValuesAndRejectsBrokenText) {
  const JsonValue v = ParseJson(R"({"a": [1, -2.5e1, {"b": "x\"y"}], "t": true, "n": null})");
  EXPECT_EQ(v["a"][1].number, -25);
  EXPECT_EQ(v["a"][2]["b"].string, "x\"y");
  EXPECT_TRUE(v["t"].boolean);
  EXPECT_EQ(v["n"].type, JsonValue::Type::Null);
  EXPECT_THROW(ParseJson(R"({"a": [1, 2})"), std::runtime_error);
  EXPECT_THROW(ParseJson("[1] x"), std::runtime_error);
  EXPECT_THROW(v["missing"], std::runtime_error);
}

TEST(TopoJson, DecodesQuantizedDeltaArcsAndReversedArcs) {
  // Two arcs forming a triangle; the second is used backwards (~1 = -2).
  const JsonValue topology = ParseJson(R"({
    "type": "Topology",
    "transform": {"scale": [0.5, 0.25], "translate": [-10, 20]},
    "arcs": [[[0, 0], [4, 0]], [[0, 0], [0, 8], [4, -8]]],
    "objects": {"land": {"type": "GeometryCollection", "geometries": [
      {"type": "Polygon", "arcs": [[0, -2]]}]}}})");
  const std::vector<Ring> rings = ReadRings(topology, "land");
  ASSERT_EQ(rings.size(), 1u);
  // Arc 0 runs (lon, lat) (-10, 20) -> (-8, 20); arc 1 runs (-10, 20) -> (-10, 22) -> (-8, 20) and
  // is taken backwards; the shared end point is not repeated, nor the closing one.
  const Ring expected = {{20, -10}, {20, -8}, {22, -10}};
  EXPECT_EQ(rings[0], expected);
}

TEST(Simplify, KeepsTheEndsAndProtectedPointsAndMeetsTheCountExactly) {
  // A square's edges sampled densely, with a small bump at index 5.
  std::vector<LatLon> path = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0.5, 5}, {0, 6},  {0, 7},
                              {0, 8}, {4, 8}, {8, 8}, {8, 4}, {8, 0}, {4, 0},   {0.5, 0}};
  std::vector<bool> protect(path.size(), false);
  protect[5] = true;
  const std::vector<std::size_t> kept = SimplifyToCount(path, 6, protect);
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept.front(), 0u);
  EXPECT_EQ(kept.back(), path.size() - 1);
  EXPECT_NE(std::find(kept.begin(), kept.end(), 5u), kept.end());
  // The square's corners matter more than the points along its edges.
  EXPECT_NE(std::find(kept.begin(), kept.end(), 10u), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), 12u), kept.end());
  EXPECT_THROW(SimplifyToCount(path, 1, protect), std::runtime_error);
  EXPECT_THROW(SimplifyToCount(path, 16, protect), std::runtime_error);
}

TEST(Simplify, NeverLeavesTwoEqualPointsInARow) {
  // Out to a spike and back along the same grid points: removing the spike's tip would put equal
  // points side by side.
  const std::vector<LatLon> path = {{0, 0}, {0, 1}, {0, 2}, {0.5, 2.5}, {0, 2}, {0, 3}, {0, 4}};
  const std::vector<std::size_t> kept = SimplifyToCount(path, 4, std::vector<bool>(path.size(), false));
  for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_FALSE(path[kept[i]] == path[kept[i - 1]]);
}

TEST(Grid, SnapsToHalfDegreesWithLongitudeInTheHalfOpenRange) {
  EXPECT_EQ(SnapToGrid({50.26, -7.24}), (LatLon{50.5, -7}));
  EXPECT_EQ(SnapToGrid({-54.74, 179.8}), (LatLon{-54.5, 180}));
  EXPECT_EQ(SnapToGrid({10, -179.9}), (LatLon{10, 180}));
}

TEST(Grid, PointRuleGivesTheTablesIntegersAwayFromTies) {
  EXPECT_EQ(PointRule({50.5, -7}), (Record{6313, -775, 7716}));
  EXPECT_EQ(PointRule({64, 180}), (Record{-4384, 0, 8988}));
  EXPECT_EQ(PointRule({74, -90}), (Record{0, -2756, 9613}));
  EXPECT_FALSE(NearTie({50.5, -7}));
  // 10000 · sin 30° is exactly 5000: an integer, not a tie.
  EXPECT_FALSE(NearTie({30, 0}));
}

TEST(Outline, BridgeTakesInAnIslandAndComesBackToTheSameCorner) {
  const Ring main = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  const Ring island = {{12, 12}, {12, 14}, {14, 14}};
  const Ring joined = Bridge(main, island, {11, 11});
  const Ring expected = {{0, 0}, {0, 10}, {10, 10}, {12, 12}, {12, 14}, {14, 14}, {12, 12}, {10, 10}, {10, 0}};
  EXPECT_EQ(joined, expected);
}

}  // namespace
}  // namespace coastgen
