/*
 * Fits a land ring to the exact point count, bounds and fixed positions of a recipe. SourceRing
 * joins the wanted land into one ring, Assembler thins the coast between neighbouring anchors, and
 * BuildOutline then shifts the free points towards the coast, moves some onto bounds not yet
 * reached and checks the result. The order matters: crossings are inserted into the source before
 * the final anchors are placed, and the repeated points are added last because all earlier indices
 * count without them.
 */
#include "tools/coastgen/Outlines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace coastgen {
namespace {

constexpr double kInf = 1e300;

// A segment whose ends coincide gives the distance between points. Longitudes are scaled at the
// latitude of a, so swapping the arguments can change the result slightly.
double Distance(LatLon a, LatLon b) { return SegmentDistance(a, b, b); }

// The lowest index wins a tie.
std::size_t Nearest(const Ring& ring, LatLon p) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < ring.size(); ++i)
    if (Distance(ring[i], p) < Distance(ring[best], p)) best = i;
  return best;
}

// Longitudes of an outline that crosses 180 are handled unwrapped, past 180.
struct Frame {
  const Recipe& r;
  // The dividing line is the middle of the gap outside the outline. With bounds 170 and 190 it is
  // (170 + 190 - 360) / 2 = 0, so -175 becomes 185 while 175 stays.
  double Unwrap(double lon) const { return r.lonMax > 180 && lon < (r.lonMin + r.lonMax - 360) / 2 ? lon + 360 : lon; }
  double Wrap(double lon) const { return lon > 180 ? lon - 360 : lon; }
  LatLon Clamp(LatLon p) const {
    // Clamping needs the unwrapped longitude: with bounds 170 and 190, -160 becomes 200, is held
    // to 190 and returns as -170. Clamped directly it would land on 170, the wrong side.
    return {std::clamp(p.lat, r.latMin, r.latMax), Wrap(std::clamp(Unwrap(p.lon), r.lonMin, r.lonMax))};
  }
};

// Where rings nest, the one with the smallest area wins. The reference points into land, which
// must outlive it.
const Ring& RingContaining(LatLon p, const std::vector<Ring>& land, const std::string& name) {
  const Ring* best = nullptr;
  for (const Ring& ring : land)
    if (Contains(ring, p) && (!best || std::fabs(SignedArea(ring)) < std::fabs(SignedArea(*best)))) best = &ring;
  if (!best) throw std::runtime_error("no land at the seed of " + name);
  return *best;
}

// Works on a copy, so the land rings keep their own direction.
Ring CounterClockwise(Ring ring) {
  if (SignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
  return ring;
}

// A point of the assembled outline and where on the source ring it came from.
struct Placed {
  LatLon at;
  std::size_t source;
};

// Source vertices strictly between positions a and b (b may equal the ring size: the start again).
std::vector<Placed> Between(const Ring& src, std::size_t a, std::size_t b, const Frame& f) {
  std::vector<Placed> out;
  // Neighbouring vertices can fall on the same grid point; callers skip such repeats. The list is
  // empty when b is not beyond a.
  for (std::size_t i = a + 1; i < b; ++i) out.push_back({f.Clamp(SnapToGrid(src[i])), i});
  return out;
}

// Thins each stretch between two anchors separately, so every anchor ends up at its own index in
// the result. Refers to the recipe and the source ring without copying them, so both must outlive
// it and the ring must not change between placing the anchors and calling Assemble. The anchors
// must include the first and the last position.
class Assembler {
 public:
  Assembler(const Recipe& r, const Ring& src) : r_(r), f_{r}, src_(src) {}

  // Anchors by outline position; each has a source position unless it is only next to anchors.
  std::map<int, Placed> anchors;

  std::vector<Placed> Assemble() const {
    std::vector<Placed> out;
    const std::vector<bool> protect = BoundProtection();
    for (auto it = anchors.begin(); std::next(it) != anchors.end(); ++it) {
      const auto next = std::next(it);
      // Counts both anchors: positions 0 and 4 need 5 points, three of them from the source.
      const std::size_t need = static_cast<std::size_t>(next->first - it->first + 1);
      out.push_back(it->second);
      // Adjacent positions leave no room between them, so their source positions do not matter.
      if (need == 2) continue;
      std::vector<Placed> path{it->second};
      for (const Placed& p : Between(src_, it->second.source, next->second.source, f_)) {
        if (!(p.at == path.back().at)) path.push_back(p);
      }
      while (path.size() > 1 && path.back().at == next->second.at) path.pop_back();
      path.push_back(next->second);
      if (path.size() < need) {
        throw std::runtime_error(r_.name + ": only " + std::to_string(path.size()) + " grid points for " +
                                 std::to_string(need) + " between positions " + std::to_string(it->first) + " and " +
                                 std::to_string(next->first));
      }
      std::vector<LatLon> coords;
      std::vector<bool> prot;
      for (std::size_t i = 0; i < path.size(); ++i) {
        coords.push_back(path[i].at);
        prot.push_back(i > 0 && i + 1 < path.size() && path[i].source < protect.size() && protect[path[i].source]);
      }
      std::vector<std::size_t> kept;
      try {
        kept = SimplifyToCount(coords, need, prot);
      } catch (const std::exception&) {
        // Protected vertices can outnumber the places available or block the only removals left.
        // The second try gives them up; BuildOutline later moves points onto any bound lost this
        // way.
        kept = SimplifyToCount(coords, need, std::vector<bool>(coords.size(), false));
      }
      // Leaves out both ends: the start anchor is already in the result and the other is added by
      // the next turn or after the loop.
      for (std::size_t k = 1; k + 1 < kept.size(); ++k) out.push_back(path[kept[k]]);
    }
    out.push_back(anchors.rbegin()->second);
    return out;
  }

 private:
  // The first source vertex that reaches each bound of the outline, kept by the simplification.
  std::vector<bool> BoundProtection() const {
    std::vector<bool> protect(src_.size(), false);
    std::size_t best[4] = {0, 0, 0, 0};
    // Order is least latitude, greatest latitude, least longitude, greatest longitude, so even
    // slots seek a minimum and odd ones a maximum.
    double value[4] = {kInf, -kInf, kInf, -kInf};
    for (std::size_t i = 0; i < src_.size(); ++i) {
      // Comparing clamped points makes all vertices beyond a bound equal to it: with latMin 10,
      // both 9.2 and 8 count as 10 and the first is kept.
      const LatLon p = f_.Clamp(SnapToGrid(src_[i]));
      const double lon = f_.Unwrap(p.lon);
      const double v[4] = {p.lat, p.lat, lon, lon};
      for (int k = 0; k < 4; ++k) {
        const bool better = k % 2 == 0 ? v[k] < value[k] : v[k] > value[k];
        if (better) {
          value[k] = v[k];
          best[k] = i;
        }
      }
    }
    for (std::size_t i : best) protect[i] = true;
    return protect;
  }

  const Recipe& r_;
  Frame f_;
  const Ring& src_;
};

}  // namespace

// Walks main up to its vertex nearest the corner, goes once round the island back to where it
// entered, and resumes main at the same vertex. The link is thus travelled both ways and encloses
// nothing. Both joining vertices appear twice: 10 and 4 points give 16. The rings must run in the
// same direction for their areas to add up.
Ring Bridge(const Ring& main, const Ring& island, LatLon corner) {
  const std::size_t i = Nearest(main, corner), j = Nearest(island, corner);
  Ring out(main.begin(), main.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  for (std::size_t k = 0; k <= island.size(); ++k) out.push_back(island[(j + k) % island.size()]);
  out.insert(out.end(), main.begin() + static_cast<std::ptrdiff_t>(i), main.end());
  return out;
}

Ring SourceRing(const Recipe& r, const std::vector<Ring>& land, std::vector<const Ring*>& used) {
  const Ring& main = RingContaining(r.seed, land, r.name);
  // These pointers refer to the untouched rings in land, so land must outlive the outline that
  // stores them.
  used = {&main};
  Ring ring = CounterClockwise(main);
  for (std::size_t k = 0; k < r.extraLand.size(); ++k) {
    const Ring& island = RingContaining(r.extraLand[k], land, r.name);
    used.push_back(&island);
    // Each island joins the ring built so far, so a bridge may start from an island added earlier.
    ring = Bridge(ring, CounterClockwise(island), r.bridges.at(k));
  }
  const std::size_t start = Nearest(ring, r.first);
  // Puts the vertex nearest to r.first at index 0, where the first anchor expects it.
  std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start), ring.end());
  return ring;
}

Outline BuildOutline(const Recipe& r, const std::vector<Ring>& land, const std::vector<Outline>& built) {
  // The outline copied must already be in built, otherwise at() throws.
  if (r.copyOf >= 0) return built.at(static_cast<std::size_t>(r.copyOf));
  Outline outline;
  // Leaves out the repeats added at the end: 20 points with 2 closing copies and a doubled corner
  // give 18, of which positions 0 and 17 are both r.first.
  const int ringPoints = r.points - (r.closingCopies - 1) - (r.doubledCorner >= 0 ? 1 : 0);
  Ring src = SourceRing(r, land, outline.sources);
  const Frame f{r};

  auto makeAssembler = [&](const Ring& source) {
    Assembler a(r, source);
    a.anchors[0] = {r.first, 0};
    // The source size stands for the start reached again, so the whole ring lies between the two
    // end anchors.
    a.anchors[ringPoints - 1] = {r.first, source.size()};
    for (const Anchor& fixed : r.fixed) {
      // Nearest could give the closing anchor a position near 0 instead of the ring size, leaving
      // no coast before it.
      if (fixed.index == 0 || fixed.index == ringPoints - 1) continue;
      a.anchors[fixed.index] = {fixed.at, Nearest(source, fixed.at)};
    }
    return a;
  };

  // Points that must lie on longitude -90: where the source crosses that meridian nearest to the
  // point that a first assembly puts there.
  std::map<int, Placed> meridian;
  if (!r.onMeridian90W.empty()) {
    const std::vector<Placed> first = makeAssembler(src).Assemble();
    // Distinct grid points of the source strictly between two positions.
    auto gridPoints = [&](std::size_t a, std::size_t b) {
      std::size_t count = 0;
      // Starts at an impossible point so that the first real one is counted.
      LatLon last{1e9, 1e9};
      for (const Placed& p : Between(src, a, b, f)) {
        if (!(p.at == last)) ++count;
        last = p.at;
      }
      return count;
    };
    std::size_t previous = 0;
    int previousIndex = 0;
    for (std::size_t k = 0; k < r.onMeridian90W.size(); ++k) {
      const int index = r.onMeridian90W[k];
      const LatLon want = first.at(static_cast<std::size_t>(index)).at;
      const int nextIndex = k + 1 < r.onMeridian90W.size() ? r.onMeridian90W[k + 1] : ringPoints - 1;
      // The crossing nearest to the first assembly's point that leaves enough coast on both sides.
      std::size_t bestEdge = src.size();
      double bestDistance = kInf;
      for (std::size_t i = previous; i + 1 < src.size(); ++i) {
        const double a = src[i].lon + 90, b = src[i + 1].lon + 90;
        // One side must be strictly off the meridian, so an edge lying along it is not a crossing
        // and the division for t below never has a zero divisor.
        if (!((a <= 0 && b > 0) || (a >= 0 && b < 0))) continue;
        // The 2 stands for the two anchors: positions 3 and 7 need 5 points, hence at least 3
        // distinct grid points between them. The next test asks the same of the coast after the
        // crossing.
        if (gridPoints(previous, i + 1) + 2 < static_cast<std::size_t>(index - previousIndex + 1)) continue;
        if (gridPoints(i, src.size()) + 2 < static_cast<std::size_t>(nextIndex - index + 1)) continue;
        const double d = Distance(src[i], want);
        if (d < bestDistance) {
          bestDistance = d;
          bestEdge = i;
        }
      }
      if (bestEdge == src.size()) {
        // No crossing fits: the first assembly's point itself is moved onto the meridian.
        const Placed& p = first.at(static_cast<std::size_t>(index));
        meridian[index] = {{p.at.lat, -90}, p.source};
        outline.notes.push_back("point " + std::to_string(index) + " moved " +
                                std::to_string(Distance(p.at, {p.at.lat, -90})) + " degrees onto longitude -90");
        previous = p.source;
        previousIndex = index;
        continue;
      }
      const LatLon a = src[bestEdge], b = src[bestEdge + 1];
      // Linear interpolation: an edge from longitude -91 to -89 has t = 0.5, so latitudes 40 and
      // 42 cross at 41.
      const double t = (-90 - a.lon) / (b.lon - a.lon);
      const LatLon cross{a.lat + t * (b.lat - a.lat), -90};
      // The new vertex goes in behind the previous position, so the crossings recorded before it
      // keep their source positions.
      src.insert(src.begin() + static_cast<std::ptrdiff_t>(bestEdge) + 1, cross);
      meridian[index] = {SnapToGrid(cross), bestEdge + 1};
      previous = bestEdge + 1;
      previousIndex = index;
    }
  }
  // Built afresh because the inserted crossings have shifted the source positions of the fixed
  // anchors.
  Assembler assembler = makeAssembler(src);
  for (const auto& [index, at] : meridian) assembler.anchors[index] = at;
  std::vector<Placed> placed = assembler.Assemble();
  std::vector<LatLon> pts;
  for (const Placed& p : placed) pts.push_back(p.at);

  // Which points the rules fix: anchors keep their place.
  std::vector<bool> pinned(pts.size(), false);
  for (const auto& [index, _] : assembler.anchors) pinned[static_cast<std::size_t>(index)] = true;

  // Measures against the original land rings rather than src, so the links made by Bridge do not
  // attract points.
  auto distanceToSource = [&](LatLon p) {
    double best = kInf;
    for (const Ring* ring : outline.sources) best = std::min(best, RingDistance(p, *ring));
    return best;
  };
  // Judges p as a replacement for point i against the neighbours as they stand now. Grid values
  // are exact in binary, which lets the meridian tests compare with ==.
  auto allowed = [&](std::size_t i, LatLon p) {
    const double lon = f.Unwrap(p.lon);
    if (p.lat < r.latMin || p.lat > r.latMax || lon < r.lonMin || lon > r.lonMax) return false;
    if (std::fabs(p.lon) == 90 || p.lon == 180) return false;  // reserved for the points that must lie there
    if (NearTie(p)) return false;
    if (i > 0 && pts[i - 1] == p) return false;
    if (i + 1 < pts.size() && pts[i + 1] == p) return false;
    return true;
  };
  auto bounds = [&] {
    double b[4] = {kInf, -kInf, kInf, -kInf};
    for (const LatLon& p : pts) {
      b[0] = std::min(b[0], p.lat);
      b[1] = std::max(b[1], p.lat);
      b[2] = std::min(b[2], f.Unwrap(p.lon));
      b[3] = std::max(b[3], f.Unwrap(p.lon));
    }
    return std::vector<double>(b, b + 4);
  };
  const double target[4] = {r.latMin, r.latMax, r.lonMin, r.lonMax};

  // Move each free point to the grid point of its neighbourhood nearest the coast, as long as the
  // outline keeps every bound it reaches.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (pinned[i]) continue;
    LatLon best = pts[i];
    // A point that breaks a rule starts at infinity, so the first acceptable neighbour replaces
    // it.
    double bestDistance = allowed(i, best) ? distanceToSource(best) : kInf;
    for (double dlat : {-0.5, 0.0, 0.5})
      for (double dlon : {-0.5, 0.0, 0.5}) {
        LatLon c{pts[i].lat + dlat, pts[i].lon + dlon};
        c = SnapToGrid(c);
        if (!allowed(i, c)) continue;
        const LatLon saved = pts[i];
        const std::vector<double> before = bounds();
        pts[i] = c;
        const std::vector<double> after = bounds();
        pts[i] = saved;
        // Only a bound met before the move can be lost by it; those not yet met are dealt with
        // after this loop.
        bool keeps = true;
        for (int k = 0; k < 4; ++k)
          if (before[k] == target[k] && after[k] != target[k]) keeps = false;
        const double d = distanceToSource(c);
        // The margin keeps rounding noise from deciding between equally distant candidates.
        if (keeps && d < bestDistance - 1e-12) {
          best = c;
          bestDistance = d;
        }
      }
    // Written back at once, so the next point is checked against this new position.
    pts[i] = best;
  }

  // Bounds that the source does not reach: the free point nearest to the bound goes there.
  const std::vector<double> reached = bounds();
  for (int k = 0; k < 4; ++k) {
    if (reached[k] == target[k]) continue;
    std::size_t pick = pts.size();
    double gap = kInf;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (pinned[i]) continue;
      const double v = k < 2 ? pts[i].lat : f.Unwrap(pts[i].lon);
      LatLon moved = pts[i];
      if (k < 2)
        moved.lat = target[k];
      else
        moved.lon = f.Wrap(target[k]);
      // The other coordinate stays, and the moved point must pass the same rules as any free
      // point.
      if (std::fabs(v - target[k]) < gap && allowed(i, moved)) {
        gap = std::fabs(v - target[k]);
        pick = i;
      }
    }
    if (pick == pts.size()) throw std::runtime_error(r.name + ": cannot reach a bound");
    if (k < 2)
      pts[pick].lat = target[k];
    else
      pts[pick].lon = f.Wrap(target[k]);
    // Keeps a later bound from picking this point again and pulling it away.
    pinned[pick] = true;
    outline.notes.push_back("bound " + std::to_string(target[k]) + " reached by moving a point " + std::to_string(gap) +
                            " degrees");
  }

  for (std::size_t i = 0; i < pts.size(); ++i) {
    // Pinned points are exempt because anchors may lie on the reserved meridians; the tie and
    // zero-length checks below apply to them as well.
    if (!pinned[i] && !allowed(i, pts[i])) throw std::runtime_error(r.name + ": a point breaks a rule");
    if (NearTie(pts[i])) throw std::runtime_error(r.name + ": a point lies on a tie");
    if (i > 0 && pts[i] == pts[i - 1]) throw std::runtime_error(r.name + ": a zero-length segment");
  }
  // Includes the anchors, so one placed outside the recipe's bounds is caught here.
  if (bounds() != std::vector<double>(target, target + 4)) throw std::runtime_error(r.name + ": bounds differ");

  // The repeats that the table keeps: the doubled corner and the extra closing copies.
  if (r.doubledCorner >= 0)
    pts.insert(pts.begin() + r.doubledCorner + 1, pts[static_cast<std::size_t>(r.doubledCorner)]);
  // The ring already ends in r.first, so closingCopies of 1 adds nothing and 3 adds two.
  for (int k = 1; k < r.closingCopies; ++k) pts.push_back(r.first);
  if (static_cast<int>(pts.size()) != r.points) throw std::runtime_error(r.name + ": wrong point count");
  outline.points = std::move(pts);
  return outline;
}

}  // namespace coastgen
