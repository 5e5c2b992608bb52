// The overlap stages of a marker redraw on hand-made records: clustering through the
// location core, hiding by overlap with the route line taking part, hiding under the route.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "map/redraw/HXMarkerConflictStages.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {
namespace {

using Record = std::shared_ptr<HXLocationDisplayMetadata>;

struct Marker {
  platform::Rect rect;
  std::optional<std::string> clusteringId;
  std::int64_t rank = 0;
  double priority = 0;
  // Metres north of the camera target.
  double north = 0;
};

// One redraw as the pipeline hands it to the stages after stage 1: location records with
// their rectangles, then route-line records.
class Redraw {
 public:
  static constexpr platform::LocationCoordinate kCamera{55.0, 12.0};

  Redraw() { snapshot.cameraTarget = kCamera; }

  Record add(const Marker& m) {
    auto location = HXLocation::initWithPoint(HXPoint(0, 0), "m" + std::to_string(snapshot.records.size()));
    const auto at = platform::geometryOffset(kCamera, m.north, 0);
    location->setGeometry(std::make_shared<HXPoint>(at.latitude, at.longitude));
    location->setLocationId("id" + std::to_string(snapshot.records.size()));
    location->setPriority(m.priority);
    const platform::Point point{m.rect.origin.x + m.rect.size.width / 2, m.rect.maxY()};
    auto record = HXLocationDisplayMetadata::newWithLocation(location, point, snapshot.records.size(),
                                                             m.clusteringId, m.rank);
    record->setMarkerImageRect(m.rect);
    snapshot.records.push_back(record);
    return record;
  }

  // Route-line boxes of the drawn leg centred on the points.
  void addRoute(const std::vector<platform::Point>& points) {
    snapshot.renderedRouteLeg = std::make_shared<HXRouteLeg>();
    for (const auto& p : points) {
      auto record =
          HXLocationDisplayMetadata::newWithTag(snapshot.records.size(), p, {{p.x - 10, p.y - 10}, {20, 20}});
      record->setRouteLeg(snapshot.renderedRouteLeg);
      record->setDisplayRank(HXLocationDisplayMetadata::kRouteLineRank);
      snapshot.records.push_back(record);
      snapshot.routeLineRecords.push_back(record);
    }
  }

  std::vector<std::uint32_t> sizingCounts;
  HXClusterSizing sizing = [this](std::uint32_t count, const std::string&) {
    sizingCounts.push_back(count);
    return platform::Size{40, 36};
  };
  HXMarkerRedrawSnapshot snapshot;
};

std::vector<bool> shown(const Redraw& redraw) {
  std::vector<bool> shown;
  for (const auto& r : redraw.snapshot.records) shown.push_back(r->targetAlpha() > 0);
  return shown;
}

TEST(MarkerConflictStages, OverlappingMarkersOfOneClusteringIdAndRankBecomeOneCluster) {
  Redraw redraw;
  const auto a = redraw.add({{{100, 100}, {24, 24}}, "shops", 3});
  const auto b = redraw.add({{{110, 104}, {24, 24}}, "shops", 3});
  const auto alone = redraw.add({{{300, 300}, {24, 24}}, "shops", 3});
  const auto other = redraw.add({{{105, 100}, {24, 24}}, "food", 3});

  const auto clusters = HXClusterOverlappingMarkers(redraw.snapshot, redraw.sizing);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0]->objects(), (std::vector<Record>{a, b}));
  EXPECT_EQ(a->targetAlpha(), 0);
  EXPECT_EQ(b->targetAlpha(), 0);
  EXPECT_EQ(alone->targetAlpha(), 1);
  EXPECT_EQ(other->targetAlpha(), 1);
  EXPECT_NE(std::find(redraw.sizingCounts.begin(), redraw.sizingCounts.end(), 2u), redraw.sizingCounts.end());

  ASSERT_EQ(redraw.snapshot.records.size(), 5u);
  const auto& record = *redraw.snapshot.records[4];
  EXPECT_EQ(record.locationTag(), 4u);
  EXPECT_EQ(record.cluster(), clusters[0]);
  EXPECT_EQ(record.clusteringId(), "shops");
  EXPECT_EQ(record.displayRank(), 3);
  // Centred on the members' mean marker point (117, 126), the sizing's size.
  EXPECT_EQ(record.markerImageRect(), (platform::Rect{{97, 108}, {40, 36}}));
}

// A crowd of markers of two clustering ids and ranks on a grid with uneven gaps, so that
// clusters of many sizes form; the stages' result for it.
struct CrowdResult {
  std::vector<bool> shown;
  std::vector<platform::Rect> rects;
  std::vector<double> priorities;
};

Redraw crowd() {
  Redraw redraw;
  for (int i = 0; i < 400; ++i) {
    const double x = (i % 20) * (11 + i % 7);
    const double y = (i / 20) * (13 + i % 5);
    redraw.add({{{x, y}, {24, 24}}, i % 3 ? "shops" : "food", i % 4 ? 1 : 2, 0, (i * 7) % 90});
  }
  return redraw;
}

// With `shared`, the stages share their work as the redraw pipeline has them do: the
// hiding then reads what the clustering noted instead of the records.
CrowdResult resolve(Redraw& redraw, bool shared = true) {
  HXMarkerOverlapWork work;
  // Kept, as the redraw keeps them: a cluster record's place in the ordering is its cluster's.
  const auto clusters = HXClusterOverlappingMarkers(redraw.snapshot, redraw.sizing, shared ? &work : nullptr);
  EXPECT_TRUE(HXHideOverlappingMarkers(redraw.snapshot, shared ? &work : nullptr));
  CrowdResult result;
  for (const auto& r : redraw.snapshot.records) {
    result.shown.push_back(r->targetAlpha() > 0);
    result.rects.push_back(r->markerImageRect());
    result.priorities.push_back(r->priority());
  }
  return result;
}

// Each cluster record is the one the cluster itself gives (the stage works it out from
// what it learnt while the members joined, not from the cluster).
TEST(MarkerConflictStages, ClusterRecordsAreTheOnesTheirClustersGive) {
  auto redraw = crowd();
  const auto clusters = HXClusterOverlappingMarkers(redraw.snapshot, redraw.sizing);
  ASSERT_GT(clusters.size(), 3u);
  const auto first = redraw.snapshot.records.size() - clusters.size();
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const auto& record = *redraw.snapshot.records[first + i];
    const auto expected = HXLocationDisplayMetadata::newWithCluster(
        clusters[i], first + i, clusters[i]->clusteringId(), clusters[i]->displayRank());
    EXPECT_EQ(record.cluster(), clusters[i]);
    EXPECT_EQ(record.locationTag(), expected->locationTag());
    EXPECT_EQ(record.markerImageRect(), expected->markerImageRect()) << i;
    EXPECT_EQ(record.markerPoint(), expected->markerPoint()) << i;
    EXPECT_EQ(record.clusteringId(), expected->clusteringId()) << i;
    EXPECT_EQ(record.displayRank(), expected->displayRank()) << i;
  }
}

// The stages keep working memory from one redraw to the next; redraws run at the same
// time on other threads (each map control has its own redraw queue) get the same answers
// as one alone, and one whose stages share their work the same as one whose stages each
// read the records.
TEST(MarkerConflictStages, RedrawsAtTheSameTimeResolveAsOneAlone) {
  auto alone = crowd();
  const auto expected = resolve(alone, false);
  auto sharing = crowd();
  const auto shared = resolve(sharing);
  EXPECT_EQ(shared.shown, expected.shown);
  EXPECT_EQ(shared.rects, expected.rects);
  EXPECT_EQ(shared.priorities, expected.priorities);
  std::vector<CrowdResult> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&result] {
      for (int round = 0; round < 20; ++round) {
        auto redraw = crowd();
        result = resolve(redraw);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) {
    EXPECT_EQ(result.shown, expected.shown);
    EXPECT_EQ(result.rects, expected.rects);
    EXPECT_EQ(result.priorities, expected.priorities);
  }
}

TEST(MarkerConflictStages, RecordsWithoutImageOrClusteringIdNeverCluster) {
  Redraw redraw;
  redraw.add({{{100, 100}, {24, 24}}, std::nullopt, 3});
  redraw.add({{{104, 100}, {24, 24}}, std::nullopt, 3});
  redraw.add({{{100, 100}, {0, 0}}, "shops", 3});
  redraw.add({{{100, 100}, {24, 24}}, "shops", 3});
  EXPECT_TRUE(HXClusterOverlappingMarkers(redraw.snapshot, redraw.sizing).empty());
  EXPECT_EQ(redraw.snapshot.records.size(), 4u);
}

// Two overlapping markers with hiding on: which one stays.
TEST(MarkerConflictStages, HidingKeepsTheMoreImportantOfTwoOverlappingMarkers) {
  struct Case {
    const char* what;
    Marker first, second;
    bool selectSecond;
    bool firstStays;
  } cases[] = {
      {"higher rank wins", {{{0, 0}, {24, 24}}, "a", 2}, {{{10, 0}, {24, 24}}, "b", 5}, false, false},
      {"the selected one wins any rank",
       {{{0, 0}, {24, 24}}, "a", 900},
       {{{10, 0}, {24, 24}}, std::nullopt, 1},
       true,
       false},
      {"higher priority at equal rank",
       {{{0, 0}, {24, 24}}, "a", 2, 50},
       {{{10, 0}, {24, 24}}, "b", 2, 10},
       false,
       true},
      {"nearer to the camera at equal priority",
       {{{0, 0}, {24, 24}}, "a", 2, 10, 80},
       {{{10, 0}, {24, 24}}, "b", 2, 10, 20},
       false,
       false},
      {"only touching edges still overlap",
       {{{0, 0}, {24, 24}}, "a", 2},
       {{{24, 24}, {24, 24}}, "b", 1},
       false,
       true},
  };
  for (const auto& c : cases) {
    Redraw redraw;
    redraw.add(c.first);
    redraw.add(c.second);
    if (c.selectSecond) redraw.snapshot.selectedIndex = 1;
    ASSERT_TRUE(HXHideOverlappingMarkers(redraw.snapshot));
    EXPECT_EQ(shown(redraw), (std::vector<bool>{c.firstStays, !c.firstStays})) << c.what;
  }
}

// The Part's nudge raised the loser of a distance tie, which then won every later redraw:
// the winner is favoured instead, so the same marker stays as long as nothing changes and
// a small camera move does not swap them.
TEST(MarkerConflictStages, ATieDecidedByDistanceStaysDecidedInLaterRedraws) {
  double priorities[2] = {10, 10};
  for (const double secondNorth : {20.0, 20.0, 21.0, 19.0}) {
    Redraw redraw;
    const auto a = redraw.add({{{0, 0}, {24, 24}}, "a", 2, priorities[0], 20});
    const auto b = redraw.add({{{10, 0}, {24, 24}}, "b", 2, priorities[1], secondNorth});
    ASSERT_TRUE(HXHideOverlappingMarkers(redraw.snapshot));
    EXPECT_EQ(shown(redraw), (std::vector<bool>{true, false})) << "b " << secondNorth << " m away";
    priorities[0] = a->priority();
    priorities[1] = b->priority();
  }
  EXPECT_GT(priorities[0], priorities[1]);
}

TEST(MarkerConflictStages, TheRouteLineHidesMarkersOfLowerRankAndYieldsToEqualRankAndSelection) {
  Redraw redraw;
  const auto under = redraw.add({{{45, 95}, {24, 24}}, "a", 10});
  const auto equal = redraw.add({{{95, 95}, {24, 24}}, "b", HXLocationDisplayMetadata::kRouteLineRank});
  const auto selected = redraw.add({{{145, 95}, {24, 24}}, "c", 1});
  const auto beside = redraw.add({{{45, 160}, {24, 24}}, "a", 10});
  redraw.snapshot.selectedIndex = selected->locationTag();
  redraw.addRoute({{0, 100}, {20, 100}, {40, 100}, {60, 100}, {80, 100}, {100, 100}, {120, 100}, {140, 100}});
  ASSERT_TRUE(HXHideOverlappingMarkers(redraw.snapshot));
  EXPECT_EQ(under->targetAlpha(), 0);
  EXPECT_EQ(equal->targetAlpha(), 1);
  EXPECT_EQ(selected->targetAlpha(), 1);
  EXPECT_EQ(beside->targetAlpha(), 1);
}

// A cluster comes last in the walk, after the route line's boxes met each other: the boxes
// keep one another, so a cluster between two of them is still hidden.
TEST(MarkerConflictStages, AClusterUnderTheRouteLineIsHidden) {
  Redraw redraw;
  redraw.add({{{16, 92}, {4, 8}}, "a", 1});
  redraw.add({{{20, 92}, {4, 8}}, "a", 1});
  redraw.addRoute({{0, 100}, {20, 100}, {40, 100}});
  redraw.sizing = [](std::uint32_t, const std::string&) { return platform::Size{8, 8}; };
  ASSERT_EQ(HXClusterOverlappingMarkers(redraw.snapshot, redraw.sizing).size(), 1u);
  ASSERT_TRUE(HXHideOverlappingMarkers(redraw.snapshot));
  EXPECT_EQ(redraw.snapshot.records.back()->targetAlpha(), 0);
}

TEST(MarkerConflictStages, WithoutHidingTheRouteHidesEverythingUnderItTheSelectionIncluded) {
  Redraw redraw;
  redraw.add({{{45, 95}, {24, 24}}, "a", 10});   // under
  redraw.add({{{85, 95}, {24, 24}}, "c", 1});    // selected, under
  redraw.add({{{45, 160}, {24, 24}}, "a", 10});  // beside, overlapping the next
  redraw.add({{{50, 160}, {24, 24}}, "b", 20});
  redraw.snapshot.selectedIndex = 1;
  redraw.addRoute({{40, 100}, {60, 100}, {80, 100}, {100, 100}});
  ASSERT_TRUE(HXHideMarkersUnderRoute(redraw.snapshot));
  EXPECT_EQ(shown(redraw), (std::vector<bool>{false, false, true, true, true, true, true, true}));
}

TEST(MarkerConflictStages, ACancelledRedrawStopsEveryStage) {
  Redraw redraw;
  redraw.add({{{100, 100}, {24, 24}}, "shops", 3});
  redraw.add({{{104, 100}, {24, 24}}, "shops", 3});
  redraw.add({{{104, 100}, {24, 24}}, "food", 3});
  redraw.addRoute({{110, 110}});
  redraw.snapshot.isCancelled = [] { return true; };
  EXPECT_TRUE(HXClusterOverlappingMarkers(redraw.snapshot, redraw.sizing).empty());
  EXPECT_FALSE(HXHideOverlappingMarkers(redraw.snapshot));
  EXPECT_FALSE(HXHideMarkersUnderRoute(redraw.snapshot));
  EXPECT_EQ(shown(redraw), (std::vector<bool>{true, true, true, true}));
}

}  // namespace
}  // namespace corvella
