// The clustering engine (location_clustering_engine_impl.h). Benchmark:
// bench/core_clustering.cpp. Plain reference: the walk through every pass of
// tests/core/clustering/clus_reference_test.cpp.
#include "core/clustering/location_clustering_engine_impl.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/clustering/clustering_run.h"
#include "core/clustering/location_cluster_impl.h"
#include "platform/foundation/mutex.h"

namespace CRCommon {
namespace {

// The box a marker takes part with, or nothing for a marker that cannot be placed.
std::optional<ScreenBox> clusterableMarkerBox(const LocationDisplayMetadata& record) {
  const Rect& rect = record.markerImageRect;
  if (!std::isfinite(record.markerPoint.x) || !std::isfinite(record.markerPoint.y) ||
      !std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height)) {
    return std::nullopt;
  }
  const ScreenBox box{rect.x, rect.y, rect.x + std::max(rect.width, 0.0),
                      rect.y + std::max(rect.height, 0.0)};
  if (!std::isfinite(box.maxX) || !std::isfinite(box.maxY)) return std::nullopt;
  return box;
}

// A group of markers: one display rank and one clustering id.
struct GroupKey {
  int32_t displayRank;
  std::string_view clusteringId;
  bool operator==(const GroupKey&) const = default;
  // Groups come by display rank, then by clustering id byte by byte.
  bool operator<(const GroupKey& other) const {
    return displayRank != other.displayRank ? displayRank < other.displayRank
                                            : clusteringId < other.clusteringId;
  }
};

struct GroupKeyHash {
  std::size_t operator()(const GroupKey& key) const {
    return std::hash<std::string_view>{}(key.clusteringId) * 31 + std::hash<int32_t>{}(key.displayRank);
  }
};

// Numbers the groups of the records in the order they first appear. Markers usually come
// group by group, so each is first compared with the one before it. The keys view the
// records' clustering ids, so the records must outlive the numbering.
class GroupNumbering {
 public:
  uint32_t groupOf(const LocationDisplayMetadata& record) {
    const GroupKey key{record.displayRank, record.clusteringId};
    if (!keys_.empty() && key == keys_[last_]) return last_;
    const auto [found, added] = numberOf_.try_emplace(key, static_cast<uint32_t>(keys_.size()));
    if (added) keys_.push_back(key);
    last_ = found->second;
    return last_;
  }
  const std::vector<GroupKey>& keys() const { return keys_; }

 private:
  std::vector<GroupKey> keys_;
  std::unordered_map<GroupKey, uint32_t, GroupKeyHash> numberOf_;
  uint32_t last_ = 0;
};

// Puts the entries into `grouped` sorted into their groups, in group order and in input
// order within a group, and answers the end of each group.
std::vector<std::size_t> sortIntoGroups(const std::vector<DisplayEntry>& entries,
                                        const std::vector<uint32_t>& groupOf,
                                        const std::vector<GroupKey>& keys,
                                        std::vector<DisplayEntry>& grouped) {
  std::vector<uint32_t> byOrder(keys.size());
  for (uint32_t group = 0; group < byOrder.size(); ++group) byOrder[group] = group;
  std::sort(byOrder.begin(), byOrder.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<std::size_t> begin(keys.size() + 1, 0);
  std::vector<uint32_t> placeOf(keys.size());
  for (uint32_t place = 0; place < byOrder.size(); ++place) placeOf[byOrder[place]] = place;
  for (const uint32_t group : groupOf) ++begin[placeOf[group] + 1];
  for (std::size_t place = 0; place < keys.size(); ++place) begin[place + 1] += begin[place];
  std::vector<std::size_t> ends(begin.begin() + 1, begin.end());

  grouped.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) grouped[begin[placeOf[groupOf[i]]]++] = entries[i];
  return ends;
}

}  // namespace

std::shared_ptr<LocationClusteringEngine> LocationClusteringEngine::create() {
  return std::make_shared<LocationClusteringEngineImpl>();
}

std::vector<LocationCluster> LocationClusteringEngineImpl::computeClusters(
    const std::vector<LocationDisplayMetadata>& objects,
    const std::shared_ptr<LocationClusteringEngineDelegate>& delegate) const {
  if (objects.empty() || !delegate) return {};

  std::unique_lock<corvella::platform::Mutex> workspaceLock(workspaceMutex_, std::try_to_lock);
  ClusteringWorkspace ownWorkspace;
  ClusteringWorkspace& workspace = workspaceLock.owns_lock() ? workspace_ : ownWorkspace;

  // The entries lie side by side in one array that lives through the whole call, longer
  // than every reference the call makes to them, so the references own nothing: making
  // and copying them costs no allocation and no shared count. Entries left from the last
  // call are made anew in place.
  std::vector<LocationDisplayMetadataImpl>& store = workspace.entries;
  store.reserve(objects.size());
  std::vector<uint32_t>& groupOf = workspace.groupOf;
  groupOf.clear();
  GroupNumbering groups;
  std::size_t count = 0;
  for (const LocationDisplayMetadata& record : objects) {
    const std::optional<ScreenBox> box = clusterableMarkerBox(record);
    if (!box) continue;
    if (count < store.size()) {
      store[count].reset(record);
    } else {
      store.emplace_back(record);
    }
    store[count++].markerBox = *box;
    groupOf.push_back(groups.groupOf(record));
  }
  store.resize(count);
  std::vector<DisplayEntry>& entries = workspace.references;
  entries.resize(count);
  for (std::size_t i = 0; i < count; ++i) entries[i] = DisplayEntry(std::shared_ptr<void>(), &store[i]);

  // Markers of one group need no sorting.
  std::vector<DisplayEntry>* grouped = &entries;
  std::vector<std::size_t> groupEnds{count};
  if (groups.keys().size() > 1) {
    grouped = &workspace.groupedReferences;
    groupEnds = sortIntoGroups(entries, groupOf, groups.keys(), *grouped);
  }

  ClusteringRun run(*delegate, workspace);
  std::size_t groupBegin = 0;
  for (const std::size_t groupEnd : groupEnds) {
    if (!run.clusterGroup(std::span(*grouped).subspan(groupBegin, groupEnd - groupBegin))) return {};
    groupBegin = groupEnd;
  }
  return run.results();
}

}  // namespace CRCommon
