#pragma once
// What every area geometry answers: whether a point or a straight segment lies inside
// it, with the closest point and its distance when asked, and its area.
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

class HXPoint;
class HXGeometryContainmentMetadata;

class CORVELLA_EXPORT HXGeometryQueryProtocol {
 public:
  virtual ~HXGeometryQueryProtocol() = default;

  // containsCoordinate of the point's coordinate.
  virtual bool containsPoint(const HXPoint& point) const = 0;
  // Holes honoured, no result record.
  virtual bool containsCoordinate(const corvella::platform::LocationCoordinate& coordinate) const = 0;
  virtual bool containsCoordinate(const corvella::platform::LocationCoordinate& coordinate,
                                  bool ignorePolygonHoles) const = 0;
  // Fills `containmentMetadata` when given (contained, in a hole, closest point and its distance).
  virtual bool containsCoordinate(const corvella::platform::LocationCoordinate& coordinate,
                                  bool ignorePolygonHoles,
                                  HXGeometryContainmentMetadata* containmentMetadata) const = 0;
  virtual bool containsLineSegmentFromCoordinate(const corvella::platform::LocationCoordinate& from,
                                                 const corvella::platform::LocationCoordinate& to) const = 0;
  // Square metres.
  virtual double area() const = 0;
};

}  // namespace corvella
