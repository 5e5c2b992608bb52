#pragma once
// Small builders and probes shared by the location store and search tests.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/service/location_service.h"
#include "core/store/location_store.h"

namespace CRCommon::testing {

inline TextProperty nameProperty(std::string value) {
  return TextProperty{"en", std::string(NAME), std::move(value)};
}

// An active, searchable indoor location with a name and a small box around (lat, lng).
inline Location makeLocation(std::int32_t id, std::string name, double lat = 0, double lng = 0) {
  Location location;
  location.locationId = id;
  location.parentId = id;
  location.status = kLocationStatusActive | kLocationStatusSearchable;
  if (!name.empty()) location.properties.push_back(nameProperty(std::move(name)));
  location.geometry.position = Coordinate{lat, lng};
  location.geometry.bounds =
      CoordinateBounds{Coordinate{lat + 0.001, lng + 0.001}, Coordinate{lat - 0.001, lng - 0.001}};
  location.isIndoor = true;
  return location;
}

// Indexed word -> how many records of the location stand under it, for one key.
inline std::map<std::string, int> indexedWordsOf(const LocationStore& store, const std::string& key,
                                                 std::int32_t locationId) {
  std::map<std::string, int> words;
  const auto table = store.searchIndex().find(key);
  if (table == store.searchIndex().end()) return words;
  for (const auto& [word, records] : table->second) {
    for (const auto& record : records) {
      if (record.locationId == locationId) ++words[word];
    }
  }
  return words;
}

// (key, word) -> the value lengths of the location's records under it, sorted.
inline std::map<std::pair<std::string, std::string>, std::vector<std::uint64_t>> indexedRecordsOf(
    const LocationStore& store, std::int32_t locationId) {
  std::map<std::pair<std::string, std::string>, std::vector<std::uint64_t>> found;
  for (const auto& [key, words] : store.searchIndex()) {
    for (const auto& [word, records] : words) {
      for (const auto& record : records) {
        if (record.locationId == locationId) found[{key, word}].push_back(record.valueLength);
      }
    }
  }
  for (auto& [entry, lengths] : found) std::sort(lengths.begin(), lengths.end());
  return found;
}

// The stored locations and what searches read of them, in id order, match the stored ids.
inline bool idOrderInStep(const LocationStore& store) {
  const std::size_t size = store.locationIds().size();
  if (store.locationsInIdOrder().size() != size || store.searchRowsInIdOrder().size() != size ||
      store.placesInIdOrder().size() != size || store.nameOrdersInIdOrder().size() != size) {
    return false;
  }
  for (std::size_t i = 0; i < size; ++i) {
    const CRLocation* location = store.findLocation(store.locationIds()[i]);
    if (store.locationsInIdOrder()[i] != location) return false;
    if (store.searchRowsInIdOrder()[i].locationId != location->locationId ||
        store.searchRowsInIdOrder()[i].status != location->status ||
        !(store.placesInIdOrder()[i].position == location->geometry.position)) {
      return false;
    }
  }
  return std::is_sorted(store.locationIds().begin(), store.locationIds().end());
}

// Every id that appears anywhere in the store's tables.
inline bool storeMentions(const LocationStore& store, std::int32_t locationId) {
  if (store.findLocation(locationId)) return true;
  for (const auto& entry : store.locationTree()) {
    if (entry.second == locationId) return true;
  }
  for (const auto& [parent, children] : store.children()) {
    for (const auto child : children) {
      if (child == locationId) return true;
    }
  }
  for (const auto& [key, words] : store.searchIndex()) {
    for (const auto& [word, records] : words) {
      for (const auto& record : records) {
        if (record.locationId == locationId) return true;
      }
    }
  }
  for (const auto id : store.locationIds()) {
    if (id == locationId) return true;
  }
  return false;
}

// A source whose content and status the test sets; it logs the observer calls it gets.
class FakeSource : public LocationSource {
 public:
  explicit FakeSource(std::vector<Location> locations = {},
                      LocationSourceStatus status = LocationSourceStatus::IDLE)
      : locations_(std::move(locations)), status_(status) {}

  std::vector<Location> getLocations() override { return locations_; }
  void addLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) override {
    log.push_back("add");
    observers.push_back(observer);
  }
  void removeLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) override {
    log.push_back("remove");
    std::erase(observers, observer);
  }
  LocationSourceStatus status() override { return status_; }
  std::int32_t sourceId() override { return 0; }

  void setStatus(LocationSourceStatus status) { status_ = status; }

  std::vector<std::string> log;
  std::vector<std::shared_ptr<LocationsObserver>> observers;

 private:
  std::vector<Location> locations_;
  LocationSourceStatus status_;
};

}  // namespace CRCommon::testing
