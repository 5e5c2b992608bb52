/*
 * Builds a position from a wireless positioning message and reads the named numbers of a position
 * back from its property map. The factory writes only the properties it can derive, and the
 * getters decide what an absent one means: zero, not-a-number or none. They read through the JSON
 * mapping's own number readers, so a stored value those cannot read counts as absent.
 */
#include "Public/data/positioning/HXPositionResult.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Public/data/text/HXDateText.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/text.h"

namespace corvella {

using namespace corvella::platform;

namespace {

constexpr char kHeadingKey[] = "headingdegrees";
constexpr char kProbabilityKey[] = "probability";
constexpr char kRoundtripKey[] = "roundtrip";
constexpr char kAgeKey[] = "age";
constexpr char kFloorKey[] = "floor";
constexpr double kFeetPerMetre = 3.2808;

// The floor of a wireless position message: the whole part of a number or of a numeric
// text (its leading integer), held within 32 bits; 0 for anything else.
double wirelessFloorIndex(const nlohmann::json* value) {
  if (!value) return 0;
  if (value->is_string()) return intValue(value->get_ref<const std::string&>());
  if (value->is_number()) {
    // Clamped twice, first to 64 and then to 32 bits, so that no conversion overflows: 2.9 gives 2
    // and 5000000000 gives 2147483647.
    const std::int64_t whole = clampedInt64(value->get<double>());
    return static_cast<double>(std::clamp<std::int64_t>(whole, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
  }
  return 0;
}

// Unlike the floor, a coordinate sent as text is not converted and gives 0.
double numberOrZero(const nlohmann::json& message, const char* key) {
  auto it = message.find(key);
  return it != message.end() && it->is_number() ? it->get<double>() : 0;
}

}  // namespace

std::shared_ptr<HXPositionResult> HXPositionResult::initWithWirelessPositionData(std::string_view data) {
  const auto message = parseJson(data);
  if (!message || !message->is_object()) return nullptr;
  auto result = std::make_shared<HXPositionResult>();
  const auto floorIt = message->find("floorIndex");
  const double floor = wirelessFloorIndex(floorIt == message->end() ? nullptr : &*floorIt);
  // The floor goes in as the point's third value and not as a "floor" property, so getFloor finds
  // it through its fallback.
  result->geometry_ = std::make_shared<HXPoint>(numberOrZero(*message, "latitude"),
                                                numberOrZero(*message, "longitude"), floor);
  if (auto it = message->find("confidenceFactor"); it != message->end() && it->is_number()) {
    // The service's confidence is the side of a square in feet; the radius kept is half its
    // diagonal, in metres.
    const double halfSide = 0.5 * it->get<double>();
    // For a confidence of 100 feet the half side is 50, the half diagonal sqrt(2 * 50 * 50) =
    // 70.71 feet, and the radius 70.71 / 3.2808 = 21.55 metres.
    result->setProbability(std::sqrt(2 * halfSide * halfSide) / kFeetPerMetre);
  }
  if (auto it = message->find("timestamp"); it != message->end() && it->is_string()) {
    if (auto measured = hx_fromUtcIso8601(it->get<std::string>())) {
      // Signed: a measurement stamped ahead of this device's clock has a negative age.
      const auto age = std::chrono::duration_cast<std::chrono::seconds>(clock().wallNow() - *measured);
      result->properties_[kAgeKey] = static_cast<std::int64_t>(age.count());
    }
  }
  // The member starts as true, so it has to be cleared here: no heading is stored, and
  // getHeadingDegrees would answer 0 as if it were one.
  result->headingAvailable_ = false;
  return result;
}

std::optional<double> HXPositionResult::number(const std::string& key) const {
  auto it = properties_.find(key);
  double value = 0;
  if (it == properties_.end() || !json_mapping_detail::readNumber(it->second, value)) return std::nullopt;
  return value;
}

double HXPositionResult::getHeadingDegrees() const { return number(kHeadingKey).value_or(0.0); }

double HXPositionResult::getProbability() const { return number(kProbabilityKey).value_or(0.0); }

double HXPositionResult::getRoundtrip() const {
  // Not-a-number compares unequal even to itself, so callers have to test the result with
  // std::isnan.
  return number(kRoundtripKey).value_or(std::numeric_limits<double>::quiet_NaN());
}

// None keeps an unknown age apart from an age of 0 seconds.
std::optional<std::int64_t> HXPositionResult::getAge() const {
  auto it = properties_.find(kAgeKey);
  std::int64_t age = 0;
  if (it == properties_.end() || !json_mapping_detail::readInteger(it->second, age)) return std::nullopt;
  return age;
}

std::optional<double> HXPositionResult::getFloor() const {
  if (auto floor = number(kFloorKey)) return floor;
  // The size is checked before z() is read, so a point with only two coordinates gives none and
  // not floor 0.
  if (geometry_ && geometry_->coordinates().is_array() && geometry_->coordinates().size() >= 3)
    return geometry_->z();
  return std::nullopt;
}

void HXPositionResult::setHeadingDegrees(double degrees) { properties_[kHeadingKey] = degrees; }

void HXPositionResult::setProbability(double metres) { properties_[kProbabilityKey] = metres; }

const JsonMapping<HXPositionResult>& HXPositionResult::jsonMapping() {
  // Built on the first call and shared from then on; C++ makes this initialization safe across
  // threads.
  static const JsonMapping<HXPositionResult> mapping{
      {"geometry", &HXPositionResult::geometry_},
      {"headingAvailable", &HXPositionResult::headingAvailable_},
      {"properties", &HXPositionResult::properties_},
      {"type", &HXPositionResult::type_},
  };
  return mapping;
}

}  // namespace corvella
