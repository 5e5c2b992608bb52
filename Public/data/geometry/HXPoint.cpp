/*
 * Reads latitude, longitude and floor from the JSON coordinates on each call instead of caching
 * them, so a change of z shows at once in zIndex and description. Missing or non-numeric values
 * come out as 0, which lets the distance, box and text methods run without checks of their own. In
 * the other direction, parse splits a text at its commas and scans each part separately.
 */
#include "Public/data/geometry/HXPoint.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/foundation/number_text.h"

namespace corvella {

namespace {
constexpr double kHaversineEarthRadiusMeters = 6371000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of a text (after ASCII blanks), in any locale: an
// optional sign, digits with an optional '.' and fraction, an optional exponent. A text
// that does not start with one, or a number beyond a double's range, reads as 0.
double leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && isDigit(text[i]); ++i) ++digits;
  // Digits on both sides of the dot are counted together, so ".5" and "5." get past this check,
  // while "", "-" and "." stop here.
  if (digits == 0) return 0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    // The exponent is taken only when a digit follows it: "2e5x" yields "2e5", but "2e+" falls
    // back to "2".
    if (e < text.size() && isDigit(text[e])) {
      while (e < text.size() && isDigit(text[e])) ++e;
      end = e;
    }
  }
  return corvella::platform::parseNumber(text.substr(start, end - start)).value_or(0);
}

}  // namespace

HXPoint::HXPoint(double lat, double lon) {
  type_ = "Point";
  // The stored order is longitude first, the reverse of the constructor's arguments.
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
  // NaN needs its own test because it fails both range comparisons below. Those must precede the
  // cast, since converting a double outside the int32 range is undefined behaviour. So 2.5 gives
  // 3, -2.5 gives -3 and 1e12 gives 2147483647.
  if (std::isnan(rounded)) return 0;
  if (rounded >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::optional<std::vector<double>> HXPoint::bbox() const {
  return std::vector<double>{lng(), lat(), lng(), lat()};
}

void HXPoint::setZValue(double zValue) {
  if (!coordinates_.is_array() || coordinates_.size() < 2) return;
  // Rebuilding the array adds a z where there was none and drops anything past the third value:
  // [10, 50] with 3 becomes [10, 50, 3].
  coordinates_ = nlohmann::json::array({coordinates_[0], coordinates_[1], zValue});
}

corvella::platform::LocationCoordinate HXPoint::getCoordinate() const { return {lat(), lng()}; }

bool HXPoint::isZero() const {
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  // A point without coordinates passes too, as both values read as 0.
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
  // The atan2 of the two roots is half the central angle, hence the factor 2. Two points one
  // degree of latitude apart on the same meridian come out at about 111195 m.
  return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * kHaversineEarthRadiusMeters;
}

std::string HXPoint::description() const { return latLngString() + "," + std::to_string(zIndex()); }

std::string HXPoint::latLngString() const {
  return corvella::platform::formatFixed(lat(), 6) + "," + corvella::platform::formatFixed(lng(), 6);
}

std::shared_ptr<HXPoint> HXPoint::parse(const std::string& text) {
  std::vector<double> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // After a trailing comma, start equals the text's length, which substr accepts as an empty
    // part. "1,2," therefore gives three parts, the last read as 0, while an empty text gives one
    // part and so no point.
    parts.push_back(leadingNumber(std::string_view(text).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start)));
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
