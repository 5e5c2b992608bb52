#pragma once
// The clusters of one computeClusters call, built group by group. A group (markers of one
// display rank and clustering id) gets at most five passes. Each pass walks the group's
// entries from the middle outwards and lets every free entry whose box overlaps others
// seed or grow a cluster; between passes each cluster takes part as one entry of its own
// box, so clusters that overlap merge.
//
// Benchmark: bench/core_clustering.cpp. Plain reference: the walk through every pass of
// tests/core/clustering/clus_reference_test.cpp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/clustering/cluster_box_index.h"
#include "core/clustering/location_cluster_impl.h"
#include "core/clustering/location_clustering_engine.h"

namespace CRCommon {

// (distance, entry) pairs in the order a pass walks them.
using DistanceOrder = std::vector<std::pair<double, uint32_t>>;

// The working memory of one group's passes.
struct GroupWorkspace {
  // Per marker of the group: its box's centre, the pass it was last made a seed for.
  std::vector<Point> centres;
  std::vector<uint32_t> seededInPass;
  // The markers free at the end of the last pass, in their order; the hidden markers.
  std::vector<uint32_t> freeMarkers;
  std::vector<uint32_t> hiddenMarkers;
  // The boxes of the markers and of this pass's placeholders, as their indexes got them.
  std::vector<ScreenBox> markerBoxes;
  std::vector<ScreenBox> placeholderBoxes;
  // The group's free markers (every marker at first); markers leave it when they join a
  // cluster or are hidden.
  ClusterBoxIndex markerIndex;
  // The entry standing for each cluster of the group and references to them (made again
  // when the entries move; they own nothing); this pass's placeholders, by their
  // cluster's place in the group, and their index.
  std::vector<LocationDisplayMetadataImpl> placeholders;
  std::vector<DisplayEntry> placeholderFor;
  std::vector<uint32_t> placeholderClusters;
  ClusterBoxIndex placeholderIndex;
  // The placeholders' clusters and boxes of the pass before, while the next are made.
  std::vector<uint32_t> lastPlaceholderClusters;
  std::vector<ScreenBox> lastPlaceholderBoxes;
  // The entries a pass walks, and their places in the walk.
  std::vector<uint32_t> seeds;
  DistanceOrder order;
  DistanceOrder orderScratch;
  std::vector<uint32_t> rankOf;
  // Markers whose query met another box in this pass.
  std::vector<uint32_t> metOthers;
  // Per placeholder of this pass: whether its query met another box, whether it is a seed
  // of the next one, whether its neighbours are known, and whether it can meet only
  // changed placeholders.
  std::vector<char> placeholderMetOthers;
  std::vector<char> placeholderSeeded;
  std::vector<char> neighboursKnown;
  std::vector<char> quiet;
  // The queries of this pass's placeholder seeds, made when the pass was prepared: the
  // hits in the placeholder index, then those in the marker index.
  struct CachedQuery {
    uint32_t begin = 0;
    uint32_t placeholdersEnd = 0;
    uint32_t end = 0;
  };
  std::vector<CachedQuery> cachedQueries;
  std::vector<int32_t> cachedHits;
  // One query's hits and the entries they stand for.
  std::vector<int32_t> hits;
  std::vector<const DisplayEntry*> candidates;

  // Empties every list but the placeholders, keeping its memory.
  void clear();
};

// The memory a clustering run works in, kept from one run to the next so that a display
// clustering on every camera change does not ask the system for it each time.
struct ClusteringWorkspace {
  // The call's entries, one per marker that can be placed, and references to them (which
  // own nothing) in input order and sorted into groups.
  std::vector<LocationDisplayMetadataImpl> entries;
  std::vector<DisplayEntry> references;
  std::vector<DisplayEntry> groupedReferences;
  // The group of each entry, numbered in the order the groups first appear.
  std::vector<uint32_t> groupOf;
  // A cluster's id is its position here; a cluster emptied by a merge stays in place. No
  // reference to a cluster is kept across the making of another.
  std::vector<LocationClusterImpl> clusters;
  GroupWorkspace group;
};

class ClusteringRun {
 public:
  // The most passes a group gets.
  static constexpr std::size_t kMaxPasses = 5;

  // The run's clusters live in the workspace until the run ends.
  ClusteringRun(LocationClusteringEngineDelegate& delegate, ClusteringWorkspace& workspace)
      : delegate_(delegate), workspace_(workspace) {}
  ClusteringRun(const ClusteringRun&) = delete;
  ClusteringRun& operator=(const ClusteringRun&) = delete;

  // Clusters one group. The markers must have finite boxes with no negative extent. Answers
  // the number of passes run, or nothing when the delegate cancelled.
  std::optional<std::size_t> clusterGroup(std::span<const DisplayEntry> markers);

  // Every cluster that has members, in the order the clusters were made.
  std::vector<LocationCluster> results() const;

 private:
  class GroupPasses;

  int32_t clusterObjects(const std::vector<const DisplayEntry*>& candidates);

  LocationClusteringEngineDelegate& delegate_;
  ClusteringWorkspace& workspace_;
  // The run's clusters are the first clusterCount_ of the workspace's; the others are left
  // from earlier runs and made anew, with the memory of their member lists, as the run
  // needs more.
  std::size_t clusterCount_ = 0;
};

}  // namespace CRCommon
