/*
 * Matches new clusters to the markers of an earlier list by shared location ids. The constructor
 * walks the members of each old cluster and enters their ids, with the cluster's place, in a hash
 * table. `takeovers` then goes through the new clusters in order and asks `find` for the single
 * free owner of each, marking it taken before the next. The table's keys are views into the
 * locations' own strings, so those ids must stay unchanged while the index is used.
 */
#include "map/redraw/HXClusterMarkerIndex.h"

#include <algorithm>
#include <any>
#include <functional>
#include <string>

namespace corvella {

namespace {

const std::string* idOf(const HXLocationDisplayMetadata& member) {
  const auto& location = member.location();
  return location && location->locationId() ? &*location->locationId() : nullptr;
}

}  // namespace

HXClusterMarkerIndex::HXClusterMarkerIndex(std::vector<Cluster> clusters) : clusters_(std::move(clusters)) {
  std::size_t members = 0;
  for (const auto& cluster : clusters_) members += cluster ? cluster->count() : 0;
  if (members == 0) return;
  // At most half full, so that a probe ends soon.
  std::size_t capacity = 16;
  while (capacity < 2 * members) capacity *= 2;
  slots_.resize(capacity);
  mask_ = capacity - 1;
  for (std::size_t place = 0; place < clusters_.size(); ++place) {
    if (!clusters_[place]) continue;
    for (const auto& member : clusters_[place]->objects()) {
      if (const auto id = idOf(*member)) add(*id, static_cast<std::uint32_t>(place));
    }
  }
}

HXClusterMarkerIndex HXClusterMarkerIndex::ofMarkers(
    const std::vector<std::shared_ptr<platform::Marker>>& markers) {
  std::vector<Cluster> clusters;
  clusters.reserve(markers.size());
  for (const auto& marker : markers) {
    // The copy in `data` has to outlive `cluster`, which points into it. User data of another type
    // gives null, and a null cluster is still pushed so that places keep matching the marker list.
    const auto data = marker ? marker->userData() : std::any();
    const auto* cluster = std::any_cast<Cluster>(&data);
    clusters.push_back(cluster ? *cluster : nullptr);
  }
  return HXClusterMarkerIndex(std::move(clusters));
}

std::size_t HXClusterMarkerIndex::slotOf(std::string_view id, std::size_t hash) const {
  // Ends because a table at most half full has an empty slot; `slots_` must not be empty here.
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    const auto& slot = slots_[i];
    if (slot.place == kNone || (slot.hash == hash && slot.id == id)) return i;
  }
}

void HXClusterMarkerIndex::add(std::string_view id, std::uint32_t place) {
  const auto hash = std::hash<std::string_view>{}(id);
  auto& slot = slots_[slotOf(id, hash)];
  if (slot.place == kNone) {
    slot = {hash, id, place};
    return;
  }
  if (slot.place == place) return;
  auto& places = severalOwners_[id];
  // With owners 1, 4 and 4 again, the slot first holds 1, then kSeveral with 1 and 4 listed, and
  // the last 4 adds nothing.
  if (slot.place != kSeveral) {
    places.push_back(slot.place);
    slot.place = kSeveral;
  }
  if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
}

std::optional<std::size_t> HXClusterMarkerIndex::find(const HXLocationCluster& cluster,
                                                      const std::vector<bool>& taken) const {
  if (slots_.empty()) return std::nullopt;
  std::optional<std::size_t> found;
  const auto meet = [&](std::uint32_t place) {
    // A taken place is passed over, not counted as a second owner: ids owned by 0 and 2 give none
    // while both are free, but 2 once 0 is taken.
    if (place < taken.size() && taken[place]) return true;
    if (found && *found != place) return false;  // ambiguous
    found = place;
    return true;
  };
  for (const auto& member : cluster.objects()) {
    const auto id = idOf(*member);
    if (!id) continue;
    const auto& slot = slots_[slotOf(*id, std::hash<std::string_view>{}(*id))];
    if (slot.place == kNone) continue;
    if (slot.place != kSeveral) {
      if (!meet(slot.place)) return std::nullopt;
      continue;
    }
    for (const auto place : severalOwners_.at(*id)) {
      if (!meet(place)) return std::nullopt;
    }
  }
  return found;
}

std::vector<std::optional<std::size_t>> HXClusterMarkerIndex::takeovers(
    const std::vector<Cluster>& next) const {
  std::vector<bool> taken(clusters_.size(), false);
  std::vector<std::optional<std::size_t>> places;
  places.reserve(next.size());
  for (const auto& cluster : next) {
    places.push_back(cluster ? find(*cluster, taken) : std::nullopt);
    if (places.back()) taken[*places.back()] = true;
  }
  return places;
}

}  // namespace corvella
