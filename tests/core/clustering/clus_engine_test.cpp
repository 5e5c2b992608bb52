#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clustering/location_clustering_engine.h"

namespace {

using CRCommon::LocationCluster;
using CRCommon::LocationClusteringEngine;
using CRCommon::LocationClusteringEngineDelegate;
using CRCommon::LocationDisplayMetadata;
using CRCommon::Rect;
using CRCommon::Size;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class TestDelegate : public LocationClusteringEngineDelegate {
 public:
  // The cluster marker's side for a count; 0 for a single marker, as the display answers.
  std::function<double(int32_t)> side = [](int32_t count) { return count <= 1 ? 0.0 : 20.0; };
  // Answers "cancelled" from this poll on (counting from 0); never when negative.
  int cancelFromPoll = -1;

  std::vector<std::pair<int32_t, std::string>> sizeRequests;
  int polls = 0;

  Size sizeForClusterCount(int32_t count, const std::string& clusterId) override {
    sizeRequests.emplace_back(count, clusterId);
    const double s = side(count);
    return {s, s};
  }
  bool clusteringIsCancelled() override { return cancelFromPoll >= 0 && polls++ >= cancelFromPoll; }
};

// A marker anchored at the centre of its image.
LocationDisplayMetadata marker(int32_t tag, Rect image, std::string clusteringId = "shops",
                               int32_t rank = 0) {
  LocationDisplayMetadata record;
  record.locationTag = tag;
  record.markerPoint = {image.x + image.width / 2, image.y + image.height / 2};
  record.clusteringId = std::move(clusteringId);
  record.displayRank = rank;
  record.markerImageRect = image;
  record.targetAlpha = 1;
  record.coordinate = {50.0 + tag, 8.0 + 2 * tag};
  return record;
}

class ClusEngine : public ::testing::Test {
 protected:
  std::vector<LocationCluster> cluster(const std::vector<LocationDisplayMetadata>& markers) {
    return engine->computeClusters(markers, delegate);
  }

  std::shared_ptr<LocationClusteringEngine> engine = LocationClusteringEngine::create();
  std::shared_ptr<TestDelegate> delegate = std::make_shared<TestDelegate>();
};

TEST_F(ClusEngine, TwoMarkersClusterOnlyWhenTheyMeetInTheSameGroup) {
  struct Case {
    const char* name;
    LocationDisplayMetadata second;
    bool clusters;
  };
  const Case cases[] = {
      {"overlapping", marker(2, {6, 4, 10, 10}), true},
      {"touching along an edge", marker(2, {10, 3, 10, 10}), true},
      {"touching at a corner", marker(2, {10, 10, 10, 10}), true},
      {"a hair apart", marker(2, {10.0001, 0, 10, 10}), false},
      {"another clustering id", marker(2, {6, 4, 10, 10}, "cafes"), false},
      {"another display rank", marker(2, {6, 4, 10, 10}, "shops", 1), false},
  };
  for (const Case& c : cases) {
    const LocationDisplayMetadata first = marker(1, {0, 0, 10, 10});
    const std::vector<LocationCluster> clusters = cluster({first, c.second});
    if (!c.clusters) {
      EXPECT_THAT(clusters, IsEmpty()) << c.name;
      continue;
    }
    ASSERT_EQ(clusters.size(), 1u) << c.name;
    EXPECT_THAT(clusters[0].clusteredObjects, UnorderedElementsAre(1, 2)) << c.name;
    // The delegate's size for two, centred on the mean of the two anchors.
    const double centreX = (first.markerPoint.x + c.second.markerPoint.x) / 2;
    const double centreY = (first.markerPoint.y + c.second.markerPoint.y) / 2;
    EXPECT_EQ(clusters[0].clusterRect, (Rect{centreX - 10, centreY - 10, 20, 20})) << c.name;
    EXPECT_DOUBLE_EQ(clusters[0].coordinate.lat, 51.5) << c.name;
    EXPECT_DOUBLE_EQ(clusters[0].coordinate.lng, 11) << c.name;
  }
}

TEST_F(ClusEngine, TheDelegateIsAskedForEveryNewMemberCount) {
  cluster(
      {marker(1, {0, 0, 10, 10}), marker(2, {5, 0, 10, 10}, "cafes"), marker(3, {5, 0, 10, 10}, "cafes")});
  EXPECT_THAT(delegate->sizeRequests, ElementsAre(Pair(1, "cafes"), Pair(2, "cafes")));
}

TEST_F(ClusEngine, ARowOfThreeJoinsOnlyWhenTheClusterReachesTheFarMarker) {
  // B overlaps A and C, A and C do not meet; B is nearest the middle, then C, then A. The
  // cluster of B and C is centred at x = 18 and reaches A's right edge (x = 10) from a
  // width of 16 on.
  const std::vector<LocationDisplayMetadata> row = {marker(1, {0, 0, 10, 10}), marker(2, {9, 0, 10, 10}),
                                                    marker(3, {17, 0, 10, 10})};
  struct Case {
    double sideForTwo;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {{10, {2, 3}}, {15.9, {2, 3}}, {16, {2, 3, 1}}, {30, {2, 3, 1}}};
  for (const Case& c : cases) {
    delegate->side = [&c](int32_t count) { return count <= 1 ? 0.0 : count == 2 ? c.sideForTwo : 40.0; };
    const std::vector<LocationCluster> clusters = cluster(row);
    ASSERT_EQ(clusters.size(), 1u) << c.sideForTwo;
    EXPECT_EQ(clusters[0].clusteredObjects, c.expected) << c.sideForTwo;
  }
}

TEST_F(ClusEngine, ACancellationAtTheLastPollOfTheLastPassLeavesNoClusters) {
  // The row of three with a cluster too small to reach the far marker: the first pass
  // asks three times, the second (the far marker and the cluster) twice.
  const std::vector<LocationDisplayMetadata> row = {marker(1, {0, 0, 10, 10}), marker(2, {9, 0, 10, 10}),
                                                    marker(3, {17, 0, 10, 10})};
  delegate->side = [](int32_t count) { return count <= 1 ? 0.0 : 10.0; };
  delegate->cancelFromPoll = 5;
  ASSERT_EQ(cluster(row).size(), 1u);
  EXPECT_EQ(delegate->polls, 5);
  for (const int poll : {4, 3, 0}) {
    delegate->polls = 0;
    delegate->cancelFromPoll = poll;
    EXPECT_THAT(cluster(row), IsEmpty()) << poll;
  }
}

TEST_F(ClusEngine, OverlappingClustersOfTheFirstPassMergeIntoTheOneNearerTheMiddle) {
  // Two pairs whose markers do not meet across, but whose 40-point cluster markers do; a
  // lone marker on the right pulls the middle towards the right-hand pair.
  delegate->side = [](int32_t count) { return count <= 1 ? 0.0 : 40.0; };
  const std::vector<LocationCluster> clusters = cluster({
      marker(1, {0, 0, 10, 10}),
      marker(2, {8, 0, 10, 10}),  // left pair, centred at x = 9
      marker(3, {30, 0, 10, 10}),
      marker(4, {38, 0, 10, 10}),  // right pair, centred at x = 39
      marker(5, {300, 0, 10, 10}),
  });
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_THAT(clusters[0].clusteredObjects, ElementsAre(4, 3, 2, 1));
  // Centred on the mean of all four anchors.
  EXPECT_EQ(clusters[0].clusterRect, (Rect{24 - 20, 5 - 20, 40, 40}));
  EXPECT_EQ(delegate->sizeRequests.back().first, 4);
}

TEST_F(ClusEngine, AHiddenMarkerIsNoLongerPlacedAfterTheFirstPass) {
  // The pair's 50-point cluster reaches the third marker, which meets neither marker of the
  // pair: only the second pass can take it in, and only when it is shown.
  delegate->side = [](int32_t count) { return count <= 1 ? 0.0 : 50.0; };
  for (const float alpha : {1.0f, 0.002f, 0.001f, 0.0f}) {
    LocationDisplayMetadata third = marker(3, {30, 0, 10, 10});
    third.targetAlpha = alpha;
    const std::vector<LocationCluster> clusters =
        cluster({marker(1, {0, 0, 10, 10}), marker(2, {9, 0, 10, 10}), third});
    ASSERT_EQ(clusters.size(), 1u) << alpha;
    EXPECT_EQ(clusters[0].clusteredObjects.size(), alpha > 0.001 ? 3u : 2u) << alpha;
  }
}

TEST_F(ClusEngine, GroupsAreClusteredApartAndReportedByRankThenId) {
  const Rect spot{0, 0, 10, 10};
  const std::vector<LocationCluster> clusters = cluster({
      marker(1, spot, "b", 1),
      marker(2, spot, "z", 0),
      marker(3, spot, "a", 1),
      marker(4, spot, "b", 1),
      marker(5, spot, "z", 0),
      marker(6, spot, "a", 1),
      marker(7, spot, "ab", 1),
  });
  ASSERT_EQ(clusters.size(), 3u);
  EXPECT_THAT(clusters[0].clusteredObjects, UnorderedElementsAre(2, 5));
  EXPECT_THAT(clusters[1].clusteredObjects, UnorderedElementsAre(3, 6));
  EXPECT_THAT(clusters[2].clusteredObjects, UnorderedElementsAre(1, 4));
}

TEST_F(ClusEngine, CancellationGivesNoClustersAtAll) {
  std::vector<LocationDisplayMetadata> markers;
  for (int i = 0; i < 12; ++i) markers.push_back(marker(i, {i * 8.0, 0, 10, 10}));
  ASSERT_FALSE(cluster(markers).empty());
  for (const int poll : {0, 5, 13}) {  // before the first seed, within the first pass, in the second
    delegate->polls = 0;
    delegate->cancelFromPoll = poll;
    EXPECT_THAT(cluster(markers), IsEmpty()) << poll;
  }
}

TEST_F(ClusEngine, InputThatCannotBePlacedIsLeftOutOrClamped) {
  struct Case {
    const char* name;
    Rect second;
    bool clusters;
  };
  const Case cases[] = {
      // A negative extent counts as zero: the box shrinks to the rectangle's corner.
      {"negative width at the edge", {10, 5, -5, 2}, true},
      {"negative width beside it", {12, 5, -5, 2}, false},
      {"negative height", {5, 10, 2, -30}, true},
      {"width not a number", {5, 5, kNaN, 2}, false},
      {"infinite corner", {-std::numeric_limits<double>::infinity(), 0, 50, 50}, false},
      {"largest extent", {5, 5, std::numeric_limits<double>::max(), 2}, true},
      {"extent overflowing to infinity", {1e308, 5, 1e308, 2}, false},
  };
  for (const Case& c : cases) {
    const std::vector<LocationCluster> clusters = cluster({marker(1, {0, 0, 10, 10}), marker(2, c.second)});
    EXPECT_EQ(clusters.size(), c.clusters ? 1u : 0u) << c.name;
  }
  LocationDisplayMetadata lost = marker(3, {0, 0, 10, 10});
  lost.markerPoint.y = kNaN;
  EXPECT_THAT(cluster({marker(1, {0, 0, 10, 10}), lost}), IsEmpty());
}

TEST_F(ClusEngine, ASizeThatIsNegativeOrNotANumberCountsAsZero) {
  for (const double side : {-20.0, kNaN, std::numeric_limits<double>::infinity()}) {
    delegate->side = [side](int32_t) { return side; };
    const std::vector<LocationCluster> clusters =
        cluster({marker(1, {0, 0, 10, 10}), marker(2, {4, 2, 10, 10})});
    ASSERT_EQ(clusters.size(), 1u) << side;
    EXPECT_EQ(clusters[0].clusterRect, (Rect{7, 6, 0, 0})) << side;
  }
}

TEST_F(ClusEngine, NothingToClusterGivesAnEmptyList) {
  EXPECT_THAT(cluster({}), IsEmpty());
  EXPECT_THAT(cluster({marker(1, {0, 0, 10, 10})}), IsEmpty());
  EXPECT_THAT(engine->computeClusters({marker(1, {0, 0, 10, 10}), marker(2, {0, 0, 10, 10})}, nullptr),
              IsEmpty());
}

TEST_F(ClusEngine, OneEngineServesSeveralThreadsAtOnce) {
  std::vector<LocationDisplayMetadata> markers;
  for (int i = 0; i < 400; ++i)
    markers.push_back(marker(i, {(i * 37 % 200) * 1.0, (i * 53 % 170) * 1.0, 12, 12}));
  const std::vector<LocationCluster> expected = cluster(markers);
  ASSERT_FALSE(expected.empty());
  std::vector<std::vector<LocationCluster>> answers(4);
  std::vector<std::thread> threads;
  for (auto& answer : answers) {
    threads.emplace_back(
        [&] { answer = engine->computeClusters(markers, std::make_shared<TestDelegate>()); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, expected);
}

}  // namespace
