/*
 * Keeps a list of records together with each record's link to its cluster and its target opacity.
 * `addObject` and `removeObject` change these together, and the plural methods and `unCluster` go
 * through them, so a record that moves leaves its old list. The remaining methods work from the
 * current members, with only the id set cached between calls. Clusters must be owned by a shared
 * pointer, as joining and leaving use the object's own.
 */
#include "map/redraw/HXLocationCluster.h"

#include <algorithm>
#include <cstdio>

namespace corvella {

void HXLocationCluster::addObject(const Record& record) {
  if (!record) return;
  const auto previous = record->cluster();
  if (previous.get() == this) {
    if (std::find(members_.begin(), members_.end(), record) == members_.end()) members_.push_back(record);
    return;
  }
  // Leaving the old cluster comes first: it sets the opacity to 1 and clears the link, which would
  // undo the two settings below.
  if (previous) previous->removeObject(record);
  members_.push_back(record);
  record->setTargetAlpha(0);
  record->setCluster(weak_from_this());
  locationIds_.reset();
}

void HXLocationCluster::addObjects(const std::vector<Record>& records) {
  for (const auto& record : records) addObject(record);
}

// `record` must not refer to an element of `members_`: the erase shifts the list, and the lines
// after it still use the reference.
void HXLocationCluster::removeObject(const Record& record) {
  if (!record || record->cluster() != shared_from_this()) return;
  members_.erase(std::remove(members_.begin(), members_.end(), record), members_.end());
  record->setTargetAlpha(1.0);
  record->setCluster({});
  locationIds_.reset();
}

void HXLocationCluster::removeObjects(const std::vector<Record>& records) {
  for (const auto& record : records) removeObject(record);
}

void HXLocationCluster::unCluster() {
  // A copy: leaving changes the member list.
  removeObjects(std::vector<Record>(members_));
}

std::vector<std::shared_ptr<HXLocation>> HXLocationCluster::locations() const {
  std::vector<std::shared_ptr<HXLocation>> locations;
  for (const auto& record : members_) {
    const auto& location = record->location();
    // Compared by pointer, so two location objects with the same id both stay, while
    // `locationIdsInCluster` holds that id once.
    if (location && std::find(locations.begin(), locations.end(), location) == locations.end()) {
      locations.push_back(location);
    }
  }
  return locations;
}

const std::set<std::string>& HXLocationCluster::locationIdsInCluster() const {
  // Filled on the first call although the method is const, so even two readers must not run at
  // once.
  if (!locationIds_) {
    locationIds_.emplace();
    for (const auto& record : members_) {
      if (record->location() && record->location()->locationId()) {
        locationIds_->insert(*record->location()->locationId());
      }
    }
  }
  return *locationIds_;
}

platform::LocationCoordinate HXLocationCluster::clusterAnchor() const {
  if (members_.empty()) return platform::kLocationCoordinateInvalid;
  double latitude = 0;
  double longitude = 0;
  for (const auto& record : members_) {
    latitude += record->coordinate().latitude;
    longitude += record->coordinate().longitude;
  }
  const auto n = static_cast<double>(members_.size());
  return {latitude / n, longitude / n};
}

platform::Point HXLocationCluster::clusterPosition() const {
  if (members_.empty()) return {};
  double x = 0;
  double y = 0;
  for (const auto& record : members_) {
    x += record->markerPoint().x;
    y += record->markerPoint().y;
  }
  const auto n = static_cast<double>(members_.size());
  // Uses the size as set now, so the size has to be set first: points (100, 100) and (140, 120)
  // with 44 x 44 give (98, 88).
  return {x / n - clusterSize_.width * 0.5, y / n - clusterSize_.height * 0.5};
}

std::optional<std::string> HXLocationCluster::clusteringId() const {
  return members_.empty() ? std::nullopt : members_.front()->clusteringId();
}

std::int64_t HXLocationCluster::displayRank() const {
  return members_.empty() ? 0 : members_.front()->displayRank().value_or(0);
}

double HXLocationCluster::areaOfClusteredLocations() const {
  double area = 0;
  for (const auto& record : members_) area += record->area();
  return area;
}

std::string HXLocationCluster::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string text = std::string("<HXLocationCluster ") + address + ": " + HXRectText(clusterRect());
  for (const auto& record : members_) text += "\n  " + record->debugDescription();
  return text + (members_.empty() ? ">" : "\n>");
}

}  // namespace corvella
