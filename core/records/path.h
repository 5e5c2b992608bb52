#pragma once
// Paths and polygons of the location core.
#include <vector>

#include "core/records/coordinate.h"

namespace CRCommon {

// An open or closed sequence of coordinates.
struct Path {
  std::vector<Coordinate> coordinates;
  bool operator==(const Path&) const = default;
};

// An outer ring with holes.
struct Polygon {
  Path outerRing;
  std::vector<Path> innerRings;
  bool operator==(const Polygon&) const = default;
};

}  // namespace CRCommon
