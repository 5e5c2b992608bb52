// Clustering invariants on random markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/clustering/clustering_run.h"
#include "core/clustering/location_clustering_engine.h"

namespace {

using CRCommon::ClusteringRun;
using CRCommon::ClusteringWorkspace;
using CRCommon::DisplayEntry;
using CRCommon::LocationCluster;
using CRCommon::LocationClusteringEngine;
using CRCommon::LocationClusteringEngineDelegate;
using CRCommon::LocationDisplayMetadata;
using CRCommon::LocationDisplayMetadataImpl;
using CRCommon::Rect;
using CRCommon::ScreenBox;
using CRCommon::Size;

// Cluster markers that grow with the count, as a display draws them.
double clusterSide(int32_t count) { return count <= 1 ? 0 : 16 + 6 * std::log2(static_cast<double>(count)); }

// Gives clusters a height of three quarters of their width, so that swapped axes show up: two
// members make 22 by 16.5, four make 28 by 21. It never cancels, so each run goes on to its own
// end.
class GrowingSizeDelegate : public LocationClusteringEngineDelegate {
 public:
  Size sizeForClusterCount(int32_t count, const std::string&) override {
    return {clusterSide(count), clusterSide(count) * 0.75};
  }
  bool clusteringIsCancelled() override { return false; }
};

// Random markers on a square whose side sets how crowded they are; a few are hidden.
std::vector<LocationDisplayMetadata> randomMarkers(std::mt19937& random, int count, double side) {
  std::uniform_real_distribution<double> at(0, side), extent(4, 24), unit(0, 1);
  std::vector<LocationDisplayMetadata> markers;
  for (int tag = 0; tag < count; ++tag) {
    LocationDisplayMetadata record;
    // The tag is also the marker's index in the returned vector; the tests rely on this to look up
    // a record by its tag.
    record.locationTag = tag;
    const double width = extent(random), height = extent(random);
    // This is the rectangle's corner, so an image may reach past the square by up to its own
    // extent.
    record.markerImageRect = {at(random), at(random), width, height};
    // The anchor is the middle of the edge at y + height, not the image's centre, so a cluster
    // wrongly centred on its members' images would fail the geometry checks.
    record.markerPoint = {record.markerImageRect.x + width / 2, record.markerImageRect.y + height};
    record.clusteringId = "group";
    record.targetAlpha = unit(random) < 0.1 ? 0.0f : 1.0f;
    record.coordinate = {unit(random), unit(random)};
    markers.push_back(record);
  }
  return markers;
}

ScreenBox boxOf(const Rect& rect) { return ScreenBox::fromRect(rect); }

// Drives ClusteringRun directly, because the number of passes it returns decides which guarantees
// hold at the end. The fixed seed makes a failing trial repeatable.
TEST(ClusInvariants, RandomGroupsEndInDisjointClustersWithConsistentGeometry) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> countOf(2, 160);
  std::uniform_real_distribution<double> sideOf(20, 600);
  GrowingSizeDelegate delegate;
  std::map<std::size_t, int> passHistogram;

  for (int trial = 0; trial < 400; ++trial) {
    const std::vector<LocationDisplayMetadata> markers =
        randomMarkers(random, countOf(random), sideOf(random));
    // The run works on entries built from the records, while `markers` keeps the input values that
    // the results are compared with below.
    std::vector<DisplayEntry> entries;
    for (const LocationDisplayMetadata& record : markers) {
      entries.push_back(std::make_shared<LocationDisplayMetadataImpl>(record));
    }
    ClusteringWorkspace workspace;
    ClusteringRun run(delegate, workspace);
    const std::optional<std::size_t> passes = run.clusterGroup(entries);
    // Must be a fatal check, as the pass count is dereferenced right after it.
    ASSERT_TRUE(passes.has_value());
    ASSERT_GE(*passes, 1u);
    ASSERT_LE(*passes, ClusteringRun::kMaxPasses);
    ++passHistogram[*passes];
    const std::vector<LocationCluster> clusters = run.results();

    // Every marker in at most one cluster, every cluster of two or more.
    std::vector<int> clusterOf(markers.size(), -1);
    for (std::size_t c = 0; c < clusters.size(); ++c) {
      ASSERT_GE(clusters[c].clusteredObjects.size(), 2u) << "trial " << trial;
      for (const int32_t tag : clusters[c].clusteredObjects) {
        // Each tag is marked as soon as it is seen, so this catches a tag listed twice within one
        // cluster as well as one shared by two clusters.
        ASSERT_EQ(clusterOf[static_cast<std::size_t>(tag)], -1) << "trial " << trial << " tag " << tag;
        clusterOf[static_cast<std::size_t>(tag)] = static_cast<int>(c);
      }
    }
    // Members are hidden; the others are free, shown again if they were ever taken in.
    for (const DisplayEntry& entry : entries) {
      const auto tag = static_cast<std::size_t>(entry->locationTag);
      if (clusterOf[tag] >= 0) {
        EXPECT_EQ(entry->targetAlpha, 0.0f) << "trial " << trial;
        EXPECT_GE(entry->clusterId, 0) << "trial " << trial;
      } else {
        EXPECT_EQ(entry->clusterId, -1) << "trial " << trial;
        // A marker that was never taken in keeps its input alpha, while a released one gets 1. One
        // that came in hidden may therefore end with 0 or 1, but one that came in shown must end
        // with 1.
        EXPECT_TRUE(entry->targetAlpha == 1.0f || entry->targetAlpha == markers[tag].targetAlpha);
      }
    }
    // A cluster has the size for its count, centred on its members' anchors, and sits at the
    // mean of their coordinates.
    for (const LocationCluster& cluster : clusters) {
      const auto count = static_cast<int32_t>(cluster.clusteredObjects.size());
      // Sums the input records afresh, so the expected means do not depend on anything the run
      // accumulated.
      double x = 0, y = 0, lat = 0, lng = 0;
      for (const int32_t tag : cluster.clusteredObjects) {
        x += markers[static_cast<std::size_t>(tag)].markerPoint.x;
        y += markers[static_cast<std::size_t>(tag)].markerPoint.y;
        lat += markers[static_cast<std::size_t>(tag)].coordinate.lat;
        lng += markers[static_cast<std::size_t>(tag)].coordinate.lng;
      }
      // The run may add the members up in another order than this loop, which can change the last
      // digits, hence the tolerances. The coordinates lie between 0 and 1 and allow a tighter one
      // than screen positions in the hundreds.
      EXPECT_NEAR(cluster.clusterRect.width, clusterSide(count), 1e-9);
      EXPECT_NEAR(cluster.clusterRect.height, clusterSide(count) * 0.75, 1e-9);
      EXPECT_NEAR(cluster.clusterRect.x + cluster.clusterRect.width / 2, x / count, 1e-9);
      EXPECT_NEAR(cluster.clusterRect.y + cluster.clusterRect.height / 2, y / count, 1e-9);
      EXPECT_NEAR(cluster.coordinate.lat, lat / count, 1e-12);
      EXPECT_NEAR(cluster.coordinate.lng, lng / count, 1e-12);
    }
    // A group that stopped before the pass limit stopped because its last pass found
    // nothing to do: no two clusters, and no two shown free markers or a free marker and a
    // cluster, overlap.
    if (*passes < ClusteringRun::kMaxPasses) {
      std::vector<ScreenBox> placed;
      for (const LocationCluster& cluster : clusters) placed.push_back(boxOf(cluster.clusterRect));
      for (const LocationDisplayMetadata& record : markers) {
        // Reads the alpha of the input record, not of the entry: a marker that came in hidden, was
        // taken in and then released ends with alpha 1 but is still left out here.
        if (clusterOf[static_cast<std::size_t>(record.locationTag)] == -1 && record.targetAlpha > 0.001f) {
          placed.push_back(boxOf(record.markerImageRect));
        }
      }
      for (std::size_t i = 0; i < placed.size(); ++i) {
        // Starting after i compares each pair once and no box with itself.
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
          ASSERT_FALSE(placed[i].intersects(placed[j])) << "trial " << trial << ": " << i << " and " << j;
        }
      }
    }
  }
  // The seed makes both endings occur.
  EXPECT_GT(passHistogram[ClusteringRun::kMaxPasses], 0);
  // At least one trial must end within three passes. Indexing the map with a count that never
  // occurred yields 0, so the sum needs no lookup first.
  EXPECT_GT(passHistogram[1] + passHistogram[2] + passHistogram[3], 0);
}

// Goes through the engine, since it is computeClusters that receives markers of several groups in
// one list.
TEST(ClusInvariants, ClustersNeverMixGroups) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> groupOf(0, 5);
  auto delegate = std::make_shared<GrowingSizeDelegate>();
  const auto engine = LocationClusteringEngine::create();
  for (int trial = 0; trial < 50; ++trial) {
    // 300 markers on a square of side 250 are crowded enough for markers of different groups to
    // overlap often, so only the grouping keeps them apart.
    std::vector<LocationDisplayMetadata> markers = randomMarkers(random, 300, 250);
    for (LocationDisplayMetadata& record : markers) {
      const int group = groupOf(random);
      // Spreads the numbers 0 to 5 over two ranks and three ids: 4 becomes rank 0 with "c", 5
      // becomes rank 1 with "c". Some groups share just the rank and others just the id, so
      // ignoring either one would mix them.
      record.displayRank = group % 2;
      record.clusteringId = std::string(1, static_cast<char>('a' + group / 2));
    }
    // Made anew for each trial because the tags start again at 0.
    std::set<int32_t> seen;
    for (const LocationCluster& cluster : engine->computeClusters(markers, delegate)) {
      const LocationDisplayMetadata& first =
          markers[static_cast<std::size_t>(cluster.clusteredObjects.front())];
      // Comparing each member with the first is enough to show that all of them share one rank and
      // one id.
      for (const int32_t tag : cluster.clusteredObjects) {
        ASSERT_TRUE(seen.insert(tag).second) << "trial " << trial << " tag " << tag;
        EXPECT_EQ(markers[static_cast<std::size_t>(tag)].displayRank, first.displayRank);
        EXPECT_EQ(markers[static_cast<std::size_t>(tag)].clusteringId, first.clusteringId);
      }
    }
  }
}

}  // namespace
