/*
 * Hands out dense numbers for text ids and keeps, per API key, the tables that lead from a text to
 * its number and on to a location object. The static functions find or drop an index in one
 * process-wide table under that table's mutex; the member functions work on a single index under
 * its own mutex. A caller that holds an index by shared pointer can go on using it after it is
 * dropped from the table, but a later lookup of the same key makes a fresh one with other numbers.
 */
#include "Private/data/locations/HXLocationSourceIndex.h"

#include <utility>

#include "platform/foundation/mutex.h"

namespace corvella {

namespace {

struct IndexTable {
  platform::Mutex mutex;  // byAPIKey
  std::map<std::string, std::shared_ptr<HXLocationSourceIndex>> byAPIKey CORVELLA_GUARDED_BY(mutex);
};

IndexTable& indexTable() {
  static IndexTable* table = new IndexTable();  // outlives every static that may use it
  return *table;
}

}  // namespace

std::shared_ptr<HXLocationSourceIndex> HXLocationSourceIndex::current() {
  const auto apiKey = HXServices::currentAPIKey();
  return apiKey ? forAPIKey(*apiKey) : nullptr;
}

std::shared_ptr<HXLocationSourceIndex> HXLocationSourceIndex::forAPIKey(const std::string& apiKey) {
  auto& table = indexTable();
  platform::MutexLock lock(table.mutex);
  // A new key first gets a null slot here, filled on the next line under the same lock, so two
  // threads asking at once get the same index.
  auto& index = table.byAPIKey[apiKey];
  if (!index) index = std::make_shared<HXLocationSourceIndex>();
  return index;
}

void HXLocationSourceIndex::clearAll() { clearAllExceptAPIKey(std::nullopt); }

void HXLocationSourceIndex::clearAllExceptAPIKey(const std::optional<std::string>& apiKey) {
  auto& table = indexTable();
  std::map<std::string, std::shared_ptr<HXLocationSourceIndex>> dropped;
  {
    platform::MutexLock lock(table.mutex);
    for (auto it = table.byAPIKey.begin(); it != table.byAPIKey.end();) {
      // With no key given this test fails for each entry, which is how clearAll empties the table.
      if (apiKey && it->first == *apiKey) {
        ++it;
      } else {
        // The iterator steps on before its node leaves the map, so the loop never advances from an
        // extracted entry. The node moves over without copying the key or the index.
        dropped.insert(table.byAPIKey.extract(it++));
      }
    }
  }
  // The dropped indexes, and the locations they hold, go after the lock is released.
}

std::int32_t HXLocationSourceIndex::currentIntId(const std::optional<std::string>& stringId) {
  // The missing text is tested before the index, so it gives -1 even when no API key is set.
  if (!stringId) return -1;
  const auto index = current();
  return index ? index->intIdforStringId(stringId) : kNoIndexId;
}

HXServices::Locations HXLocationSourceIndex::serviceHooks() {
  HXServices::Locations hooks;
  hooks.setReadableLocationId = [](const std::string& readableId, const std::string& locationId) {
    // Without a current API key there is no index to hold the pair, and it is discarded.
    if (const auto index = current()) index->setReadableLocationId(readableId, locationId);
  };
  hooks.clearKeyScopedTables = [](const std::optional<std::string>& keptApiKey) {
    clearAllExceptAPIKey(keptApiKey);
  };
  return hooks;
}

std::int32_t HXLocationSourceIndex::intIdforStringId(const std::optional<std::string>& stringId) {
  if (!stringId) return -1;
  platform::MutexLock lock(mutex_);
  if (const auto known = locationIdMap_.find(*stringId); known != locationIdMap_.end()) return known->second;
  while (stringIdsByIntId_.count(nextIntId_)) ++nextIntId_;
  // The loop above passes over numbers that stringIdForIntId entered ahead of the counter. If 0
  // was entered there as "0", the first new text gets 1 and the counter moves to 2.
  const std::int32_t id = nextIntId_++;
  const auto entered = locationIdMap_.emplace(*stringId, id).first;
  // The pointer refers to the key inside the map's own node. Rehashing an unordered_map does not
  // move its elements, and nothing erases them, so it stays valid; erasing from locationIdMap_
  // would leave it dangling.
  stringIdsByIntId_.emplace(id, &entered->first);
  return id;
}

std::string HXLocationSourceIndex::stringIdForIntId(std::int32_t intId) {
  std::string text = std::to_string(intId);
  platform::MutexLock lock(mutex_);
  if (const auto known = stringIdsByIntId_.find(intId); known != stringIdsByIntId_.end())
    return *known->second;
  // The decimal text may already name another number (a text id "7" given 0): it keeps that.
  if (intId < 0 || locationIdMap_.count(text)) return text;
  // Entering both directions makes the pair agree later: after a call with 7,
  // intIdforStringId("7") answers 7. The counter is not moved, since handing out ids checks for
  // taken numbers anyway.
  const auto entered = locationIdMap_.emplace(text, intId).first;
  stringIdsByIntId_.emplace(intId, &entered->first);
  return text;
}

std::map<std::string, std::int32_t> HXLocationSourceIndex::locationIdMap() const {
  platform::MutexLock lock(mutex_);
  return {locationIdMap_.begin(), locationIdMap_.end()};
}

void HXLocationSourceIndex::setReadableLocationId(const std::string& readableId,
                                                  const std::string& locationId) {
  platform::MutexLock lock(mutex_);
  // A readable key entered again takes the newer location id.
  readableLocationIdMap_[readableId] = locationId;
}

std::optional<std::string> HXLocationSourceIndex::readableLocationId(const std::string& readableId) const {
  platform::MutexLock lock(mutex_);
  const auto found = readableLocationIdMap_.find(readableId);
  if (found == readableLocationIdMap_.end()) return std::nullopt;
  return found->second;
}

std::map<std::string, std::string> HXLocationSourceIndex::readableLocationIdMap() const {
  platform::MutexLock lock(mutex_);
  return {readableLocationIdMap_.begin(), readableLocationIdMap_.end()};
}

void HXLocationSourceIndex::setLocationForCRLocationId(std::int32_t crLocationId,
                                                       std::shared_ptr<HXLocation> location) {
  // Declared before the lock so that it is destroyed after the unlock: if this was the last
  // reference to the replaced location, its destructor runs outside the mutex.
  std::shared_ptr<HXLocation> previous;
  platform::MutexLock lock(mutex_);
  auto& entry = crLocationIdToHXLocationMap_[crLocationId];
  previous = std::exchange(entry, std::move(location));
}

std::shared_ptr<HXLocation> HXLocationSourceIndex::locationForCRLocationId(std::int32_t crLocationId) const {
  platform::MutexLock lock(mutex_);
  const auto found = crLocationIdToHXLocationMap_.find(crLocationId);
  return found == crLocationIdToHXLocationMap_.end() ? nullptr : found->second;
}

std::shared_ptr<HXLocation> HXLocationSourceIndex::locationForStringId(const std::string& stringId) const {
  platform::MutexLock lock(mutex_);
  const auto known = locationIdMap_.find(stringId);
  if (known == locationIdMap_.end()) return nullptr;
  // The text's number is the key of the location table. Both lookups happen under one lock, and a
  // known text may still have no location, as when it is a type name or a category key.
  const auto location = crLocationIdToHXLocationMap_.find(known->second);
  return location == crLocationIdToHXLocationMap_.end() ? nullptr : location->second;
}

}  // namespace corvella
