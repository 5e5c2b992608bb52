#pragma once
// An ordered list of coordinates: an open line or, for the area and containment
// functions, a ring that closes from its last coordinate back to its first.
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/mapkit/location_coordinate.h"

namespace corvella::platform {

class CORVELLA_EXPORT MapPath {
 public:
  MapPath() = default;
  MapPath(std::initializer_list<LocationCoordinate> coordinates) : coordinates_(coordinates) {}
  explicit MapPath(std::vector<LocationCoordinate> coordinates) : coordinates_(std::move(coordinates)) {}

  std::size_t count() const { return coordinates_.size(); }
  const LocationCoordinate& coordinateAtIndex(std::size_t index) const { return coordinates_.at(index); }
  const std::vector<LocationCoordinate>& coordinates() const { return coordinates_; }

  void addCoordinate(const LocationCoordinate& coordinate) { coordinates_.push_back(coordinate); }
  // No effect on an empty path.
  void removeLastCoordinate() {
    if (!coordinates_.empty()) coordinates_.pop_back();
  }

  bool operator==(const MapPath&) const = default;

 private:
  std::vector<LocationCoordinate> coordinates_;
};

}  // namespace corvella::platform
