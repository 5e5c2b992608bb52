#pragma once
// A position on a route, and the records made of positions: a route's bounding box and a
// line in encoded form.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXRouteRecord.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXRouteCoordinate : public HXRouteRecord {
 public:
  // The floor index: the stored number rounded half away from zero to a 32-bit integer;
  // 0 when absent (and for a number no 32-bit integer holds).
  std::int32_t zLevel() const;
  std::optional<double> storedZLevel() const { return zLevel_; }
  void setZLevel(std::optional<double> v) { zLevel_ = v; }
  // Required in JSON.
  double lat() const { return lat_; }
  void setLat(double v) { lat_ = v; }
  double lng() const { return lng_; }
  void setLng(double v) { lng_ = v; }
  const std::optional<std::string>& floor_name() const { return floor_name_; }
  void setFloor_name(std::optional<std::string> v) { floor_name_ = std::move(v); }
  const std::optional<std::string>& label() const { return label_; }
  void setLabel(std::optional<std::string> v) { label_ = std::move(v); }

  // The position as a point whose third value is zLevel().
  HXPoint point() const { return HXPoint(lat_, lng_, zLevel()); }

  std::shared_ptr<HXRouteCoordinate> copy() const { return hx_copyRouteRecord(*this); }

  static const platform::JsonMapping<HXRouteCoordinate>& jsonMapping();
  // The table's values, with "zLevel" always written as the integer floor index.
  nlohmann::json toJson() const;

 private:
  std::optional<double> zLevel_;
  double lat_ = 0;
  double lng_ = 0;
  std::optional<std::string> floor_name_;
  std::optional<std::string> label_;
};

// A route's bounding box; both corners are required in JSON.
class CORVELLA_EXPORT HXRouteBounds : public HXRouteRecord {
 public:
  const std::shared_ptr<HXRouteCoordinate>& northeast() const { return northeast_; }
  void setNortheast(std::shared_ptr<HXRouteCoordinate> v) { northeast_ = std::move(v); }
  const std::shared_ptr<HXRouteCoordinate>& southwest() const { return southwest_; }
  void setSouthwest(std::shared_ptr<HXRouteCoordinate> v) { southwest_ = std::move(v); }

  std::shared_ptr<HXRouteBounds> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXRouteBounds>& jsonMapping();

 private:
  std::shared_ptr<HXRouteCoordinate> northeast_;
  std::shared_ptr<HXRouteCoordinate> southwest_;
};

// A line in the Encoded Polyline Algorithm Format (platform/mapkit/encoded_path.h
// decodes it); "points" is required in JSON.
class CORVELLA_EXPORT HXEncodedPolyline : public HXRouteRecord {
 public:
  const std::string& points() const { return points_; }
  void setPoints(std::string v) { points_ = std::move(v); }

  std::shared_ptr<HXEncodedPolyline> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXEncodedPolyline>& jsonMapping();

 private:
  std::string points_;
};

// A quantity with its display text, as distance matrices give them; both required.
class CORVELLA_EXPORT HXRouteProperty : public HXRouteRecord {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string v) { text_ = std::move(v); }
  // Metres for a distance, seconds for a duration.
  double value() const { return value_; }
  void setValue(double v) { value_ = v; }

  std::shared_ptr<HXRouteProperty> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXRouteProperty>& jsonMapping();

 private:
  std::string text_;
  double value_ = 0;
};

}  // namespace corvella
