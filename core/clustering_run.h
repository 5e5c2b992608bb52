#pragma once
// The clusters of one computeClusters call, built group by group. A group (markers of one
// display rank and clustering id) gets at most five passes. Each pass walks the group's
// entries from the middle outwards and lets every free entry whose box overlaps others
// seed or grow a cluster; between passes each cluster takes part as one entry of its own
// box, so clusters that overlap merge.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/location_cluster_impl.h"
#include "core/location_clustering_engine.h"

namespace CRCommon {

class ClusteringRun {
 public:
  // The most passes a group gets.
  static constexpr std::size_t kMaxPasses = 5;

  explicit ClusteringRun(LocationClusteringEngineDelegate& delegate) : delegate_(delegate) {}

  // Clusters one group. The markers must have finite boxes with no negative extent. Answers
  // the number of passes run, or nothing when the delegate cancelled.
  std::optional<std::size_t> clusterGroup(std::span<const DisplayEntry> markers);

  // Every cluster that has members, in the order the clusters were made.
  std::vector<LocationCluster> results() const;

 private:
  class GroupPasses;

  int32_t clusterObjects(const std::vector<const DisplayEntry*>& candidates);

  LocationClusteringEngineDelegate& delegate_;
  // A cluster's id is its position here; a cluster emptied by a merge stays in place. No
  // reference to a cluster is kept across the making of another.
  std::vector<LocationClusterImpl> clusters_;
};

}  // namespace CRCommon
