#pragma once
// One position of the user, as a position provider hands it to its delegate (the map
// control): where (latitude, longitude and, as the point's third value, the floor index)
// and named values of the position in `properties`.
//
// Keys of `properties` the SDK reads or writes: "headingdegrees" (heading in degrees),
// "probability" (the accuracy radius in metres), "roundtrip", "age" (whole seconds since
// the position was measured; negative when the measurement's time lies ahead of this
// device's clock) and "floor" (the floor index). Each is a number; a text holding exactly
// one number is read as that number.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Public/data/geometry/HXPoint.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class HXPositionProvider;

class CORVELLA_EXPORT HXPositionResult {
 public:
  using Properties = std::map<std::string, nlohmann::json>;

  // No geometry, empty properties, heading available.
  HXPositionResult() = default;

  // A position message of the wireless positioning service (JSON): "latitude" and
  // "longitude" (numbers), "floorIndex" (the floor as a number or a numeric text; its whole
  // part), "confidenceFactor" (a number, in feet: the probability becomes F / sqrt(2) in
  // metres) and "timestamp" (UTC ISO-8601 text: the age in whole seconds from then to now).
  // Missing or mistyped values give 0 for the coordinates and the floor, and no probability
  // or age; the heading is not available. None when the bytes are not a JSON object.
  static std::shared_ptr<HXPositionResult> initWithWirelessPositionData(std::string_view data);

  // The position, its third value the floor index; none when never set.
  const std::shared_ptr<HXPoint>& geometry() const { return geometry_; }
  void setGeometry(std::shared_ptr<HXPoint> v) { geometry_ = std::move(v); }
  // Whether the heading in the properties may be used.
  bool headingAvailable() const { return headingAvailable_; }
  void setHeadingAvailable(bool v) { headingAvailable_ = v; }
  const Properties& properties() const { return properties_; }
  Properties& properties() { return properties_; }
  void setProperties(Properties v) { properties_ = std::move(v); }
  // A kind of position, named by the provider.
  const std::optional<std::string>& type() const { return type_; }
  void setType(std::optional<std::string> v) { type_ = std::move(v); }
  // The provider that made the position, held weakly; not read from JSON.
  const std::weak_ptr<HXPositionProvider>& provider() const { return provider_; }
  void setProvider(std::weak_ptr<HXPositionProvider> v) { provider_ = std::move(v); }

  // "headingdegrees", else 0.
  double getHeadingDegrees() const;
  // "probability", else 0.
  double getProbability() const;
  // "roundtrip", else not-a-number.
  double getRoundtrip() const;
  // "age" (its whole part), else none.
  std::optional<std::int64_t> getAge() const;
  // "floor"; else the geometry's third value when it has one; else none.
  std::optional<double> getFloor() const;
  void setHeadingDegrees(double degrees);
  void setProbability(double metres);

  // By property name: "geometry", "headingAvailable", "properties" (an object), "type".
  static const corvella::platform::JsonMapping<HXPositionResult>& jsonMapping();

 private:
  // The number under `key` in the properties, or none.
  std::optional<double> number(const std::string& key) const;

  std::shared_ptr<HXPoint> geometry_;
  bool headingAvailable_ = true;
  Properties properties_;
  std::optional<std::string> type_;
  std::weak_ptr<HXPositionProvider> provider_;
};

}  // namespace corvella
