#pragma once
// The location core's records under the names the object layer uses for them.
#include "core/records/coordinate.h"
#include "core/records/path.h"

namespace corvella {

using CRCoordinate = CRCommon::Coordinate;
using CRCoordinateBounds = CRCommon::CoordinateBounds;
using CRPath = CRCommon::Path;
using CRPolygon = CRCommon::Polygon;

}  // namespace corvella
