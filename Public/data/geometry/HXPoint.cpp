#include "Public/data/geometry/HXPoint.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace corvella {

namespace {
constexpr double kHaversineEarthRadiusMeters = 6371000;
}

HXPoint::HXPoint(double lat, double lon) {
  type_ = "Point";
  coordinates_ = nlohmann::json::array({lon, lat});
}

HXPoint::HXPoint(double lat, double lon, double zValue) {
  type_ = "Point";
  coordinates_ = nlohmann::json::array({lon, lat, zValue});
}

double HXPoint::coordinateValue(std::size_t index) const {
  if (!coordinates_.is_array() || coordinates_.size() <= index || !coordinates_[index].is_number()) return 0;
  return coordinates_[index].get<double>();
}

double HXPoint::lat() const { return coordinateValue(1); }
double HXPoint::lng() const { return coordinateValue(0); }
double HXPoint::z() const { return coordinateValue(2); }

std::int32_t HXPoint::zIndex() const {
  const double rounded = std::round(z());  // halves away from zero
  if (rounded >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::optional<std::vector<double>> HXPoint::bbox() const {
  return std::vector<double>{lng(), lat(), lng(), lat()};
}

void HXPoint::setZValue(double zValue) {
  if (!coordinates_.is_array() || coordinates_.size() < 2) return;
  coordinates_ = nlohmann::json::array({coordinates_[0], coordinates_[1], zValue});
}

corvella::platform::LocationCoordinate HXPoint::getCoordinate() const { return {lat(), lng()}; }

bool HXPoint::isZero() const {
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  return std::fabs(lat()) <= epsilon && std::fabs(lng()) <= epsilon;
}

double HXPoint::getRad(double degrees) { return degrees * 0.017453292519943295; }

double HXPoint::distanceTo(const HXPoint& other) const {
  const double dLat = getRad(other.lat() - lat());
  const double dLng = getRad(other.lng() - lng());
  const double sinLat = std::sin(dLat / 2);
  const double sinLng = std::sin(dLng / 2);
  const double a =
      sinLat * sinLat + sinLng * sinLng * std::cos(getRad(lat())) * std::cos(getRad(other.lat()));
  return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * kHaversineEarthRadiusMeters;
}

std::string HXPoint::description() const {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%f,%f,%d", lat(), lng(), zIndex());
  return buffer;
}

std::string HXPoint::latLngString() const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%f,%f", lat(), lng());
  return buffer;
}

std::shared_ptr<HXPoint> HXPoint::parse(const std::string& text) {
  std::vector<double> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    parts.push_back(std::strtod(part.c_str(), nullptr));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2) return nullptr;
  if (parts.size() == 2) return std::make_shared<HXPoint>(parts[0], parts[1]);
  return std::make_shared<HXPoint>(parts[0], parts[1], parts[2]);
}

std::shared_ptr<HXGeometry> HXPoint::copy() const {
  auto copied = std::make_shared<HXPoint>();
  copied->coordinates_ = coordinates_;
  return copied;
}

const corvella::platform::JsonMapping<HXPoint>& HXPoint::jsonMapping() {
  static const corvella::platform::JsonMapping<HXPoint> mapping{HXGeometry::jsonMapping(), {}};
  return mapping;
}

}  // namespace corvella
