// The order of overlapping markers, built alone with the standard library's checking mode
// (see tests/CMakeLists.txt): sorting random keys, full of ties, through the comparison
// must be a strict weak ordering, and the same keys in any order sort the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "map/redraw/HXMarkerOverlapOrder.h"

namespace corvella {
namespace {

std::vector<HXMarkerOverlapKey> randomKeys(std::mt19937& random, std::size_t count) {
  // Few values each, so most pairs tie on several fields; some numbers are not numbers.
  std::uniform_int_distribution<int> small(0, 3);
  const auto number = [&](double scale) {
    const int v = small(random);
    return v == 3 ? std::numeric_limits<double>::quiet_NaN() : v * scale;
  };
  std::vector<HXMarkerOverlapKey> keys;
  for (std::size_t tag = 0; tag < count; ++tag) {
    keys.push_back(HXMarkerOverlapKey::make(small(random) == 0, number(99999999), small(random) < 2,
                                            number(0.1), number(20), tag));
  }
  return keys;
}

// Selected first, then higher rank, a non-route record before a route-line box, higher
// priority, nearer, lower tag.
auto reference(const HXMarkerOverlapKey& k) {
  return std::make_tuple(!k.selected, -k.rank, k.routeLine, -k.priority, k.distance, k.tag);
}

TEST(MarkerOverlapOrder, RandomKeysSortTheSameWayWhateverTheirStartingOrder) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const auto keys = randomKeys(random, 300);
    std::vector<std::uint32_t> tags(keys.size());
    for (std::uint32_t i = 0; i < tags.size(); ++i) tags[i] = i;
    std::shuffle(tags.begin(), tags.end(), random);
    HXOrderByOverlapPrecedence(tags, keys);
    auto again = tags;
    std::shuffle(again.begin(), again.end(), random);
    HXOrderByOverlapPrecedence(again, keys);
    EXPECT_EQ(again, tags);
    for (std::size_t i = 1; i < tags.size(); ++i) {
      EXPECT_LT(reference(keys[tags[i - 1]]), reference(keys[tags[i]])) << "round " << round << " at " << i;
    }
  }
}

TEST(MarkerOverlapOrder, EveryPairIsOrderedOneWayAndOrderIsTransitive) {
  std::mt19937 random(11);
  const auto keys = randomKeys(random, 60);
  for (const auto& a : keys) {
    EXPECT_FALSE(HXMarkerOverlapPrecedes(a, a));
    for (const auto& b : keys) {
      if (a.tag == b.tag) continue;
      EXPECT_NE(HXMarkerOverlapPrecedes(a, b), HXMarkerOverlapPrecedes(b, a)) << a.tag << " " << b.tag;
      for (const auto& c : keys) {
        if (HXMarkerOverlapPrecedes(a, b) && HXMarkerOverlapPrecedes(b, c)) {
          EXPECT_TRUE(HXMarkerOverlapPrecedes(a, c)) << a.tag << " " << b.tag << " " << c.tag;
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvella
