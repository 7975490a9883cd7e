// Geometry for the coastline generator: land rings from TopoJSON, distances in degrees, the
// half-degree grid, the integer point rule and Visvalingam-Whyatt simplification to an exact count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/coastgen/Json.h"

namespace coastgen {

struct LatLon {
  double lat = 0, lon = 0;
  friend bool operator==(const LatLon&, const LatLon&) = default;
};

// A ring without its closing point.
using Ring = std::vector<LatLon>;

// Every ring (outer rings and holes) of the polygons of a TopoJSON object.
std::vector<Ring> ReadRings(const JsonValue& topology, const std::string& object);

// Positive for a ring that runs counter-clockwise with longitude to the right and latitude up.
double SignedArea(const Ring& ring);
bool Contains(const Ring& ring, LatLon p);
// Angular distance in degrees from p to the segment ab, on a local equirectangular plane.
double SegmentDistance(LatLon p, LatLon a, LatLon b);
// The distance from p to the closed ring.
double RingDistance(LatLon p, const Ring& ring);

// The nearest point of the half-degree grid; longitude in (-180, 180].
LatLon SnapToGrid(LatLon p);

struct Record {
  std::int32_t X = 0, Y = 0, Z = 0;
  friend bool operator==(const Record&, const Record&) = default;
};
// 10000 · (cos φ cos λ, cos φ sin λ, sin φ), each rounded to the nearest integer.
Record PointRule(LatLon p);
// True when one of the three products lies within 1e-6 of a half-integer, where rounding would
// depend on the last bits of the trigonometry.
bool NearTie(LatLon p);

// Indices of exactly `count` points of an open path kept by Visvalingam-Whyatt: the two ends and
// every protected point always stay; no two consecutive kept points are equal. Throws when count
// cannot be met.
std::vector<std::size_t> SimplifyToCount(const std::vector<LatLon>& path, std::size_t count,
                                         const std::vector<bool>& protect);

}  // namespace coastgen
