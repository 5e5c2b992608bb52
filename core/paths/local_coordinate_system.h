#pragma once
// A flat metric frame local to one room: metres east and north of an origin coordinate.
#include <boost/geometry/geometries/point_xy.hpp>

#include "core/records/coordinate.h"
#include "core/search/cheap_ruler.h"

namespace CRCommon {

// A point of a local frame: x metres east, y metres north of the frame's origin.
using MetricPoint = boost::geometry::model::d2::point_xy<double>;

class LocalCoordinateSystem {
 public:
  // The frame at `origin`, measured with a ruler in metres at the origin's latitude.
  explicit LocalCoordinateSystem(const Coordinate& origin);

  // Longitude differences are taken as they are, without wrapping at ±180°.
  MetricPoint toMetric(const Coordinate& coordinate) const;
  Coordinate toCoordinate(const MetricPoint& point) const;

  cheap_ruler::CheapRuler ruler;
  MetricPoint origin;  // x the origin's longitude, y its latitude
};

}  // namespace CRCommon
