/*
 * Turns TopoJSON arcs into rings of degrees and supplies the measuring, snapping and thinning that
 * fit such rings to a half-degree grid. ReadRings decodes the arcs first and then stitches them by
 * index. SignedArea and Contains use longitudes as they stand, while SegmentDistance, and
 * RingDistance through it, wraps differences across 180. The functions share no state.
 */
#include "tools/coastgen/Geo.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <stdexcept>

namespace coastgen {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

// The result lies in (-180, 180]: 190 becomes -170, and -180 becomes 180.
double WrapLon(double lon) {
  while (lon > 180) lon -= 360;
  while (lon <= -180) lon += 360;
  return lon;
}

std::vector<LatLon> DecodeArc(const JsonValue& arc, const JsonValue& transform) {
  const double sx = transform["scale"][0].number, sy = transform["scale"][1].number;
  const double tx = transform["translate"][0].number, ty = transform["translate"][1].number;
  std::vector<LatLon> out;
  double x = 0, y = 0;
  for (const JsonValue& p : arc.array) {
    // Each arc point is a step from the one before, so the sums are kept in file units and scaled
    // only on output. Steps (5, 5) and (2, -1) give positions (5, 5) and (7, 4). Longitude comes
    // first in the file, latitude first in LatLon.
    x += p[0].number;
    y += p[1].number;
    out.push_back({y * sy + ty, x * sx + tx});
  }
  return out;
}

}  // namespace

std::vector<Ring> ReadRings(const JsonValue& topology, const std::string& object) {
  const JsonValue& transform = topology["transform"];
  std::vector<std::vector<LatLon>> arcs;
  for (const JsonValue& arc : topology["arcs"].array) arcs.push_back(DecodeArc(arc, transform));
  std::vector<Ring> rings;
  auto addRing = [&](const JsonValue& indices) {
    Ring ring;
    for (const JsonValue& i : indices.array) {
      const int index = static_cast<int>(i.number);
      // A negative index means the arc runs backwards, with the bits inverted: -1 is arc 0 and -3
      // is arc 2. The copy is reversed, so other rings can still use the arc forwards.
      std::vector<LatLon> arc = arcs.at(index >= 0 ? index : ~index);
      if (index < 0) std::reverse(arc.begin(), arc.end());
      // Neighbouring arcs share their junction, so each arc after the first drops its first point.
      ring.insert(ring.end(), arc.begin() + (ring.empty() ? 0 : 1), arc.end());
    }
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  };
  for (const JsonValue& g : topology["objects"][object]["geometries"].array) {
    if (g["type"].string == "Polygon") {
      for (const JsonValue& r : g["arcs"].array) addRing(r);
    } else if (g["type"].string == "MultiPolygon") {
      for (const JsonValue& polygon : g["arcs"].array)
        for (const JsonValue& r : polygon.array) addRing(r);
    }
  }
  return rings;
}

// Shoelace sum in square degrees. The unit square (0,0), (1,0), (1,1), (0,1) in longitude and
// latitude has terms 0, 1, 1, 0, hence area 1.
double SignedArea(const Ring& ring) {
  double sum = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const LatLon& a = ring[i];
    const LatLon& b = ring[(i + 1) % n];
    sum += a.lon * b.lat - b.lon * a.lat;
  }
  return sum / 2;
}

bool Contains(const Ring& ring, LatLon p) {
  bool inside = false;
  for (std::size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
    const LatLon& a = ring[i];
    const LatLon& b = ring[j];
    // Counts the edges crossed by a ray towards greater longitude. Comparing both ends with the
    // same strict test counts a shared vertex consistently and skips level edges, which would
    // divide by zero.
    if ((a.lat > p.lat) != (b.lat > p.lat) && p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon) {
      inside = !inside;
    }
  }
  return inside;
}

double SegmentDistance(LatLon p, LatLon a, LatLon b) {
  // The plane has p at its origin, with longitudes shrunk by the cosine of its latitude.
  const double k = std::cos(p.lat * kDeg);
  const double ax = WrapLon(a.lon - p.lon) * k, ay = a.lat - p.lat;
  const double bx = WrapLon(b.lon - p.lon) * k, by = b.lat - p.lat;
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length takes t = 0 and yields the distance to a, so a point may be passed as
  // both ends.
  double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ax + t * dx, ay + t * dy);
}

double RingDistance(LatLon p, const Ring& ring) {
  double best = 1e9;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i)
    best = std::min(best, SegmentDistance(p, ring[i], ring[(i + 1) % n]));
  return best;
}

// Halves round to even: 10.25 doubles to 20.5 and gives 10. Wrapping follows rounding because
// -179.9 rounds to -180, which must become 180.
LatLon SnapToGrid(LatLon p) { return {std::nearbyint(p.lat * 2) / 2, WrapLon(std::nearbyint(p.lon * 2) / 2)}; }

namespace {

// PointRule and NearTie both use this value, so the tie test judges exactly what gets rounded.
long double Product(LatLon p, int axis) {
  const long double phi = p.lat * 3.14159265358979323846264338327950288L / 180;
  const long double lambda = p.lon * 3.14159265358979323846264338327950288L / 180;
  switch (axis) {
    case 0: return 10000 * std::cos(phi) * std::cos(lambda);
    case 1: return 10000 * std::cos(phi) * std::sin(lambda);
    default: return 10000 * std::sin(phi);
  }
}

}  // namespace

Record PointRule(LatLon p) {
  auto round = [&](int axis) { return static_cast<std::int32_t>(std::nearbyint(Product(p, axis))); };
  return {round(0), round(1), round(2)};
}

bool NearTie(LatLon p) {
  for (int axis = 0; axis < 3; ++axis) {
    const long double v = Product(p, axis);
    if (std::fabs(v - std::floor(v) - 0.5L) < 1e-6L) return true;
  }
  return false;
}

std::vector<std::size_t> SimplifyToCount(const std::vector<LatLon>& path, std::size_t count,
                                         const std::vector<bool>& protect) {
  const std::size_t n = path.size();
  if (count > n || count < 2)
    throw std::runtime_error("cannot simplify " + std::to_string(n) + " points to " + std::to_string(count));
  // Linked list of the surviving points. The ends have no valid outer neighbour, so area is asked
  // only for interior points.
  std::vector<std::size_t> prev(n), next(n);
  std::vector<bool> alive(n, true);
  std::vector<unsigned> version(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    prev[i] = i - 1;
    next[i] = i + 1;
  }
  auto area = [&](std::size_t i) {
    const LatLon& a = path[prev[i]];
    const LatLon& b = path[i];
    const LatLon& c = path[next[i]];
    if (a == c) return 1e300;  // removing b would leave two equal points in a row
    const double k = std::cos(b.lat * kDeg);
    return std::fabs(((a.lon - c.lon) * (b.lat - c.lat) - (b.lon - c.lon) * (a.lat - c.lat)) * k) / 2;
  };
  struct Entry {
    double area;
    std::size_t index;
    unsigned version;
    // Equal areas go by the lower index, which makes the result repeatable.
    bool operator>(const Entry& o) const { return area != o.area ? area > o.area : index > o.index; }
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (!protect[i]) heap.push({area(i), i, 0});
  }
  std::size_t left = n;
  while (left > count) {
    if (heap.empty())
      throw std::runtime_error("cannot simplify to " + std::to_string(count) + " points: too many protected");
    const Entry e = heap.top();
    heap.pop();
    // Entries are not removed when a neighbour goes; a newer version is pushed and the outdated
    // one is dropped here.
    if (!alive[e.index] || e.version != version[e.index]) continue;
    if (e.area >= 1e300) throw std::runtime_error("cannot simplify without doubling a point");
    alive[e.index] = false;
    --left;
    const std::size_t p = prev[e.index], q = next[e.index];
    next[p] = q;
    prev[q] = p;
    for (std::size_t j : {p, q}) {
      if (j == 0 || j + 1 == n || protect[j]) continue;
      // An area never falls below the one just removed, so points leave in order of rising area.
      heap.push({std::max(area(j), e.area), j, ++version[j]});
    }
  }
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i)
    if (alive[i]) kept.push_back(i);
  return kept;
}

}  // namespace coastgen
