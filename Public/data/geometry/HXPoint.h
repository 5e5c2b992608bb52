#pragma once
// A point geometry: [longitude, latitude] or [longitude, latitude, z], where z is the
// floor index of the point.
#include <cstdint>
#include <memory>
#include <string>

#include "Public/data/geometry/HXGeometry.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella {

class CORVELLA_EXPORT HXPoint : public HXGeometry {
 public:
  // A point with no coordinates: reads as (0, 0) on floor 0.
  HXPoint() = default;
  HXPoint(double lat, double lon);
  HXPoint(double lat, double lon, double zValue);

  // The second value of the coordinates, else 0.
  double lat() const;
  // The first value of the coordinates, else 0.
  double lng() const;
  // The third value of the coordinates (the floor index), else 0.
  double z() const;
  // z rounded to the nearest whole number, halves away from zero; 0 without a z.
  std::int32_t zIndex() const;
  // [lng, lat, lng, lat], made afresh from the coordinates.
  std::optional<std::vector<double>> bbox() const override;

  // With at least two coordinates: they become [first, second, z]. Otherwise nothing changes.
  void setZValue(double zValue);

  corvella::platform::LocationCoordinate getCoordinate() const;
  // Latitude and longitude both within the double epsilon of 0.
  bool isZero() const;
  // Great-circle distance in metres (haversine on a sphere of radius 6371000 m).
  double distanceTo(const HXPoint& other) const;
  // Degrees to radians.
  static double getRad(double degrees);

  // "<lat>,<lng>,<zIndex>" with six decimals for the angles. Number texts here are the
  // same in every locale ('.' before the decimals).
  std::string description() const;
  // "<lat>,<lng>" with six decimals; routing puts it into request URLs.
  std::string latLngString() const;

  // "lat,lng" or "lat,lng,z" (further parts ignored); none with fewer than two parts.
  // Each part is read as a decimal number with '.' in any locale; a part without a
  // leading number, or with one beyond a double's range, reads as 0.
  static std::shared_ptr<HXPoint> parse(const std::string& text);

  // A point holding a copy of the coordinates only (no type, no stored box).
  std::shared_ptr<HXGeometry> copy() const override;

  static const corvella::platform::JsonMapping<HXPoint>& jsonMapping();

 private:
  // The index-th value of the coordinates when it exists and is a number, else 0.
  double coordinateValue(std::size_t index) const;
};

}  // namespace corvella
