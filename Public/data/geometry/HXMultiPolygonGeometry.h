#pragma once
// A GeoJSON multipolygon: a list of polygons, each a list of rings. Made only when
// every element reads as a polygon; immutable once made.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXGeometry.h"
#include "Public/data/geometry/HXGeometryQueryProtocol.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXMultiPolygonGeometry : public HXGeometry, public HXGeometryQueryProtocol {
 public:
  using Coordinate = corvella::platform::LocationCoordinate;

  // No polygons: contains nothing, area 0. Use initWithDictionary.
  HXMultiPolygonGeometry() = default;

  // From a GeoJSON geometry object whose "type" is exactly "MultiPolygon"; none
  // otherwise, when the mapping fails or when any element is not a polygon.
  static std::shared_ptr<HXMultiPolygonGeometry> initWithDictionary(const nlohmann::json& object,
                                                                    HXError* error = nullptr);
  static std::shared_ptr<HXMultiPolygonGeometry> fromJson(const nlohmann::json& object, HXError* error) {
    return initWithDictionary(object, error);
  }
  static const corvella::platform::JsonMapping<HXMultiPolygonGeometry>& jsonMapping();

  // One polygon per element of the coordinates, in order.
  const std::vector<std::shared_ptr<HXPolygonGeometry>>& polygons() const { return polygons_; }

  bool containsPoint(const HXPoint& point) const override;
  bool containsCoordinate(const Coordinate& coordinate) const override;
  bool containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles) const override;
  // The first polygon that contains the coordinate decides; when none does, the one
  // whose closest point is nearest. Its result is copied into `containmentMetadata`.
  bool containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles,
                          HXGeometryContainmentMetadata* containmentMetadata) const override;
  // Whether one of the polygons contains the whole segment.
  bool containsLineSegmentFromCoordinate(const Coordinate& from, const Coordinate& to) const override;
  // The sum of the polygons' areas.
  double area() const override { return area_; }

 private:
  std::vector<std::shared_ptr<HXPolygonGeometry>> polygons_;
  double area_ = 0;
};

}  // namespace corvella
