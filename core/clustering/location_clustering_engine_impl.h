#pragma once
// The clustering engine: sorts the markers into groups of one display rank and clustering
// id and clusters each group in turn.
//
// Input the display cannot draw is handled here: a marker whose point or rectangle is not
// a finite number is left out of clustering, a negative rectangle width or height counts
// as zero (a point-sized box at the rectangle's corner), and a cluster size from the
// delegate that is negative or not a finite number counts as zero.
//
// Benchmark: bench/core_clustering.cpp. Plain reference: the walk through every pass of
// tests/core/clustering/clus_reference_test.cpp.

#include "core/clustering/clustering_run.h"
#include "core/clustering/location_clustering_engine.h"
#include "platform/foundation/mutex.h"

namespace CRCommon {

class LocationClusteringEngineImpl final : public LocationClusteringEngine {
 public:
  // Without a delegate no cluster can be sized: the answer is empty.
  std::vector<LocationCluster> computeClusters(
      const std::vector<LocationDisplayMetadata>& objects,
      const std::shared_ptr<LocationClusteringEngineDelegate>& delegate) const override;

 private:
  // The memory of the last call, for the next one; a call made while another runs works
  // in memory of its own.
  mutable corvella::platform::Mutex workspaceMutex_;  // workspace_
  mutable ClusteringWorkspace workspace_ CORVELLA_GUARDED_BY(workspaceMutex_);
};

}  // namespace CRCommon
