#pragma once
// The result of a containment test: whether the point lies in the geometry or in one
// of its holes, the record whose geometry was tested, and the geometry's closest point
// to the tested point with its distance (the point itself and 0 when contained).
#include <memory>
#include <string>

#include "Public/data/geometry/HXGeometryProperties.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

class CORVELLA_EXPORT HXGeometryContainmentMetadata {
 public:
  explicit HXGeometryContainmentMetadata(std::shared_ptr<HXGeometryProperties> geoSpatialObject = nullptr)
      : geoSpatialObject_(std::move(geoSpatialObject)) {}
  static std::shared_ptr<HXGeometryContainmentMetadata> newWithGeoSpatialObject(
      std::shared_ptr<HXGeometryProperties> geoSpatialObject) {
    return std::make_shared<HXGeometryContainmentMetadata>(std::move(geoSpatialObject));
  }

  bool isContained() const { return isContained_; }
  void setIsContained(bool contained) { isContained_ = contained; }
  bool isContainedInHole() const { return isContainedInHole_; }
  void setIsContainedInHole(bool inHole) { isContainedInHole_ = inHole; }
  const std::shared_ptr<HXGeometryProperties>& geoSpatialObject() const { return geoSpatialObject_; }
  void setGeoSpatialObject(std::shared_ptr<HXGeometryProperties> object) {
    geoSpatialObject_ = std::move(object);
  }
  // Metres; the largest distance value until measured.
  double distance() const { return distance_; }
  void setDistance(double distance) { distance_ = distance; }
  // The invalid coordinate (-180, -180) until measured.
  const corvella::platform::LocationCoordinate& coordinate() const { return coordinate_; }
  void setCoordinate(const corvella::platform::LocationCoordinate& coordinate) { coordinate_ = coordinate; }

  // "<HXGeometryContainmentMetadata 0x...: <name>, Contained|Contained in hole|Not contained, <distance>m,
  // <lat>:<lng>>"
  std::string debugDescription() const;

 private:
  bool isContained_ = false;
  bool isContainedInHole_ = false;
  std::shared_ptr<HXGeometryProperties> geoSpatialObject_;
  double distance_ = corvella::platform::kLocationDistanceMax;
  corvella::platform::LocationCoordinate coordinate_ = corvella::platform::kLocationCoordinateInvalid;
};

}  // namespace corvella
