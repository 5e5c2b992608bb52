#pragma once
// One live value of one item (a location), decoded from one JSON message of the
// live-data service: {"id": item, "originSourceId": ..., "timestamp": ..., "properties":
// {...}}, under a topic whose seventh level names the domain type. The factory makes the
// record class of that type (HXOccupancyLiveUpdate, ...; a plain HXLiveUpdate for a topic
// without a known type), whose values are read from `properties`.
//
// A live update is immutable once made and is handed between threads as it is.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Public/data/LiveData/HXLiveUpdateTopic.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLiveUpdate {
 public:
  // Keeps the topic and decodes the message: `properties` is its "properties" when that is
  // an object, else empty; `itemId`, `timestamp` and `originSourceId` are its "id",
  // "timestamp" and "originSourceId" when those are texts, else "".
  HXLiveUpdate(const nlohmann::json& message, std::shared_ptr<const HXLiveUpdateTopic> topic);
  virtual ~HXLiveUpdate() = default;

  // The update of the message's domain type. The topic is parsed from `topic`, else from
  // the message's "topic" (none: every level a wildcard). None when the message is no
  // JSON object or the topic text is refused (HXLiveUpdateTopic::initWithTopicString).
  static std::shared_ptr<HXLiveUpdate> liveUpdateWithDictionary(const nlohmann::json& message,
                                                                const std::optional<std::string>& topic);

  const std::shared_ptr<const HXLiveUpdateTopic>& topic() const { return topic_; }
  const std::string& itemId() const { return itemId_; }
  const std::string& originSourceId() const { return originSourceId_; }
  const std::string& timestamp() const { return timestamp_; }
  // A JSON object.
  const nlohmann::json& properties() const { return properties_; }
  // The value under `key` in `properties`, or none.
  std::optional<nlohmann::json> getLiveValueForKey(const std::string& key) const;

  // How two timestamps order: as the instants of ISO-8601 texts when both are such texts;
  // as texts (byte by byte) when neither is; a text that is no such instant comes before
  // one that is. Negative when `a` is older, 0 when they are the same, positive otherwise.
  static int compareTimestamps(const std::string& a, const std::string& b);

 protected:
  // The property read as a boolean, a 32-bit integer or a double: a number as it is (an
  // integer cut and held to the 32-bit range), a text read for the number it begins
  // with, a JSON boolean as 1 or 0; false or 0 when absent or of another kind.
  bool boolProperty(const std::string& key) const;
  std::int32_t int32Property(const std::string& key) const;
  double doubleProperty(const std::string& key) const;
  // A JSON number, boolean (1 or 0) or number text as a double; none for anything else.
  CORVELLA_HIDDEN static std::optional<double> numberOf(const nlohmann::json& value);

 private:
  std::shared_ptr<const HXLiveUpdateTopic> topic_;
  std::string itemId_;
  std::string originSourceId_;
  std::string timestamp_;
  nlohmann::json properties_ = nlohmann::json::object();
};

}  // namespace corvella
