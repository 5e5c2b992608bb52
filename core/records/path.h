#pragma once
// Paths and polygons of the location core.
#include <vector>

#include "core/records/coordinate.h"
#include "platform/foundation/export.h"

namespace CRCommon {

// An open or closed sequence of coordinates.
struct CORVELLA_EXPORT Path {
  std::vector<Coordinate> coordinates;
  bool operator==(const Path&) const = default;
};

// An outer ring with holes.
struct CORVELLA_EXPORT Polygon {
  Path outerRing;
  std::vector<Path> innerRings;
  bool operator==(const Polygon&) const = default;
};

}  // namespace CRCommon
