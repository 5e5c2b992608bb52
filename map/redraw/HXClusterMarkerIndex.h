#pragma once
// The cluster markers of one list by the ids of their clusters' locations, so that a new
// cluster finds the one marker it may take over with one look-up per member.
//
// The index keeps the clusters it was made of, and reads their locations' ids in place.
// Once made it is only read, so the marker redraw queue may make it and the main thread
// use it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "map/redraw/HXLocationCluster.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/map_marker.h"

namespace corvella {

class CORVELLA_EXPORT HXClusterMarkerIndex {
 public:
  using Cluster = std::shared_ptr<HXLocationCluster>;

  // The clusters by their places in a list of markers; none where a marker shows none.
  explicit HXClusterMarkerIndex(std::vector<Cluster> clusters);
  // The index of the clusters the markers show (their user data).
  static HXClusterMarkerIndex ofMarkers(const std::vector<std::shared_ptr<platform::Marker>>& markers);

  // The one place not `taken` whose cluster shares a location with `cluster`; none when no
  // place or more than one does.
  std::optional<std::size_t> find(const HXLocationCluster& cluster, const std::vector<bool>& taken) const;
  // For each cluster of `next` in order: the place it takes over, none for a new marker.
  // A place is taken once; the clusters after it no longer find it.
  std::vector<std::optional<std::size_t>> takeovers(const std::vector<Cluster>& next) const;

  const std::vector<Cluster>& clusters() const { return clusters_; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint32_t kSeveral = UINT32_MAX - 1;
  // One id and its owner in an open-addressed table (one allocation for all ids, probed
  // linearly from the id's hash).
  struct Slot {
    std::size_t hash = 0;
    std::string_view id;
    std::uint32_t place = kNone;
  };
  // The place of the id's slot, or of the empty slot where it would go.
  std::size_t slotOf(std::string_view id, std::size_t hash) const;
  void add(std::string_view id, std::uint32_t place);

  std::vector<Cluster> clusters_;
  // An id almost always has one owner, kept in its slot; the places of ids of several
  // clusters are listed aside.
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> severalOwners_;
};

}  // namespace corvella
