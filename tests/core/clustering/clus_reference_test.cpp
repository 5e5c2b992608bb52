// The engine against a plain walk through the whole work list of every pass, with the
// R-tree hit tester, on random markers: the engine only leaves out work that cannot change
// the result, so both must give the same clusters, and ask the delegate whether it
// cancelled as often.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/clustering/location_cluster_impl.h"
#include "core/clustering/location_clustering_engine.h"
#include "core/hittest/object_boundingbox_hittester_impl.h"

namespace {

using namespace CRCommon;

// Random marker sets go through two implementations that share one delegate, which supplies
// cluster sizes and counts cancellation polls. The plain one sorts the markers into groups of
// equal rank and clustering id, runs at most five passes over each group, and hands the clusters
// of one pass to the next as placeholder entries. The test compares cluster lists and poll counts,
// then on some trials repeats the engine run with a cancellation at a chosen poll. The delegate
// keeps its counter between calls, so it has to be zeroed before each run.
class CountSizedDelegate : public LocationClusteringEngineDelegate {
 public:
  Size sizeForClusterCount(int32_t count, const std::string& clusterId) override {
    if (count <= 1) return {0, 0};
    // Cluster markers smaller than the markers leave many overlapping markers outside.
    if (clusterId == "toilets") return {3, 2};
    // Four members give 20 + 5 * 2 = 30, a box of 30 by 24. The size changes with each member
    // gained, unlike the fixed size above.
    const double side = 20 + 5 * std::log2(static_cast<double>(count));
    return {side, side * 0.8};
  }
  // Counts the polls; answers "cancelled" from poll `cancelFromPoll` on (counting from 0).
  bool clusteringIsCancelled() override { return polls++ >= cancelFromPoll; }

  long polls = 0;
  long cancelFromPoll = std::numeric_limits<long>::max();
};

// Each entry weighs the same, so a placeholder counts once however many markers its cluster holds.
// The list must not be empty, because the sums are divided by its size.
Point meanCentre(const std::vector<DisplayEntry>& entries) {
  Point sum;
  for (const DisplayEntry& entry : entries) {
    sum.x += entry->markerBox.center().x;
    sum.y += entry->markerBox.center().y;
  }
  return {sum.x / static_cast<double>(entries.size()), sum.y / static_cast<double>(entries.size())};
}

// Every step as plainly as it can be put.
std::vector<LocationCluster> plainClusters(const std::vector<LocationDisplayMetadata>& objects,
                                           LocationClusteringEngineDelegate& delegate) {
  std::vector<DisplayEntry> all;
  for (const LocationDisplayMetadata& record : objects)
    all.push_back(std::make_shared<LocationDisplayMetadataImpl>(record));
  // Brings entries of equal rank and clustering id next to each other, which the group scan below
  // relies on. Being stable, it keeps the input order within a group.
  std::stable_sort(all.begin(), all.end(), [](const DisplayEntry& a, const DisplayEntry& b) {
    return a->displayRank != b->displayRank ? a->displayRank < b->displayRank
                                            : a->clusteringId < b->clusteringId;
  });
  // A cluster's position here is the id that entries refer to it by, so nothing is ever erased;
  // clusters left without members are skipped instead.
  std::vector<std::shared_ptr<LocationClusterImpl>> clusters;

  // Joins candidates into one cluster and returns how often its geometry was updated. The list
  // must hold at least one entry and be sorted by distance to the mean: the first entry supplies
  // the test box and, for a new cluster, the clustering id.
  const auto clusterObjects = [&](const std::vector<DisplayEntry>& candidates) {
    std::shared_ptr<LocationClusterImpl> target;
    for (const DisplayEntry& candidate : candidates) {
      if (candidate->clusterId != -1) {
        target = clusters[static_cast<std::size_t>(candidate->clusterId)];
        break;
      }
    }
    if (!target) {
      target = std::make_shared<LocationClusterImpl>(clusters.size(), candidates[0]->clusteringId);
      clusters.push_back(target);
    }
    ScreenBox testBox = candidates[0]->markerBox;
    int changes = 0;
    for (const DisplayEntry& candidate : candidates) {
      // Read again for each candidate, since the box can change as members join: whether a later
      // candidate still fits depends on those before it.
      if (target->members().size() > 1) testBox = target->clusterBox();
      if (!candidate->markerBox.intersects(testBox)) continue;
      const std::size_t before = target->members().size();
      if (candidate->representsCluster) {
        target->add(*clusters[static_cast<std::size_t>(candidate->clusterId)]);
      } else {
        target->addMember(candidate);
      }
      if (target->members().size() == before) continue;
      const Size size = delegate.sizeForClusterCount(static_cast<int32_t>(target->members().size()),
                                                     target->clusteringId());
      // A fixed marker size never differs after the first time, so the second condition is what
      // lets such a cluster follow its new members.
      if (size != target->markerSize() || target->geometryNeedsUpdate()) {
        target->setMarkerSize(size);
        target->updateClusterGeometry();
        ++changes;
      }
    }
    if (target->members().size() == 1) target->unCluster();
    return changes;
  };

  for (std::size_t begin = 0; begin < all.size();) {
    std::size_t end = begin + 1;
    while (end < all.size() && all[end]->displayRank == all[begin]->displayRank &&
           all[end]->clusteringId == all[begin]->clusteringId) {
      ++end;
    }
    std::vector<DisplayEntry> work(all.begin() + static_cast<std::ptrdiff_t>(begin),
                                   all.begin() + static_cast<std::ptrdiff_t>(end));
    // Clusters from this index on belong to the current group, so placeholders are never made for
    // clusters of earlier groups.
    const std::size_t firstCluster = clusters.size();
    for (int pass = 0; work.size() >= 2; ++pass) {
      const Point mean = meanCentre(work);
      orderObjectsByDistanceToPoint(work, mean);
      ObjectBoundingboxHittesterImpl hitTester;
      for (const DisplayEntry& entry : work) {
        // The count before the insertion serves as tag, giving 0, 1, 2 and so on. Tags are thus
        // positions in `work`, which must keep its order while this index is in use.
        hitTester.addObjectWithBoundingBox(entry->markerBox.maxY, entry->markerBox.maxX,
                                           entry->markerBox.minY, entry->markerBox.minX,
                                           static_cast<int32_t>(hitTester.objectCount()));
      }
      int changes = 0;
      for (const DisplayEntry& seed : work) {
        // Polled ahead of the skips below, so entries that already sit in a cluster count too.
        // Moving it down would lower the number of polls.
        if (delegate.clusteringIsCancelled()) return {};
        // Placeholders carry a cluster id from the start and must still act as seeds; only markers
        // that have joined a cluster are passed over.
        if (seed->clusterId != -1 && !seed->representsCluster) continue;
        const std::vector<int32_t> tags = hitTester.objectsOverlappingRect(
            seed->markerBox.maxY, seed->markerBox.maxX, seed->markerBox.minY, seed->markerBox.minX);
        if (tags.size() < 2) continue;
        std::vector<DisplayEntry> candidates;
        for (const int32_t tag : tags) candidates.push_back(work[static_cast<std::size_t>(tag)]);
        // The hits come in the index's own order, while the choice of target and test box depends
        // on distance to the mean.
        orderObjectsByDistanceToPoint(candidates, mean);
        const int found = clusterObjects(candidates);
        if (found == 0) continue;
        std::vector<int32_t> clustered;
        for (const int32_t tag : tags) {
          if (work[static_cast<std::size_t>(tag)]->clusterId != -1) clustered.push_back(tag);
        }
        hitTester.removeObjectsWithTags(clustered);
        changes += found;
      }
      if (changes == 0 || pass == 4) break;
      std::vector<DisplayEntry> next;
      for (const DisplayEntry& entry : work) {
        // Old placeholders are dropped here and built afresh below from the current cluster boxes.
        // The alpha filter does not apply to the first pass, so markers that start at alpha 0 do
        // take part in that one.
        if (!entry->representsCluster && entry->targetAlpha > 0.001) next.push_back(entry);
      }
      for (std::size_t index = firstCluster; index < clusters.size(); ++index) {
        if (clusters[index]->members().empty()) continue;
        auto placeholder = std::make_shared<LocationDisplayMetadataImpl>();
        placeholder->markerBox = clusters[index]->clusterBox();
        placeholder->targetAlpha = 1;
        placeholder->representsCluster = true;
        placeholder->clusterId = static_cast<int64_t>(index);
        next.push_back(placeholder);
      }
      work = std::move(next);
    }
    begin = end;
  }

  std::vector<LocationCluster> results;
  for (const auto& cluster : clusters) {
    if (cluster->members().empty()) continue;
    LocationCluster result;
    for (const DisplayEntry& member : cluster->members())
      result.clusteredObjects.push_back(member->locationTag);
    const ScreenBox& box = cluster->clusterBox();
    // Corners become origin and size: a box from (2, 3) to (10, 8) turns into {2, 3, 8, 5}.
    result.clusterRect = {box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY};
    result.coordinate = cluster->clusterCenterCoordinate();
    results.push_back(result);
  }
  return results;
}

TEST(ClusReference, EngineMatchesAPlainWalkThroughEveryPass) {
  std::mt19937 random(1312);
  std::uniform_int_distribution<int> countOf(2, 400), groupsOf(1, 4);
  std::uniform_real_distribution<double> sideOf(30, 900), extent(2, 30), unit(0, 1);
  const auto engine = LocationClusteringEngine::create();
  const auto delegate = std::make_shared<CountSizedDelegate>();
  for (int trial = 0; trial < 200; ++trial) {
    const int count = countOf(random), groups = groupsOf(random);
    const double side = sideOf(random);
    std::uniform_real_distribution<double> at(0, side);
    std::uniform_int_distribution<int> groupOf(0, groups - 1);
    std::vector<LocationDisplayMetadata> markers;
    for (int tag = 0; tag < count; ++tag) {
      LocationDisplayMetadata record;
      record.locationTag = tag;
      // Elements in braces are evaluated left to right, so the draws happen in a fixed order.
      record.markerImageRect = {at(random), at(random), extent(random), extent(random)};
      record.markerPoint = {record.markerImageRect.x + record.markerImageRect.width * unit(random),
                            record.markerImageRect.y + record.markerImageRect.height};
      const int group = groupOf(random);
      // Groups 0 to 3 become rank 0 shops, rank 1 shops, rank 0 toilets and rank 1 toilets, so two
      // groups may differ in rank alone or in id alone.
      record.displayRank = group % 2;
      record.clusteringId = group < 2 ? "shops" : "toilets";
      record.targetAlpha = unit(random) < 0.05 ? 0.0f : 1.0f;
      record.coordinate = {unit(random), unit(random)};
      markers.push_back(record);
    }
    delegate->polls = 0;
    const std::vector<LocationCluster> expected = plainClusters(markers, *delegate);
    const long plainPolls = delegate->polls;
    delegate->polls = 0;
    ASSERT_EQ(engine->computeClusters(markers, delegate), expected) << "trial " << trial;
    // The delegate is asked as often: once before every entry of every pass.
    ASSERT_EQ(delegate->polls, plainPolls) << "trial " << trial;
    // So a cancellation however late, up to the last poll, leaves no clusters.
    if (trial % 10 == 0 && plainPolls > 0) {
      for (const long from : {0L, plainPolls / 2, plainPolls - 1}) {
        delegate->polls = 0;
        delegate->cancelFromPoll = from;
        EXPECT_TRUE(engine->computeClusters(markers, delegate).empty())
            << "trial " << trial << " from " << from;
      }
      // Without this the next trial would start with a stale threshold and both runs could be
      // cancelled.
      delegate->cancelFromPoll = std::numeric_limits<long>::max();
    }
  }
}

}  // namespace
