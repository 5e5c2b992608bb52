#pragma once
// Marker clustering: groups markers whose images overlap on screen into cluster markers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/display_records.h"

namespace CRCommon {

// Implemented by the map display; called on the thread that runs the clustering.
class LocationClusteringEngineDelegate {
 public:
  virtual ~LocationClusteringEngineDelegate() = default;

  // The size, in screen points, of the marker image the display will draw for a cluster of
  // `count` markers of that clusteringId (width along x, height along y).
  virtual Size sizeForClusterCount(int32_t count, const std::string& clusterId) = 0;

  // Asked before every entry of every clustering pass: true makes the engine give up with
  // an empty result.
  virtual bool clusteringIsCancelled() = 0;
};

class LocationClusteringEngine {
 public:
  virtual ~LocationClusteringEngine() = default;

  // The clusters of the markers: markers cluster only with markers of the same displayRank
  // and clusteringId. The answer depends on the arguments alone: between calls the engine
  // keeps only working memory, which one call at a time reuses (a call made while another
  // runs works in memory of its own), so calls may run on several threads at once.
  virtual std::vector<LocationCluster> computeClusters(
      const std::vector<LocationDisplayMetadata>& objects,
      const std::shared_ptr<LocationClusteringEngineDelegate>& delegate) const = 0;

  static std::shared_ptr<LocationClusteringEngine> create();
};

}  // namespace CRCommon
