/*
 * Checks that ranges with inclusive ends are kept sorted and merged, up to the largest 64-bit
 * index, and that membership follows them.
 */
#include "platform/foundation/index_set.h"

#include <gtest/gtest.h>

#include <limits>

using corvella::platform::IndexSet;

TEST(IndexSet, KeepsSortedDisjointRangesMergingThoseThatTouch) {
  IndexSet set;
  set.addIndexesInRange(10, 12);
  set.addIndexesInRange(0, 2);
  set.addIndexesInRange(5, 5);
  EXPECT_EQ(set.ranges(), (std::vector<IndexSet::Range>{{0, 2}, {5, 5}, {10, 12}}));
  set.addIndexesInRange(3, 4);  // touches both neighbours
  set.addIndexesInRange(7, 3);  // empty
  EXPECT_EQ(set.ranges(), (std::vector<IndexSet::Range>{{0, 5}, {10, 12}}));
  // Overlaps both ranges and fills the gap 6 to 9 between them, leaving one.
  set.addIndexesInRange(4, 11);
  EXPECT_EQ(set.ranges(), (std::vector<IndexSet::Range>{{0, 12}}));

  const auto max = std::numeric_limits<std::uint64_t>::max();
  set.addIndexesInRange(max, max);
  // Touches 12 below and max above. Since ends are inclusive, a neighbour test that computes max +
  // 1 would wrap to 0.
  set.addIndexesInRange(13, max - 1);
  EXPECT_EQ(set.ranges(), (std::vector<IndexSet::Range>{{0, max}}));
  EXPECT_TRUE(set.containsIndex(max));
}

TEST(IndexSet, AnswersMembership) {
  IndexSet set;
  set.addIndexesInRange(3, 5);
  set.addIndexesInRange(9, 9);
  for (std::uint64_t i = 0; i < 12; ++i) EXPECT_EQ(set.containsIndex(i), (i >= 3 && i <= 5) || i == 9) << i;
  EXPECT_TRUE(IndexSet().empty());
}
