/*
 * Converts between level values and topic text, and compares topics. The factories fill a Levels
 * record through a table of member pointers and validate it as a whole; the builders check just
 * the level they change and go through a virtual maker, so that a derived class keeps its type.
 * Text, equality, hash and criteria matching all depend on datasetId(), which looks up the current
 * data set on demand and remembers its id under a lock.
 */
#include "Public/data/LiveData/HXLiveUpdateTopic.h"

#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "Private/data/datasets/HXDataSetCache.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Public/data/entry/Corvella.h"
#include "platform/net/url_text.h"

namespace corvella {
namespace {

// A data-set id shorter than this stands for the current data set.
constexpr std::size_t kFullDatasetIdLength = 24;

using LevelField = std::optional<std::string> HXLiveUpdateTopic::Levels::*;
// The order is that of the topic text, and the code below relies on it: index 0 is the data set, 6
// the domain type, and the first six line up with kKeys.
constexpr std::array<LevelField, 7> kLevelsInOrder = {
    &HXLiveUpdateTopic::Levels::datasetId,  &HXLiveUpdateTopic::Levels::venueId,
    &HXLiveUpdateTopic::Levels::buildingId, &HXLiveUpdateTopic::Levels::floorId,
    &HXLiveUpdateTopic::Levels::roomId,     &HXLiveUpdateTopic::Levels::locationId,
    &HXLiveUpdateTopic::Levels::domainType};

// Keeps empty elements: "D//F" gives "D", "" and "F", and an empty text gives one empty element,
// so the result has at least one part.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto slash = text.find('/', start);
    parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

}  // namespace

// A mutex cannot be copied, so the copy has its own, and the resolved id is read under the other
// topic's lock.
HXLiveUpdateTopic::HXLiveUpdateTopic(const HXLiveUpdateTopic& other)
    : HXSubscriptionTopic(other), levels_(other.levels_), resolvedDataset_(other.resolvedDataset()) {}

std::optional<std::string> HXLiveUpdateTopic::resolvedDataset() const {
  platform::MutexLock lock(datasetMutex_);
  return resolvedDataset_;
}

bool HXLiveUpdateTopic::isValidLevel(const std::string& value) {
  // The explicit length 4 is needed: without it the view would end before the NUL, and a level
  // holding one would pass.
  return !value.empty() && value.find_first_of(std::string_view("/+#\0", 4)) == std::string::npos;
}

bool HXLiveUpdateTopic::validLevels(const Levels& levels) {
  for (const auto field : kLevelsInOrder) {
    const auto& level = levels.*field;
    if (level && !isValidLevel(*level)) return false;
  }
  return true;
}

std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::makeWithLevels(
    Levels levels, std::optional<std::string> resolvedDataset) const {
  // The constructor is protected, so std::make_shared could not call it. The levels are not
  // checked here; the caller must have done that.
  return std::shared_ptr<HXLiveUpdateTopic>(
      new HXLiveUpdateTopic(std::move(levels), std::move(resolvedDataset)));
}

std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::initWithLevels(Levels levels) {
  if (!validLevels(levels)) return nullptr;
  return std::shared_ptr<HXLiveUpdateTopic>(new HXLiveUpdateTopic(std::move(levels)));
}

// "D/+/B" sets the data set and the building, while "D//B" stores an empty venue, which
// initWithLevels then refuses. A "#" counts for its own level only, so elements after it are still
// read.
std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::initWithTopicString(const std::string& text) {
  const auto parts = split(text);
  Levels levels;
  for (std::size_t i = 0; i < kLevelsInOrder.size() && i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // A whole wildcard element is a wildcard level; an empty data-set element is the
    // current data set, as the text of a topic whose data set is not known yet has it.
    if (part == "+" || part == "#" || (i == 0 && part.empty())) continue;
    levels.*kLevelsInOrder[i] = part;
  }
  return initWithLevels(std::move(levels));
}

std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::initWithJsonValue(const nlohmann::json& value) {
  if (!value.is_object()) return nullptr;
  static constexpr std::array<const char*, 6> kKeys = {"datasetId", "venueId", "buildingId",
                                                       "floorId",   "roomId",  "locationId"};
  Levels levels;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const auto it = value.find(kKeys[i]);
    if (it == value.end() || !it->is_string()) continue;
    // Unlike in a topic text, a "+" or an empty "datasetId" is stored as it is, and initWithLevels
    // then refuses the whole value.
    levels.*kLevelsInOrder[i] = it->get<std::string>();
  }
  return initWithLevels(std::move(levels));
}

std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::withLevel(
    LevelField level, const std::optional<std::string>& value) const {
  if (value && !isValidLevel(*value)) return nullptr;
  Levels levels = levels_;
  levels.*level = value;
  // The data set resolved for this topic stays with it unless the data set changes.
  return makeWithLevels(std::move(levels), level == &Levels::datasetId ? std::nullopt : resolvedDataset());
}

std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::dataset(const std::optional<std::string>& id) const {
  return withLevel(&Levels::datasetId, id);
}
std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::venue(const std::optional<std::string>& id) const {
  return withLevel(&Levels::venueId, id);
}
std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::building(const std::optional<std::string>& id) const {
  return withLevel(&Levels::buildingId, id);
}
std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::floor(const std::optional<std::string>& id) const {
  return withLevel(&Levels::floorId, id);
}
std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::room(const std::optional<std::string>& id) const {
  return withLevel(&Levels::roomId, id);
}
std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::location(const std::optional<std::string>& id) const {
  return withLevel(&Levels::locationId, id);
}
std::shared_ptr<HXLiveUpdateTopic> HXLiveUpdateTopic::domainType(
    const std::optional<std::string>& type) const {
  return withLevel(&Levels::domainType, type);
}

std::string HXLiveUpdateTopic::datasetId() const {
  // A full id needs no lock, as the levels are const.
  if (levels_.datasetId && levels_.datasetId->size() >= kFullDatasetIdLength) return *levels_.datasetId;
  platform::MutexLock lock(datasetMutex_);
  if (resolvedDataset_) return *resolvedDataset_;
  // A lookup without a usable id is not remembered, so the next call asks again. The validity
  // check keeps an id holding "/" from shifting the levels of the text.
  if (auto dataSet = Corvella::dataSetCacheManager()->dataSetForCurrentCorvellaAPIKey()) {
    auto real = dataSet->realDatasetId();
    if (real && isValidLevel(*real)) {
      resolvedDataset_ = *real;
      return *real;
    }
  }
  return {};
}

// With only venue V and floor F set, the parts are D, V, +, F, +, +, +. The last three are dropped
// and, as fewer than seven remain, "#" is added: "D/V/+/F/#". A set domain type stops the dropping
// at once. While the data set is unknown the text starts with "/".
std::string HXLiveUpdateTopic::topicString() const {
  std::vector<std::string> parts;
  parts.push_back(datasetId());
  for (std::size_t i = 1; i < kLevelsInOrder.size(); ++i)
    parts.push_back((levels_.*kLevelsInOrder[i]).value_or("+"));
  while (parts.size() > 1 && parts.back() == "+") parts.pop_back();
  if (parts.size() < kLevelsInOrder.size()) parts.push_back("#");
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "/" : "") + parts[i];
  return text;
}

std::string HXLiveUpdateTopic::topicStringUrlEscaped() const {
  return platform::percentEncodeQueryValue(topicString(), "/");
}

bool HXLiveUpdateTopic::matchesCriteria(const HXLiveUpdateTopic& criteria) const {
  if (criteria.datasetId() != datasetId()) return false;
  // Ends at index 5, before the domain type. Optionals are compared, so a level the criteria names
  // does not match a topic that leaves it a wildcard.
  for (std::size_t i = 1; i + 1 < kLevelsInOrder.size(); ++i) {
    const auto& wanted = criteria.levels_.*kLevelsInOrder[i];
    if (wanted && wanted != levels_.*kLevelsInOrder[i]) return false;
  }
  return true;
}

// Hashes the text that isEqual compares, so that equal topics hash alike.
std::size_t HXLiveUpdateTopic::hash() const { return std::hash<std::string>{}(topicString()); }

}  // namespace corvella
