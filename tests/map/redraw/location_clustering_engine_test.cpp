// The map's clustering engine over the location core's: members by tag, sizes, the
// debugging report.
#include <gtest/gtest.h>

#include "map/redraw/HXLocationClusteringEngine.h"

namespace corvella {
namespace {

using Record = std::shared_ptr<HXLocationDisplayMetadata>;

// The marker point is the bottom left corner of the rectangle, and every record has the same
// coordinate, so tests vary only the rectangle, tag and clustering id.
Record recordAt(const platform::Rect& rect, std::uint64_t tag, const std::string& clusteringId = "c") {
  auto record = HXLocationDisplayMetadata::newWithLocation(
      HXLocation::initWithPoint(HXPoint(55, 12), "r"), {rect.origin.x, rect.maxY()}, tag, clusteringId, 1);
  record->setMarkerImageRect(rect);
  return record;
}

// a covers 0 to 24 and b 10 to 34 on both axes, so they overlap, while the record between them in
// the list is far off. The members are expected as a, b although a has the greater tag, 40 against
// 7.
TEST(LocationClusteringEngine, MembersComeByTagAndAreHidden) {
  // Tags need not be places in the list.
  const auto a = recordAt({{0, 0}, {24, 24}}, 40);
  const auto far = recordAt({{500, 500}, {24, 24}}, 3);
  const auto b = recordAt({{10, 10}, {24, 24}}, 7);
  const auto engine = HXLocationClusteringEngine::init();
  std::vector<std::uint32_t> counts;
  engine->setClusterSizingBlock([&](std::uint32_t count, const std::string& id) {
    EXPECT_EQ(id, "c");
    counts.push_back(count);
    return platform::Size{40, 36};
  });
  const auto clusters = engine->computeClustersFrom({a, far, b}, nullptr);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0]->objects(), (std::vector<Record>{a, b}));
  EXPECT_EQ(clusters[0]->clusterSize(), (platform::Size{40, 36}));
  EXPECT_EQ(engine->clusters(), clusters);
  EXPECT_EQ(far->targetAlpha(), 1);

  std::string report;
  EXPECT_FALSE(engine->debug_checkClusteringResult(report));
  // rfind from position 0 can match only at the start, so this checks the report's first line.
  EXPECT_EQ(report.rfind("clusters: 1\n", 0), 0u) << report;
  // A visible record of the same clustering id moved onto the cluster is a conflict.
  far->setMarkerImageRect({{10, 10}, {24, 24}});
  // The clusters are not computed again: the check has to notice the new rectangle of a record the
  // engine was given earlier.
  EXPECT_TRUE(engine->debug_checkClusteringResult(report));
  EXPECT_NE(report.find("record overlaps cluster"), std::string::npos);
}

// A record given twice joins its cluster once: the cluster is sized and placed for the
// members it has.
TEST(LocationClusteringEngine, ARecordGivenTwiceCountsOnce) {
  const auto a = recordAt({{0, 0}, {24, 24}}, 0);
  const auto b = recordAt({{10, 10}, {24, 24}}, 1);
  const auto engine = HXLocationClusteringEngine::init();
  std::vector<std::uint32_t> counts;
  engine->setClusterSizingBlock([&](std::uint32_t count, const std::string&) {
    counts.push_back(count);
    // The width shows which count the size was asked for: 42 for two members, where counting the
    // repeated record would give 43.
    return platform::Size{40.0 + count, 36};
  });
  const auto clusters = engine->computeClustersFrom({a, b, a}, nullptr);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0]->count(), 2u);
  EXPECT_EQ(clusters[0]->clusterSize(), (platform::Size{42, 36}));
  // Tags of cluster records start at the number passed in, so the only one gets 3.
  const auto records = engine->clusterRecordsTaggedFrom(3);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->markerImageRect(), clusters[0]->clusterRect());
  EXPECT_EQ(records[0]->locationTag(), 3u);
}

// A size is replaced as a whole when either side is zero or negative: {0, 50} gives {44, 44}, not
// {44, 50}. A count of 1 gets the default even though the block's answer has an area.
TEST(LocationClusteringEngine, SizesWithoutAreaBecomeFortyFourSquare) {
  struct Case {
    std::int64_t count;
    platform::Size answer, expected;
  } cases[] = {
      {2, {60, 50}, {60, 50}},
      {2, {0, 50}, {44, 44}},
      {2, {50, -3}, {44, 44}},
      {1, {60, 50}, {44, 44}},
  };
  for (const auto& c : cases) {
    // Three cases share count 2 and id "c", so each has its own engine and no answer can carry
    // over from the case before.
    const auto engine = HXLocationClusteringEngine::init();
    engine->setClusterSizingBlock([&](std::uint32_t, const std::string&) { return c.answer; });
    EXPECT_EQ(engine->cgsizeForClusterCount(c.count, "c"), c.expected) << c.count << " " << c.answer.width;
  }
  // Without a sizing block the default size is used as well.
  EXPECT_EQ(HXLocationClusteringEngine::init()->cgsizeForClusterCount(5, "c"), (platform::Size{44, 44}));
}

// The centres are (105, 5), (5, 5) and (55, 5), so from the origin the order is b, c, a.
TEST(LocationClusteringEngine, OrdersRecordsByDistanceOfTheirImageCentre) {
  const auto a = recordAt({{100, 0}, {10, 10}}, 0);
  const auto b = recordAt({{0, 0}, {10, 10}}, 1);
  const auto c = recordAt({{50, 0}, {10, 10}}, 2);
  EXPECT_EQ(HXLocationClusteringEngine::orderObjects({a, b, c}, {0, 0}), (std::vector<Record>{b, c, a}));
}

}  // namespace
}  // namespace corvella
