#pragma once
// Geometry of the map view kit on the sphere: containment in rings with great-circle
// edges, areas, distances, headings and offsets, the Mercator projection and
// great-circle interpolation.
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_path.h"

namespace corvella::platform {

// The sphere on which ring areas are measured, in metres.
inline constexpr double kSphereRadiusMeters = 6371009;

// A point of a plane: Mercator map points, world pixels, screen points.
using MapPoint = Point;

// Whether the coordinate lies inside the ring closed from its last coordinate back to
// its first, with great-circle edges. A coordinate equal to a vertex is inside;
// otherwise the even-odd rule decides (the side of the ring away from the south pole
// is its inside). An empty ring contains nothing.
CORVELLA_EXPORT bool geometryContainsLocation(const LocationCoordinate& coordinate, const MapPath& ring);

// Signed area in square metres of the closed ring on the sphere: positive when the
// ring runs counter-clockwise (seen from above with north up), negative when
// clockwise; 0 for fewer than three coordinates.
CORVELLA_EXPORT double geometrySignedArea(const MapPath& ring);
// The same without its sign.
CORVELLA_EXPORT double geometryArea(const MapPath& ring);

// The great-circle distance in metres between two coordinates on the sphere.
CORVELLA_EXPORT double geometryDistance(const LocationCoordinate& from, const LocationCoordinate& to);
// The sum of the great-circle distances between consecutive coordinates of the path.
CORVELLA_EXPORT double geometryLength(const MapPath& path);
// The initial heading of the great circle from `from` to `to`, in degrees clockwise from
// north, within [0, 360); 0 for equal coordinates.
CORVELLA_EXPORT double geometryHeading(const LocationCoordinate& from, const LocationCoordinate& to);
// The coordinate `distance` metres from `from` along the great circle that leaves it at
// `heading` degrees; the longitude within [-180, 180).
CORVELLA_EXPORT LocationCoordinate geometryOffset(const LocationCoordinate& from, double distance,
                                                  double heading);

// The Mercator projection onto the square [-1, 1] x [-1, 1] (x eastward, y northward)
// and back.
CORVELLA_EXPORT MapPoint geometryProject(const LocationCoordinate& coordinate);
CORVELLA_EXPORT LocationCoordinate geometryUnproject(const MapPoint& point);

// The coordinate at `fraction` of the way along the great circle from `from` to `to`
// (0 gives `from`, 1 gives `to`; values outside [0, 1] extend the arc).
CORVELLA_EXPORT LocationCoordinate geometryInterpolate(const LocationCoordinate& from,
                                                       const LocationCoordinate& to, double fraction);

}  // namespace corvella::platform
