#pragma once
// A live-data topic: seven levels, data set / venue / building / floor / room / location /
// domain type, under which the live-data service publishes the values of items. A level
// without a value is a wildcard. As text ("D/V/+/F/#") a missing level is "+", trailing
// missing levels collapse into "#".
//
// A topic is an immutable value: the builders return a new topic. A level is an id of two
// or more characters or of one; a level that is empty or holds "/", "+", "#" or NUL is
// refused (the factories answer none), so no text from a message or a caller can widen
// or redirect a subscription. Only a whole "+" or "#" level of a topic text means a
// wildcard.
//
// The data set: a stored id of 24 characters or more is the backend's data-set id. A
// shorter one (or none) stands for the current data set: the first read that finds that
// data set's real id keeps it, once and under a lock, and every later read gives it.
// Until then the data-set level is empty and the topic is not subscribed.
//
// Two topics are equal when their texts are equal. Safe from any thread.
#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Public/data/LiveData/HXSubscriptionTopic.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXLiveTopicCriteria;

class CORVELLA_EXPORT HXLiveUpdateTopic : public HXSubscriptionTopic {
 public:
  // The seven levels; none: a wildcard level (the data set: the current one).
  struct Levels {
    std::optional<std::string> datasetId;
    std::optional<std::string> venueId;
    std::optional<std::string> buildingId;
    std::optional<std::string> floorId;
    std::optional<std::string> roomId;
    std::optional<std::string> locationId;
    std::optional<std::string> domainType;
    bool operator==(const Levels&) const = default;
  };

  // Every level a wildcard, the data set the current one.
  HXLiveUpdateTopic() : HXLiveUpdateTopic(Levels{}) {}
  HXLiveUpdateTopic(const HXLiveUpdateTopic& other);
  HXLiveUpdateTopic& operator=(const HXLiveUpdateTopic&) = delete;

  // From levels; none when one of them is refused.
  static std::shared_ptr<HXLiveUpdateTopic> initWithLevels(Levels levels);
  // From a topic text split at "/": the data set, then the other six levels; missing
  // elements and whole "+" or "#" elements are wildcards, elements past the seventh are
  // ignored. None when an element is empty or holds "+", "#" or NUL within other text.
  static std::shared_ptr<HXLiveUpdateTopic> initWithTopicString(const std::string& text);
  // From a JSON object's "datasetId", "venueId", "buildingId", "floorId", "roomId" and
  // "locationId" (texts; anything else counts as missing); the domain type is not read.
  // None for a value that is no object, or when a level is refused.
  static std::shared_ptr<HXLiveUpdateTopic> initWithJsonValue(const nlohmann::json& value);

  // The level setters of a value: a copy of this topic (of its own class) with the level
  // changed; none: a wildcard. Nullptr when the value is refused.
  std::shared_ptr<HXLiveUpdateTopic> dataset(const std::optional<std::string>& id) const;
  std::shared_ptr<HXLiveUpdateTopic> venue(const std::optional<std::string>& id) const;
  std::shared_ptr<HXLiveUpdateTopic> building(const std::optional<std::string>& id) const;
  std::shared_ptr<HXLiveUpdateTopic> floor(const std::optional<std::string>& id) const;
  std::shared_ptr<HXLiveUpdateTopic> room(const std::optional<std::string>& id) const;
  std::shared_ptr<HXLiveUpdateTopic> location(const std::optional<std::string>& id) const;
  std::shared_ptr<HXLiveUpdateTopic> domainType(const std::optional<std::string>& type) const;

  // The data set as resolved above; "" while no data-set id is known.
  std::string datasetId() const;
  const std::optional<std::string>& venueId() const { return levels_.venueId; }
  const std::optional<std::string>& buildingId() const { return levels_.buildingId; }
  const std::optional<std::string>& floorId() const { return levels_.floorId; }
  const std::optional<std::string>& roomId() const { return levels_.roomId; }
  const std::optional<std::string>& locationId() const { return levels_.locationId; }
  const std::optional<std::string>& domainType() const { return levels_.domainType; }

  // "D/V/B/F/R/L/T"; wildcards as described above.
  std::string topicString() const override;
  // The text as a URL query value: "+", "/" and "#" are always encoded, and so is
  // everything that could end or change the value.
  std::string topicStringUrlEscaped() const;
  std::string debugDescription() const { return topicString(); }

  // Whether the topic lies under the criteria: the same data set, and the criteria's
  // venue, building, floor, room and location each a wildcard or equal to the topic's.
  // The domain type is not compared.
  bool matchesCriteria(const HXLiveUpdateTopic& criteria) const;

  bool isEqual(const HXLiveUpdateTopic& other) const { return topicString() == other.topicString(); }
  bool operator==(const HXLiveUpdateTopic& other) const { return isEqual(other); }
  std::size_t hash() const;

  // Whether a level value may stand in a topic: not empty, no "/", "+", "#" or NUL.
  static bool isValidLevel(const std::string& value);

 protected:
  explicit HXLiveUpdateTopic(Levels levels, std::optional<std::string> resolvedDataset = std::nullopt)
      : levels_(std::move(levels)), resolvedDataset_(std::move(resolvedDataset)) {}
  // A new topic of this object's class with these levels and this resolved data set.
  virtual std::shared_ptr<HXLiveUpdateTopic> makeWithLevels(Levels levels,
                                                            std::optional<std::string> resolvedDataset) const;
  static bool validLevels(const Levels& levels);

 private:
  std::shared_ptr<HXLiveUpdateTopic> withLevel(std::optional<std::string> Levels::*level,
                                               const std::optional<std::string>& value) const;
  std::optional<std::string> resolvedDataset() const;

  const Levels levels_;
  mutable platform::Mutex datasetMutex_;  // resolvedDataset_
  mutable std::optional<std::string> resolvedDataset_ CORVELLA_GUARDED_BY(datasetMutex_);
};

}  // namespace corvella
