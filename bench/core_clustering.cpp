// Marker clustering as the map runs it on every camera change: computeClusters on the
// markers in view. Markers are 24 x 32 point images at random places; the density is the
// expected number of other markers each marker image overlaps. "groups" is the number of
// (display rank, clustering id) groups the markers are spread over.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/clustering/location_clustering_engine.h"

namespace {

using CRCommon::LocationClusteringEngine;
using CRCommon::LocationClusteringEngineDelegate;
using CRCommon::LocationDisplayMetadata;
using CRCommon::Size;

constexpr double kMarkerWidth = 24;
constexpr double kMarkerHeight = 32;

// Cluster marker sizes in steps, as a display draws them.
class SteppedSizeDelegate : public LocationClusteringEngineDelegate {
 public:
  Size sizeForClusterCount(int32_t count, const std::string&) override {
    if (count <= 1) return {0, 0};
    const double side = count < 10 ? 44 : count < 100 ? 52 : count < 1000 ? 60 : 68;
    return {side, side};
  }
  bool clusteringIsCancelled() override { return false; }
};

std::vector<LocationDisplayMetadata> randomMarkers(int count, double overlapsPerMarker, int groups) {
  // Two boxes of w x h overlap when their corners lie within 2w x 2h of each other.
  const double screenArea = 4 * kMarkerWidth * kMarkerHeight * count / overlapsPerMarker;
  const double side = std::sqrt(screenArea);
  std::mt19937 random(static_cast<unsigned>(count * 31 + groups));
  std::uniform_real_distribution<double> at(0, side);
  std::uniform_int_distribution<int> groupOf(0, groups - 1);
  std::vector<LocationDisplayMetadata> markers(static_cast<std::size_t>(count));
  for (int tag = 0; tag < count; ++tag) {
    LocationDisplayMetadata& record = markers[static_cast<std::size_t>(tag)];
    record.locationTag = tag;
    record.markerImageRect = {at(random), at(random), kMarkerWidth, kMarkerHeight};
    // Pins stand on their anchor at the bottom middle of the image.
    record.markerPoint = {record.markerImageRect.x + kMarkerWidth / 2,
                          record.markerImageRect.y + kMarkerHeight};
    const int group = groupOf(random);
    record.displayRank = group % 3;
    record.clusteringId = "category-";
    record.clusteringId += std::to_string(group / 3);
    record.targetAlpha = 1;
    record.coordinate = {52 + record.markerImageRect.y * 1e-6, 13 + record.markerImageRect.x * 1e-6};
  }
  return markers;
}

// Arguments: marker count, overlaps per marker in tenths, group count.
void BM_ComputeClusters(benchmark::State& state) {
  const auto markers =
      randomMarkers(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)) / 10,
                    static_cast<int>(state.range(2)));
  const auto engine = LocationClusteringEngine::create();
  const auto delegate = std::make_shared<SteppedSizeDelegate>();
  std::size_t clusters = 0;
  for (auto _ : state) {
    const auto result = engine->computeClusters(markers, delegate);
    clusters = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["clusters"] = static_cast<double>(clusters);
}

// Sparse: a quarter of the markers touch another; medium: two neighbours each; dense: ten.
BENCHMARK(BM_ComputeClusters)
    ->ArgNames({"markers", "overlaps_x10", "groups"})
    ->ArgsProduct({{500, 2000, 10000}, {2, 20, 100}, {1, 12}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
