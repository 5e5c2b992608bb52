// Result ordering: the cheap ruler, near scores, the two orderings of ids and the
// natural order of names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/search/cheap_ruler.h"
#include "core/search/result_ordering.h"
#include "core/store/location_store.h"

namespace CRCommon {
namespace {

using cheap_ruler::CheapRuler;

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

TEST(RankOrdering, CheapRulerFactorsFollowTheLatitudeAndUnit) {
  const struct {
    double latitude;
    CheapRuler::Unit unit;
    double y, x;
  } cases[] = {
      {0, CheapRuler::Unit::Metres, 110567.24, 111320.7},
      {60, CheapRuler::Unit::Metres, 111414.515, 55802.175},
      {0, CheapRuler::Unit::Kilometres, 110.56724, 111.3207},
      {0, CheapRuler::Unit::Miles, 110.56724 * 0.621371192237334, 111.3207 * 0.621371192237334},
      {0, CheapRuler::Unit::Inches, 110.56724 * 39370.078740157485, 111.3207 * 39370.078740157485},
      {0, static_cast<CheapRuler::Unit>(7), 0, 0},
  };
  for (const auto& c : cases) {
    const CheapRuler ruler(c.latitude, c.unit);
    EXPECT_NEAR(ruler.yFactor, c.y, std::fabs(c.y) * 1e-7 + 1e-9)
        << c.latitude << " " << static_cast<int>(c.unit);
    EXPECT_NEAR(ruler.xFactor, c.x, std::fabs(c.x) * 1e-7 + 1e-9)
        << c.latitude << " " << static_cast<int>(c.unit);
  }
  // 3 units east and 4 north make 5, whatever the sign of the difference.
  const CheapRuler ruler(0, CheapRuler::Unit::Metres);
  const Coordinate from{0, 0};
  const Coordinate to{4 / ruler.yFactor, -3 / ruler.xFactor};
  EXPECT_NEAR(ruler.distance(from, to), 5.0, 1e-9);
  EXPECT_NEAR(ruler.distance(to, from), 5.0, 1e-9);
}

TEST(RankOrdering, NearScoreFallsWithTheSquareOfTheDistance) {
  const Coordinate position{55.6, 12.5};
  const CheapRuler ruler(position.lat, CheapRuler::Unit::Metres);
  const auto north = [&](double metres) {
    return Coordinate{position.lat + metres / ruler.yFactor, position.lng};
  };
  const struct {
    Coordinate near;
    float nearAltitude;
    float score;
  } cases[] = {
      {position, 2, 1.0f},    {position, 3, 0.998001f},  // one floor counts as one metre
      {north(500), 2, 0.25f}, {north(1000), 2, 0.0f},
      {north(5000), 2, 0.0f}, {north(499), 1, 0.25f},  // 499 m and one floor
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(nearScore(position, 2.0f, c.near, c.nearAltitude), c.score, 2e-6) << c.near.lat;
  }
  // East-west distances use the longitude factor.
  const Coordinate east{position.lat, position.lng + 300 / ruler.xFactor};
  EXPECT_NEAR(nearScore(position, 0, east, 0), 0.49f, 2e-6);
}

TEST(RankOrdering, RankComparerUsesNearScoresWithinTwoDecimals) {
  const struct {
    float rankA, rankB;
    bool withNear;
    bool aFirst;
  } cases[] = {
      // Both truncate to 95: the nearer b goes first.
      {0.9512f, 0.9587f, true, false},
      // 0.95 in single precision is just below 0.95: 94 against 95, the rank decides.
      {0.96f, 0.95f, true, true},
      {0.9587f, 0.9512f, false, true},
      {0.9512f, 0.9587f, false, false},
  };
  for (const auto& c : cases) {
    RankComparer comparer;
    comparer.setRank(1, c.rankA);
    comparer.setRank(2, c.rankB);
    if (c.withNear) {
      comparer.setNearScore(1, 0.2f);
      comparer.setNearScore(2, 0.9f);
    }
    EXPECT_EQ(comparer(1, 2), c.aFirst) << c.rankA << " " << c.rankB << " " << c.withNear;
    EXPECT_EQ(comparer(2, 1), !c.aFirst) << c.rankA << " " << c.rankB << " " << c.withNear;
  }
  // Without any ranks, the near score alone orders; ids without a score count as 0.
  RankComparer nearOnly;
  nearOnly.setNearScore(1, 0.5f);
  nearOnly.setNearScore(2, 0.7f);
  std::vector<std::int32_t> ids{3, 1, 2};
  sortByRank(ids, nearOnly);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 1, 3}));
}

Location named(std::int32_t id, const std::string& key, const std::string& name) {
  Location location;
  location.locationId = id;
  location.parentId = id;
  location.properties.push_back(TextProperty{"en", "description", "zzz"});
  location.properties.push_back(TextProperty{"en", key, name});
  return location;
}

// The name orders a search hands to its rank state, for the locations of a store.
void takeNameOrders(RankComparer& ranks, const LocationStore& store) {
  for (std::size_t i = 0; i < store.locationIds().size(); ++i)
    ranks.setNameOrder(store.locationIds()[i], store.nameOrdersInIdOrder()[i]);
}

TEST(RankOrdering, RankAndNameComparerBreaksEqualRanksByNaturalNameOrder) {
  LocationStore store;
  store.reload({{named(1, "name", "Room 10"), named(2, "NAME", "Room 2"),  // the key is found ignoring case
                 named(3, "title", "Aardvark"), named(5, "name", "Annex")}});
  RankComparer ranks;
  takeNameOrders(ranks, store);
  for (std::int32_t id = 1; id <= 4; ++id) ranks.setRank(id, 0.8f);
  ranks.setRank(5, 0.7f);
  const RankAndNameComparer comparer(ranks);
  EXPECT_TRUE(comparer(2, 1));
  EXPECT_FALSE(comparer(1, 2));
  // 3 has no "name" property and 4 is not stored at all: both go after the named ids of
  // their rank, and before every lower rank.
  std::vector<std::int32_t> ids{5, 4, 3, 1, 2};
  sortByRankAndName(ids, ranks);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 1, 3, 4, 5}));

  // A rank that differs by the epsilon or more decides over the names.
  ranks.setRank(1, 0.8f + kEpsilon);
  EXPECT_TRUE(comparer(1, 2));
}

TEST(RankOrdering, AlphanumComparesDigitRunsAsNumbers) {
  const struct {
    std::string l, r;
    int sign;
  } cases[] = {
      {"room 2", "room 10", -1},
      {"a1", "aa", -1},  // a digit goes before any other byte
      {"ab", "abc", -1},
      {"x007y", "x7y", 0},
      {"Room", "room", -1},
      {"B", "a", -1},
      {"\xC3\xA9t", "a", -1},  // lead bytes of UTF-8 letters go before ASCII
      {"", "", 0},
      {"", "a", -1},
      {"room 10b", "room 10a", 1},
      {"18446744073709551617", "1", 0},  // numbers wrap past 2^64 - 1
      {"2", "18446744073709551615", -1},
  };
  const auto sign = [](int value) { return (value > 0) - (value < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(alphanum_comp(c.l, c.r)), c.sign) << c.l << " / " << c.r;
    EXPECT_EQ(sign(alphanum_comp(c.r, c.l)), -c.sign) << c.r << " / " << c.l;
    EXPECT_EQ(sign(alphanum_comp(c.l.c_str(), c.r)), c.sign);
    EXPECT_EQ(sign(alphanum_comp(c.l, c.r.c_str())), c.sign);
    EXPECT_EQ(sign(alphanum_comp(c.l.c_str(), c.r.c_str())), c.sign);
  }
  // Differing bytes answer their signed difference.
  EXPECT_EQ(alphanum_comp("b", "a"), 1);
  EXPECT_EQ(alphanum_comp("a", "\xC3"), 'a' - static_cast<signed char>('\xC3'));
}

// Checks that `before` is a strict weak ordering on `ids`: irreflexive, asymmetric,
// transitive, and with transitive incomparability.
template <class Before>
void expectStrictWeakOrdering(const std::vector<std::int32_t>& ids, const Before& before) {
  const auto equivalent = [&](std::int32_t a, std::int32_t b) { return !before(a, b) && !before(b, a); };
  for (const auto a : ids) {
    ASSERT_FALSE(before(a, a)) << a;
    for (const auto b : ids) {
      ASSERT_FALSE(before(a, b) && before(b, a)) << a << " " << b;
      for (const auto c : ids) {
        if (before(a, b) && before(b, c)) {
          ASSERT_TRUE(before(a, c)) << a << " " << b << " " << c;
        }
        if (equivalent(a, b) && equivalent(b, c)) {
          ASSERT_TRUE(equivalent(a, c)) << a << " " << b << " " << c;
        }
      }
    }
  }
}

// Ranks that sit within the epsilon of each other, names that are equal only in natural
// order, missing names and near scores: the cases that break a naive comparison.
struct RandomResults {
  std::vector<std::int32_t> ids;
  RankComparer ranks{std::size_t{20}};  // ids below 20 in the flat arrays, the others hashed
  LocationStore store;                  // names reach the rank state from here
  std::map<std::int32_t, std::string> names;
  void add(Location location) {
    if (const TextProperty* name = findTextPropertyNamed(location.properties, NAME))
      names[location.locationId] = name->value;
    store.evaluateLocationForDataStore(location);
  }
};

RandomResults makeRandomResults(std::mt19937& random, bool withNearScores) {
  const float baseRanks[] = {0.0f, 0.5f, 0.8f, 0.86f, 0.95f, 0.9512f, 0.9587f, 1.0f};
  const std::string names[] = {"Room 2", "Room 10", "room 2", "x7y", "x007y", "", "Annex", "\xC3\xA9tage"};
  RandomResults results;
  for (std::int32_t id = 0; id < 36; ++id) {
    results.ids.push_back(id);
    float rank = baseRanks[random() % std::size(baseRanks)];
    // Step up to two floats up or down: neighbours within the epsilon.
    for (int steps = static_cast<int>(random() % 5) - 2; steps != 0; steps += steps > 0 ? -1 : 1) {
      rank = std::nextafter(rank, steps > 0 ? 2.0f : -1.0f);
    }
    if (random() % 8 != 0) results.ranks.setRank(id, rank);
    if (withNearScores && random() % 8 != 0)
      results.ranks.setNearScore(id, static_cast<float>(random() % 4) / 4);
    switch (random() % 4) {
      case 0:
        break;  // not stored: no name
      case 1:
        results.add(named(id, "title", "Other"));
        break;
      default:
        results.add(named(id, "name", names[random() % std::size(names)]));
    }
  }
  return results;
}

TEST(RankOrdering, BothOrderingsAreStrictWeakOrderingsThatKeepTheDefinedOrder) {
  std::mt19937 random(20261217);
  for (int round = 0; round < 30; ++round) {
    const bool withNear = round % 2 == 1;
    RandomResults results = makeRandomResults(random, withNear);
    // Three ranks a float apart named so that comparing differences with the epsilon
    // goes round in a circle: 'a' < 'b' and 'b' < 'c' by name, 'c' < 'a' by rank.
    const std::int32_t circle[] = {100, 101, 102};
    float rank = 0.9f;
    for (std::int32_t i = 0; i < 3; ++i) {
      const std::int32_t id = circle[i];
      results.ids.push_back(id);
      results.ranks.setRank(id, rank);
      results.add(named(id, "name", std::string(1, static_cast<char>('a' + i))));
      rank = std::nextafter(rank, 2.0f);
    }
    takeNameOrders(results.ranks, results.store);
    const RankComparer& ranks = results.ranks;
    const RankAndNameComparer byRankAndName(ranks);

    expectStrictWeakOrdering(results.ids, ranks);
    expectStrictWeakOrdering(results.ids, byRankAndName);

    for (const auto a : results.ids) {
      for (const auto b : results.ids) {
        const float ra = ranks.rank(a);
        const float rb = ranks.rank(b);
        // RankComparer: exactly the rank, or within a percent bucket the near score.
        const bool sameBucket = static_cast<std::int64_t>(static_cast<double>(ra) * 100.0) ==
                                static_cast<std::int64_t>(static_cast<double>(rb) * 100.0);
        if (withNear && sameBucket) {
          if (ranks.nearScore(a) != ranks.nearScore(b)) {
            EXPECT_EQ(ranks(a, b), ranks.nearScore(a) > ranks.nearScore(b));
          }
        } else if (ra != rb) {
          EXPECT_EQ(ranks(a, b), ra > rb) << ra << " " << rb;
        }
        // RankAndNameComparer: ranks an epsilon apart or more by rank, identical ranks of
        // named ids by natural name order.
        if (std::fabs(ra - rb) >= kEpsilon) {
          EXPECT_EQ(byRankAndName(a, b), ra > rb) << ra << " " << rb;
        } else if (ra == rb) {
          const auto nameA = results.names.find(a);
          const auto nameB = results.names.find(b);
          const bool namedA = nameA != results.names.end(), namedB = nameB != results.names.end();
          if (namedA && namedB && alphanum_comp(nameA->second, nameB->second) != 0) {
            EXPECT_EQ(byRankAndName(a, b), alphanum_comp(nameB->second, nameA->second) > 0)
                << nameA->second << " / " << nameB->second;
          } else if (namedA != namedB) {
            EXPECT_EQ(byRankAndName(a, b), namedA);  // the unnamed after the named
          }
        }
      }
    }

    // The sorting helpers give the comparers' order.
    std::vector<std::int32_t> expected = results.ids;
    std::vector<std::int32_t> sorted = results.ids;
    std::shuffle(sorted.begin(), sorted.end(), random);
    std::sort(expected.begin(), expected.end(), std::cref(ranks));
    sortByRank(sorted, ranks);
    EXPECT_EQ(sorted, expected);
    // The runs of ranks are those of the sorted ids.
    std::vector<RankRun> runs;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const float rank = ranks.rank(expected[i]);
      const auto percent = [](float r) { return static_cast<std::int64_t>(static_cast<double>(r) * 100.0); };
      if (i == 0 || percent(rank) != percent(ranks.rank(expected[i - 1]))) runs.push_back({rank, rank, 0});
      runs.back().last = rank;
      ++runs.back().count;
    }
    std::shuffle(sorted.begin(), sorted.end(), random);
    EXPECT_EQ(rankRuns(sorted, ranks), runs);
    std::sort(expected.begin(), expected.end(), byRankAndName);
    std::shuffle(sorted.begin(), sorted.end(), random);
    sortByRankAndName(sorted, ranks);
    EXPECT_EQ(sorted, expected);
  }
}

}  // namespace
}  // namespace CRCommon
