#include "platform/mapkit/location_coordinate.h"

#include <boost/geometry/algorithms/distance.hpp>
#include <boost/geometry/core/cs.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/strategies/geographic/distance_vincenty.hpp>

namespace corvella::platform {

double locationDistance(const LocationCoordinate& from, const LocationCoordinate& to) {
  namespace bg = boost::geometry;
  using GeoPoint = bg::model::point<double, 2, bg::cs::geographic<bg::degree>>;
  // Vincenty's inverse solution on the WGS 84 ellipsoid: accurate to well under a
  // millimetre; only for nearly antipodal points does it fall back to its last iterate.
  static const bg::strategy::distance::vincenty<> strategy;
  return bg::distance(GeoPoint(from.longitude, from.latitude), GeoPoint(to.longitude, to.latitude), strategy);
}

}  // namespace corvella::platform
