/*
 * Checks an index of tagged boxes through adds, updates, removals and queries, first on
 * hand-picked cases and then on a long random sequence mirrored in a plain list. Boxes are passed
 * as north, east, south, west, and points as latitude, longitude. Each test fills its own index,
 * so no state passes between them. Where several tags can come back they are compared without
 * regard to order, and the entry count is checked separately because one tag may be stored more
 * than once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/hittest/object_boundingbox_hittester_impl.h"

namespace {

using CRCommon::ObjectBoundingboxHittester;
using CRCommon::ObjectBoundingboxHittesterImpl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Bounds in the interface's argument order.
struct Bounds {
  double north, east, south, west;
};

// The corners are finite but far beyond the boxes stored in these tests, so the query reads back
// the whole content.
std::vector<int32_t> everything(const ObjectBoundingboxHittester& index) {
  return index.objectsOverlappingRect(1e300, 1e300, -1e300, -1e300);
}

TEST(ClusHittester, PointsAndBoxesOnTheBoundaryHit) {
  ObjectBoundingboxHittesterImpl index;
  index.addObjectWithBoundingBox(/*north*/ 20, /*east*/ 10, /*south*/ 0, /*west*/ 0, 7);
  struct Probe {
    double latitude, longitude;
    bool hits;
  };
  // The box is 20 high and 10 wide, so swapped coordinates would show: (20, 5) hits, while
  // latitude 5 with longitude 20 would lie outside.
  const Probe probes[] = {
      {10, 5, true},     {0, 0, true},         {20, 10, true},      {0, 10, true},
      {20, 0, true},     {20, 5, true},        {10, 0, true},       {20.000001, 5, false},
      {-1e-9, 5, false}, {10, 10.0001, false}, {10, -1e-12, false}, {kNaN, 5, false},
  };
  for (const Probe& probe : probes) {
    const std::vector<int32_t> tags = index.objectsOverlappingPoint(probe.latitude, probe.longitude);
    EXPECT_EQ(tags.size(), probe.hits ? 1u : 0u) << probe.latitude << ", " << probe.longitude;
  }
  // Boxes that share only an edge or a corner overlap.
  EXPECT_THAT(index.objectsOverlappingRect(30, 20, 20, 10), ElementsAre(7));
  // The query's west side at 10 runs along the stored east side from latitude 10 to 20; the query
  // before it met the box only in the corner (20, 10).
  EXPECT_THAT(index.objectsOverlappingRect(20, 20, 10, 10), ElementsAre(7));
  EXPECT_THAT(index.objectsOverlappingRect(30, 20, 20.5, 10), IsEmpty());
}

TEST(ClusHittester, ZeroSizedBoxIsStoredAndFoundAtItsSpot) {
  auto index = ObjectBoundingboxHittester::create();
  // North equals south and east equals west, which is still a valid box; only a strictly inverted
  // one is refused.
  index->addObjectWithBoundingBox(4, 3, 4, 3, 1);
  EXPECT_THAT(index->objectsOverlappingPoint(4, 3), ElementsAre(1));
  EXPECT_THAT(index->objectsOverlappingPoint(4, 3.5), IsEmpty());
}

TEST(ClusHittester, EmptyIndexAnswersNothing) {
  ObjectBoundingboxHittesterImpl index;
  EXPECT_THAT(everything(index), IsEmpty());
  index.removeObjectsWithTags({1, 2});
  index.addObjectWithBoundingBox(1, 1, 0, 0, 1);
  index.addObjectWithBoundingBox(2, 2, 1, 1, 2);
  // Takes the index back to empty after it has held entries, in the reverse order of insertion, so
  // the queries below meet a used index and not a fresh one.
  index.removeObjectsWithTags({2, 1});
  EXPECT_EQ(index.objectCount(), 0u);
  EXPECT_THAT(everything(index), IsEmpty());
  EXPECT_THAT(index.objectsOverlappingPoint(1, 1), IsEmpty());
}

TEST(ClusHittester, EqualEntriesAreBothReportedAndBothRemoved) {
  ObjectBoundingboxHittesterImpl index;
  index.addObjectWithBoundingBox(1, 1, 0, 0, 5);
  // A tag is no unique key: the same box and tag added again makes a second entry, and removing
  // the tag later takes both.
  index.addObjectWithBoundingBox(1, 1, 0, 0, 5);
  index.addObjectWithBoundingBox(1, 1, 0, 0, 6);
  EXPECT_EQ(index.objectCount(), 3u);
  EXPECT_THAT(index.objectsOverlappingPoint(0.5, 0.5), UnorderedElementsAre(5, 5, 6));
  index.removeObjectsWithTags({});
  index.removeObjectsWithTags({99});
  EXPECT_EQ(index.objectCount(), 3u);
  index.removeObjectsWithTags({5});
  EXPECT_THAT(everything(index), ElementsAre(6));
}

TEST(ClusHittester, UpdateLeavesExactlyOneEntryWithTheTag) {
  ObjectBoundingboxHittesterImpl index;
  // Stores the boxes 0 to 1, 1 to 2 and 2 to 3 along the diagonal under one tag. With tag 4 that
  // makes four entries, and the update replaces three of them by one, leaving two.
  for (int i = 0; i < 3; ++i) index.addObjectWithBoundingBox(i + 1, i + 1, i, i, 9);
  index.addObjectWithBoundingBox(1, 1, 0, 0, 4);
  index.updateObjectWithBoundingBox(60, 60, 50, 50, 9);
  EXPECT_EQ(index.objectCount(), 2u);
  EXPECT_THAT(everything(index), UnorderedElementsAre(4, 9));
  EXPECT_THAT(index.objectsOverlappingPoint(55, 55), ElementsAre(9));
  // The first box of tag 9 covered this point as well, so finding 4 alone shows that the old entry
  // is gone.
  EXPECT_THAT(index.objectsOverlappingPoint(0.5, 0.5), ElementsAre(4));

  // A tag never stored is stored by an update.
  index.updateObjectWithBoundingBox(3, 3, 2, 2, 12);
  EXPECT_THAT(index.objectsOverlappingPoint(2.5, 2.5), ElementsAre(12));
}

TEST(ClusHittester, BoxesThatCannotBeStoredAreRefusedAndLeaveTheIndexIntact) {
  const Bounds refused[] = {
      {1, 0, 0, 1},  // east west of west
      {0, 1, 1, 0},  // north south of south
      {kNaN, 1, 0, 0}, {1, kNaN, 0, 0}, {1, 1, kNaN, 0}, {1, 1, 0, kNaN}, {kInf, 1, 0, 0}, {1, 1, -kInf, 0},
  };
  for (const Bounds& bounds : refused) {
    ObjectBoundingboxHittesterImpl index;
    index.addObjectWithBoundingBox(10, 10, 5, 5, 1);
    index.addObjectWithBoundingBox(bounds.north, bounds.east, bounds.south, bounds.west, 2);
    // Uses the tag that is already stored: an update that removed the old entry before checking
    // the new bounds would leave the index empty.
    index.updateObjectWithBoundingBox(bounds.north, bounds.east, bounds.south, bounds.west, 1);
    EXPECT_EQ(index.objectCount(), 1u);
    EXPECT_THAT(everything(index), ElementsAre(1));
    EXPECT_THAT(index.objectsOverlappingPoint(7, 7), ElementsAre(1));
  }
}

// Many boxes, queries and removals against a plain list of the same boxes.
TEST(ClusHittester, AgreesWithABruteForceScanThroughAddsUpdatesAndRemovals) {
  std::mt19937 random(20261217);
  // Coarse coordinates so that touching edges and equal boxes occur often.
  std::uniform_int_distribution<int> coordinate(0, 60);
  std::uniform_int_distribution<int> extent(0, 8);
  // Only 41 tags for 1800 adds, so many entries share a tag and a single update or removal often
  // takes out several.
  std::uniform_int_distribution<int32_t> tagOf(0, 40);

  struct Stored {
    double north, east, south, west;
    int32_t tag;
  };
  std::vector<Stored> stored;
  ObjectBoundingboxHittesterImpl index;
  // North and east are built by adding a non-negative extent, so the bounds are never inverted and
  // the plain list need not model refusals. An extent of 0 gives a line or a point.
  const auto randomBounds = [&] {
    const double west = coordinate(random), south = coordinate(random);
    return Bounds{south + extent(random), west + extent(random), south, west};
  };
  const auto expectedFor = [&](const Bounds& q) {
    std::vector<int32_t> tags;
    for (const Stored& s : stored) {
      // Closed comparisons, so touching counts as overlap: a stored east side at 10 matches a
      // query whose west side is at 10.
      if (s.west <= q.east && s.east >= q.west && s.south <= q.north && s.north >= q.south)
        tags.push_back(s.tag);
    }
    return tags;
  };

  for (int step = 0; step < 3000; ++step) {
    // Each ten steps make six adds, one update, one removal and two queries, so the 3000 steps
    // hold 600 queries.
    const int action = step % 10;
    if (action < 6) {
      const Bounds b = randomBounds();
      const int32_t tag = tagOf(random);
      index.addObjectWithBoundingBox(b.north, b.east, b.south, b.west, tag);
      stored.push_back({b.north, b.east, b.south, b.west, tag});
    } else if (action == 6) {
      const Bounds b = randomBounds();
      const int32_t tag = tagOf(random);
      index.updateObjectWithBoundingBox(b.north, b.east, b.south, b.west, tag);
      // An update drops every entry with the tag and then stores one, even if the tag was absent
      // before.
      std::erase_if(stored, [tag](const Stored& s) { return s.tag == tag; });
      stored.push_back({b.north, b.east, b.south, b.west, tag});
    } else if (action == 7) {
      const std::vector<int32_t> tags = {tagOf(random), tagOf(random)};
      index.removeObjectsWithTags(tags);
      std::erase_if(
          stored, [&](const Stored& s) { return std::find(tags.begin(), tags.end(), s.tag) != tags.end(); });
    } else {
      const Bounds q = randomBounds();
      ASSERT_THAT(index.objectsOverlappingRect(q.north, q.east, q.south, q.west),
                  UnorderedElementsAreArray(expectedFor(q)))
          << "step " << step;
    }
    // Checked after every step, so a wrong add or removal shows up where it happens and not at
    // some later query.
    ASSERT_EQ(index.objectCount(), stored.size());
  }
}

}  // namespace
