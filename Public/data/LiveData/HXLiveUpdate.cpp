/*
 * Turns a JSON message and its topic into an update object of the class listed for the topic's
 * domain type, and reads typed values back out of it. The factory settles the topic first, then
 * picks a maker from a table, which constructs the object from both. The property readers work on
 * the decoded properties alone and give zero or false for a value that is absent or of an
 * unsuitable kind, so one odd property does not cost the whole update.
 */
#include "Public/data/LiveData/HXLiveUpdate.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "Public/data/LiveData/HXAvailabilityLiveUpdate.h"
#include "Public/data/LiveData/HXCO2LiveUpdate.h"
#include "Public/data/LiveData/HXCountLiveUpdate.h"
#include "Public/data/LiveData/HXHumidityLiveUpdate.h"
#include "Public/data/LiveData/HXLiveDomainType.h"
#include "Public/data/LiveData/HXOccupancyLiveUpdate.h"
#include "Public/data/LiveData/HXPositionLiveUpdate.h"
#include "Public/data/LiveData/HXTemperatureLiveUpdate.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/text.h"

namespace corvella {
namespace {

// A missing key or a value of another kind gives "", since get<std::string>() on a number or null
// would throw.
std::string textOr(const nlohmann::json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

using Maker = std::function<std::shared_ptr<HXLiveUpdate>(const nlohmann::json&,
                                                          std::shared_ptr<const HXLiveUpdateTopic>)>;

// Gives the constructors of different classes one signature, returning the base pointer, so that
// they fit in one table.
template <class Update>
Maker maker() {
  return [](const nlohmann::json& message, std::shared_ptr<const HXLiveUpdateTopic> topic) {
    return std::make_shared<Update>(message, std::move(topic));
  };
}

}  // namespace

HXLiveUpdate::HXLiveUpdate(const nlohmann::json& message, std::shared_ptr<const HXLiveUpdateTopic> topic)
    : topic_(std::move(topic)) {
  if (!message.is_object()) return;
  itemId_ = textOr(message, "id");
  originSourceId_ = textOr(message, "originSourceId");
  timestamp_ = textOr(message, "timestamp");
  // The member starts as an empty object and is replaced only by another object, so the readers
  // below can search it without checking its kind.
  if (const auto it = message.find("properties"); it != message.end() && it->is_object()) properties_ = *it;
}

std::shared_ptr<HXLiveUpdate> HXLiveUpdate::liveUpdateWithDictionary(
    const nlohmann::json& message, const std::optional<std::string>& topic) {
  if (!message.is_object()) return nullptr;
  std::shared_ptr<HXLiveUpdateTopic> parsed;
  // A topic passed in wins: when its text is refused the result is none, and the message's own
  // "topic" is not tried.
  if (topic) {
    parsed = HXLiveUpdateTopic::initWithTopicString(*topic);
  } else {
    const auto it = message.find("topic");
    parsed = it != message.end() && it->is_string()
                 ? HXLiveUpdateTopic::initWithTopicString(it->get<std::string>())
                 : std::make_shared<HXLiveUpdateTopic>();
  }
  if (!parsed) return nullptr;
  static const std::vector<std::pair<std::string, Maker>> kMakers = {
      {HXLiveDomainType::availability(), maker<HXAvailabilityLiveUpdate>()},
      {HXLiveDomainType::occupancy(), maker<HXOccupancyLiveUpdate>()},
      {HXLiveDomainType::position(), maker<HXPositionLiveUpdate>()},
      {HXLiveDomainType::count(), maker<HXCountLiveUpdate>()},
      {HXLiveDomainType::temperature(), maker<HXTemperatureLiveUpdate>()},
      {HXLiveDomainType::co2(), maker<HXCO2LiveUpdate>()},
      {HXLiveDomainType::humidity(), maker<HXHumidityLiveUpdate>()},
  };
  // `type` refers into the topic, so it must be compared before std::move hands the topic on. A
  // wildcard or unlisted domain type falls through to the plain class.
  if (const auto& type = parsed->domainType())
    for (const auto& [name, make] : kMakers)
      if (*type == name) return make(message, std::move(parsed));
  return std::make_shared<HXLiveUpdate>(message, std::move(parsed));
}

// Returns a copy. A key that holds JSON null gives an optional containing null, unlike the none of
// an absent key.
std::optional<nlohmann::json> HXLiveUpdate::getLiveValueForKey(const std::string& key) const {
  const auto it = properties_.find(key);
  if (it == properties_.end()) return std::nullopt;
  return *it;
}

// Instants are compared because UTC offsets can differ: 12:00+02:00 is 10:00 UTC and so older than
// 10:30Z on the same day, though its text sorts later.
int HXLiveUpdate::compareTimestamps(const std::string& a, const std::string& b) {
  const auto instantA = platform::parseIso8601Instant(a);
  const auto instantB = platform::parseIso8601Instant(b);
  if (instantA && instantB) return *instantA < *instantB ? -1 : (*instantB < *instantA ? 1 : 0);
  if (instantA || instantB) return instantA ? 1 : -1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::optional<double> HXLiveUpdate::numberOf(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return platform::doubleValue(value.get_ref<const std::string&>());
  return std::nullopt;
}

// A nonzero number is true, so 0.5 is too; a text follows platform::boolValue instead of this
// numeric test.
bool HXLiveUpdate::boolProperty(const std::string& key) const {
  const auto it = properties_.find(key);
  if (it == properties_.end()) return false;
  if (it->is_string()) return platform::boolValue(it->get_ref<const std::string&>());
  const auto number = numberOf(*it);
  return number && *number != 0.0;
}

std::int32_t HXLiveUpdate::int32Property(const std::string& key) const {
  const auto it = properties_.find(key);
  if (it == properties_.end()) return 0;
  if (it->is_string()) return platform::intValue(it->get_ref<const std::string&>());
  if (it->is_number_integer()) {
    // Unsigned values are capped before the cast, which would otherwise wrap: 2^64-1 would turn
    // into -1, but is cut to 2^63-1 and then clamped to 2147483647.
    const auto value = it->is_number_unsigned()
                           ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                 it->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                           : it->get<std::int64_t>();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  }
  // Floating-point numbers and booleans arrive here: 3.9 gives 3 and true gives 1, while null, an
  // array or an object gives 0.
  const auto number = numberOf(*it);
  if (!number) return 0;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(platform::clampedInt64(*number),
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

double HXLiveUpdate::doubleProperty(const std::string& key) const {
  const auto it = properties_.find(key);
  if (it == properties_.end()) return 0.0;
  return numberOf(*it).value_or(0.0);
}

}  // namespace corvella
