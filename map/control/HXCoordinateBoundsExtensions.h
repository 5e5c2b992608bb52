#pragma once
// What the map display adds to the map view kit's coordinate bounds: their area on the
// sphere and their intersection with other bounds.
#include <optional>

#include "platform/foundation/export.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella {

// The area in square metres of the box south-west, north-west, north-east, south-east on
// the sphere; 0 for bounds that are not valid.
CORVELLA_EXPORT double hx_area(const platform::MapCoordinateBounds& bounds);

// The box the two share: its south-west and north-east corners each the inner of the two
// boxes' corners. None when they do not intersect.
CORVELLA_EXPORT std::optional<platform::MapCoordinateBounds> hx_intersectWith(
    const platform::MapCoordinateBounds& bounds, const platform::MapCoordinateBounds& other);

}  // namespace corvella
