// The coastlines of the Earth: 33 closed outlines of points on a sphere of radius 10000, each
// ended by a sentinel record whose X is PenUpMark. x points to latitude 0, longitude 0; y to
// latitude 0, longitude 90 east; z to the north pole.
#pragma once

#include <cstdint>

namespace zarn {

struct TCoastPoint {
  std::int32_t X;
  std::int32_t Y;
  std::int32_t Z;
  friend bool operator==(const TCoastPoint&, const TCoastPoint&) = default;
};

inline constexpr std::int32_t PenUpMark = 20000;
inline constexpr int kCoastLineRecords = 976;

extern const TCoastPoint CoastLine[kCoastLineRecords];

}  // namespace zarn
