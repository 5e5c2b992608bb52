#pragma once
// The geometry base record in the GeoJSON layout: a type, the coordinates (positions
// are [longitude, latitude] or [longitude, latitude, z]) and an optional bounding box
// [west, south, east, north].
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXGeometry {
 public:
  HXGeometry() = default;
  HXGeometry(const HXGeometry&) = default;
  HXGeometry& operator=(const HXGeometry&) = default;
  virtual ~HXGeometry() = default;

  // "Point", "Polygon" or "MultiPolygon"; absent when never set.
  const std::optional<std::string>& type() const { return type_; }
  void setType(std::optional<std::string> type) { type_ = std::move(type); }

  // The GeoJSON coordinates; null when never set.
  const nlohmann::json& coordinates() const { return coordinates_; }
  void setCoordinates(nlohmann::json coordinates) { coordinates_ = std::move(coordinates); }

  virtual std::optional<std::vector<double>> bbox() const { return bbox_; }
  void setBbox(std::optional<std::vector<double>> bbox) { bbox_ = std::move(bbox); }

  // A plain geometry record holding copies of the type, coordinates and box (also
  // when this record is a polygon or multipolygon); a point copies as a point.
  virtual std::shared_ptr<HXGeometry> copy() const;

  // "coordinates" (a list) is required; "type" and "bbox" are optional.
  static const corvella::platform::JsonMapping<HXGeometry>& jsonMapping();

 protected:
  std::optional<std::string> type_;
  nlohmann::json coordinates_;
  std::optional<std::vector<double>> bbox_;
};

}  // namespace corvella
