#pragma once
// A GeoJSON polygon: an outer ring and any number of holes, each ring a list of
// [longitude, latitude] positions kept as delivered. Immutable once made: the box, the
// rings' paths and the area are computed at creation, the location core's polygon on
// first use (safely from several threads).
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXGeometry.h"
#include "Public/data/geometry/HXGeometryQueryProtocol.h"
#include "core/records/path.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/map_path.h"

namespace corvella {

class CORVELLA_EXPORT HXPolygonGeometry : public HXGeometry, public HXGeometryQueryProtocol {
 public:
  using Coordinate = corvella::platform::LocationCoordinate;
  using MapPath = corvella::platform::MapPath;

  // A polygon with no rings: contains nothing, area 0. Use the makers below.
  HXPolygonGeometry() = default;

  // From a list of rings; none when the list is empty or is not a list of rings of
  // positions. `type` stays unset.
  static std::shared_ptr<HXPolygonGeometry> initWithCoordinates(const nlohmann::json& rings,
                                                                HXError* error = nullptr);
  // From a GeoJSON geometry object whose "type" is exactly "Polygon"; none otherwise or
  // when the mapping fails. A "bbox" in the object is replaced by the computed one.
  static std::shared_ptr<HXPolygonGeometry> initWithDictionary(const nlohmann::json& object,
                                                               HXError* error = nullptr);
  // The same from an object the caller gives up: its coordinates are moved, not copied.
  static std::shared_ptr<HXPolygonGeometry> initWithDictionary(nlohmann::json&& object,
                                                               HXError* error = nullptr);
  // The mapping reads polygons through initWithDictionary.
  static std::shared_ptr<HXPolygonGeometry> fromJson(const nlohmann::json& object, HXError* error) {
    return initWithDictionary(object, error);
  }
  static const corvella::platform::JsonMapping<HXPolygonGeometry>& jsonMapping();

  // The outer ring's positions; null without rings.
  nlohmann::json path() const;
  // The rings after the first; none when there is only one ring (or none).
  std::optional<nlohmann::json> holes() const;

  // One path per ring, in ring order.
  const std::vector<std::shared_ptr<const MapPath>>& gmspaths() const { return paths_; }
  // A ring's positions as a path (latitude = second value, longitude = first); none
  // when the ring is not a list of positions of at least two numbers.
  static std::optional<MapPath> pathFromCoordinateArray(const nlohmann::json& ring);
  // The outer ring's path; empty without rings.
  std::shared_ptr<const MapPath> gmsPathForPath() const;
  // The holes' paths; none with fewer than two rings.
  std::optional<std::vector<std::shared_ptr<const MapPath>>> gmsPathsForHoles() const;

  bool containsPoint(const HXPoint& point) const override;
  bool containsCoordinate(const Coordinate& coordinate) const override;
  bool containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles) const override;
  bool containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles,
                          HXGeometryContainmentMetadata* containmentMetadata) const override;
  // Both ends inside (holes honoured) and no ring edge meeting the segment, in the
  // plane of degrees; a segment touching the boundary is not contained.
  bool containsLineSegmentFromCoordinate(const Coordinate& from, const Coordinate& to) const override;
  // Outer ring's area minus the holes' on the 6371009 m sphere, never below 0.
  double area() const override { return area_; }

  // Moves the result's coordinate and distance to the closest point of the ring when it
  // is strictly nearer than the one already held. A ring that does not repeat its first
  // position is searched along its closing edge as well.
  static void closestCoordinateOnPath(const MapPath& path, const Coordinate& coordinate,
                                      HXGeometryContainmentMetadata& result);

  // The location core's polygon, its outer ring always counter-clockwise (a clockwise
  // outer ring is reversed, and its holes with it).
  const CRCommon::Polygon& crPolygon() const;

  // "<HXPolygonGeometry 0x...: polygon with N holes (M points, area X.Xm2)>"
  std::string debugDescription() const;

 private:
  // Reads a "Polygon" geometry object; `coordinates`, when given, is the object's own list
  // of rings, moved into the polygon instead of copied.
  static std::shared_ptr<HXPolygonGeometry> readDictionary(const nlohmann::json& object,
                                                           nlohmann::json* coordinates, HXError* error);
  // Reads the rings from coordinates_ and computes box, paths and area.
  bool build(HXError* error);

  std::vector<std::shared_ptr<const MapPath>> paths_;
  double area_ = 0;
  mutable std::once_flag crPolygonOnce_;
  mutable CRCommon::Polygon crPolygon_;
};

}  // namespace corvella
