// Which stored locations a search selects: candidates, the filter chain and paging.
#include <gtest/gtest.h>

#include <set>

#include "core/search/location_search.h"
#include "core/service/location_service_impl.h"
#include "tests/core/support/store_test_support.h"

namespace CRCommon {
namespace {

using testing::makeLocation;
using Ids = std::vector<std::int32_t>;

// Takes the filter first so that a test can leave the query out. The default query has no text and
// no near point, so unless groups are filtered on, ids come back in candidate order, not by rank.
Ids search(const LocationStore& store, const Filter& filter, const Query& query = {}) {
  return searchLocations(store, query, filter);
}

// Each location's id equals its status, so an expected list reads as the statuses that pass. 7
// contains both bits of 3 and still fails by default, so the bit worth 4 bars a location until
// both switches are on.
TEST(SearchFilter, StatusTestUnderEachSwitch) {
  LocationStore store;
  const std::uint32_t statuses[] = {0, 1, 2, 3, 5, 7};
  for (const auto status : statuses) {
    Location location = makeLocation(static_cast<std::int32_t>(status), "x");
    location.status = status;
    store.evaluateLocationForDataStore(location);
  }
  const struct {
    bool ignoreSearchable, ignoreActiveToFrom;
    Ids passing;
  } cases[] = {
      {false, false, {3}},
      {true, false, {1, 3}},
      {false, true, {3}},  // this switch alone relaxes nothing
      {true, true, {0, 1, 2, 3, 5, 7}},
  };
  for (const auto& c : cases) {
    Filter filter;
    filter.ignoreSearchableStatus = c.ignoreSearchable;
    filter.ignoreActiveToFromStatus = c.ignoreActiveToFrom;
    // Compared without sorting, so this also pins the ascending id order.
    EXPECT_EQ(search(store, filter), c.passing) << c.ignoreSearchable << c.ignoreActiveToFrom;
    // Listed locations pass whatever their status; unlisted ones never do.
    filter.locations = {0, 7, 42};
    // 42 is listed but not stored, and simply yields nothing. 3, which passes in each row above,
    // drops out here because it is not listed.
    EXPECT_EQ(search(store, filter), (Ids{0, 7})) << c.ignoreSearchable << c.ignoreActiveToFrom;
  }
}

TEST(SearchFilter, AltitudeGroupsAndTypes) {
  LocationStore store;
  Location indoor = makeLocation(1, "a");
  indoor.altitude = 2;
  indoor.groups = {10, 11};
  indoor.typeId = 5;
  Location outdoor = makeLocation(2, "b");
  outdoor.altitude = 2;
  // The "outdoor range" row turns on this flag: the range {0, 1} rejects this location at altitude
  // 2 but leaves the indoor ones at 2 and 3 alone. In the "floor 2" row it passes with the outdoor
  // range left at its default.
  outdoor.isIndoor = false;
  outdoor.typeId = 6;
  Location upstairs = makeLocation(3, "c");
  upstairs.altitude = 3;
  upstairs.groups = {11};
  for (const auto& location : {indoor, outdoor, upstairs}) store.evaluateLocationForDataStore(location);

  const struct {
    const char* name;
    // Captureless lambdas convert to this plain function pointer. Each one edits a fresh filter,
    // so a row tests its own restriction with the rest at their defaults.
    void (*set)(Filter&);
    Ids expected;
  } cases[] = {
      {"floor 2",
       [](Filter& f) {
         f.altitude = {2, 2};
       },
       {1, 2}},
      {"outdoor range",
       [](Filter& f) {
         f.outdoorAltitude = {0, 1};
       },
       {1, 3}},
      {"group 10", [](Filter& f) { f.groups = {10}; }, {1}},
      {"group 11 or 12",
       [](Filter& f) {
         // One shared group is enough: nothing belongs to 12, yet both members of 11 are found.
         f.groups = {12, 11};
       },
       {1, 3}},
      {"types",
       [](Filter& f) {
         f.types = {6, 7};
       },
       {2}},
  };
  for (const auto& c : cases) {
    Filter filter;
    c.set(filter);
    const Ids found = search(store, filter);
    EXPECT_EQ(std::set<std::int32_t>(found.begin(), found.end()),
              std::set<std::int32_t>(c.expected.begin(), c.expected.end()))
        << c.name;
  }
}

// Depth counts the steps up the parent chain: 7 reaches 5 in two (7 -> 6 -> 5), so it needs depth
// 2. A listed parent is not itself a hit unless its own chain leads to a listed id, which is why
// {6} gives only 7. Id 0 works as an ordinary parent, and an empty list restricts nothing.
TEST(SearchFilter, ParentsWithinDepth) {
  LocationStore store;
  // 5 <- 6 <- 7, and 8 <-> 9 naming each other; 10 has parent 0.
  const std::pair<std::int32_t, std::int32_t> idAndParent[] = {{5, 5}, {6, 5}, {7, 6},
                                                               {8, 9}, {9, 8}, {10, 0}};
  for (const auto& [id, parent] : idAndParent) {
    Location location = makeLocation(id, "x");
    location.parentId = parent;
    store.evaluateLocationForDataStore(location);
  }
  const struct {
    Ids parents;
    std::int32_t depth;
    Ids expected;
  } cases[] = {
      // 5 names itself as parent, so it is listed too.
      {{5}, 1, {5, 6}},
      {{5}, 2, {5, 6, 7}},
      {{5}, 0, {5, 6}},  // below 1 behaves as 1
      {{5}, -3, {5, 6}},
      {{6}, 5, {7}},
      {{0}, 1, {10}},
      {{1}, 100, {}},         // the 8 <-> 9 cycle ends at the depth
      {{1}, 2147483647, {}},  // ... or once it has gone round
      {{}, 1, {5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    Filter filter;
    filter.parents = c.parents;
    filter.depth = c.depth;
    EXPECT_EQ(search(store, filter), c.expected)
        << ::testing::PrintToString(c.parents) << " depth " << c.depth;
  }
}

TEST(SearchFilter, BoundsSelectCandidatesFromTheSpatialIndex) {
  LocationStore store;
  // Boxes of +-0.001 degrees around their centres.
  store.evaluateLocationForDataStore(makeLocation(1, "x", 10, 20));
  store.evaluateLocationForDataStore(makeLocation(2, "x", 10, 21));
  store.evaluateLocationForDataStore(makeLocation(3, "x", 11, 20));
  Location wide = makeLocation(4, "x", 0, 0);
  // Its position stays at (0, 0), outside the small boxes searched below, so it is found there
  // only if the index goes by bounds and not by position.
  wide.geometry.bounds = {{12, 22}, {9, 19}};  // covers the others
  store.evaluateLocationForDataStore(wide);

  const struct {
    const char* name;
    // The north-east corner comes first, then the south-west. In the touching row the two boxes
    // share just the point (10.001, 20.001), and that counts as a hit.
    CoordinateBounds bounds;
    Ids expected;
  } cases[] = {
      {"around 1", {{10.5, 20.5}, {9.5, 19.5}}, {1, 4}},
      {"touching 1's north-east corner", {{10.5, 20.5}, {10.001, 20.001}}, {1, 4}},
      {"corners swapped", {{9.5, 19.5}, {10.5, 20.5}}, {1, 4}},
      {"nothing there", {{50, 50}, {49, 49}}, {}},
      {"north-east at (0, 0): no restriction", {{0, 0}, {49, 49}}, {1, 2, 3, 4}},
      {"north-east within the epsilon of (0, 0)", {{1e-17, -1e-17}, {49, 49}}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    Filter filter;
    filter.bounds = c.bounds;
    const Ids found = search(store, filter);
    EXPECT_EQ(std::set<std::int32_t>(found.begin(), found.end()),
              std::set<std::int32_t>(c.expected.begin(), c.expected.end()))
        << c.name;
    // The sets above would hide an id returned twice; the count would not.
    EXPECT_EQ(found.size(), c.expected.size()) << c.name;
  }
}

// Each value equals its position, so the expected lists show positions directly. A cut is a
// length, not an end: take 5, skip 3, cut 6 gives min(5, 6) = 5 ids from position 3, where an end
// at 6 would leave only 3, 4 and 5. Take 0 with no skip means everything, but with skip 2 and no
// cut it gives an empty page.
TEST(SearchPaging, Matrix) {
  const Ids ordered{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::optional<std::size_t> none;
  const struct {
    std::int32_t take, skip;
    std::optional<std::size_t> cut;
    Ids expected;
  } cases[] = {
      // Without text (never a cut).
      {0, 0, none, ordered},
      {0, 2, none, {}},
      {3, 2, none, {2, 3, 4}},
      {3, 10, none, {}},
      {3, 25, none, {}},
      {-4, 0, none, ordered},
      {-4, -2, none, ordered},
      {2147483647, 0, none, ordered},
      {2147483647, 8, none, {8, 9}},
      // With text: the cut limits the page's length, measured from the skip.
      {5, 3, 6, {3, 4, 5, 6, 7}},
      {0, 0, 4, {0, 1, 2, 3}},
      {10, 0, 4, {0, 1, 2, 3}},
      {-1, 2, 4, {2, 3, 4, 5}},
      {2147483647, 0, 0, {}},
      {0, 0, 0, {}},
      {3, 9, 6, {9}},
  };
  for (const auto& c : cases) {
    const PageRange page = pageRange(ordered.size(), c.take, c.skip, c.cut);
    // The iterators are valid only while start + length stays within the ten ids, so a skip of 25
    // must be clamped, and the largest take with skip 8 must not overflow.
    EXPECT_EQ(Ids(ordered.begin() + static_cast<std::ptrdiff_t>(page.start),
                  ordered.begin() + static_cast<std::ptrdiff_t>(page.start + page.length)),
              c.expected)
        << "take " << c.take << " skip " << c.skip << " cut " << (c.cut ? static_cast<int>(*c.cut) : -1);
  }
}

// Without text, near point and groups the answer comes in the candidates' order, and the
// walk over them ends once the page is full: a page is the same slice of the whole answer
// as paging it would give, with and without bounds.
TEST(SearchPaging, UnsortedPagesAreSlicesOfTheWholeAnswer) {
  LocationStore store;
  for (std::int32_t id = 0; id < 60; ++id) {
    Location location = makeLocation(id, "Room", 0.001 * (id % 8), 0.001 * (id / 8));
    // Failing locations lie between passing ones, so take and skip must count hits, not candidates
    // visited.
    if (id % 5 == 0) location.status = 0;  // fails the filter
    store.evaluateLocationForDataStore(location);
  }
  for (const bool withBounds : {false, true}) {
    Filter all;
    // With boxes reaching 0.001 around each centre, this touches id % 8 from 1 to 5 and id / 8 up
    // to 5: 30 candidates, 24 of which pass the status test.
    if (withBounds) all.bounds = {{0.0045, 0.0045}, {0.0015, -0.001}};
    const Ids whole = search(store, all);
    // Guarantees that the page skipping 9 is not empty.
    ASSERT_GT(whole.size(), 12u);
    const struct { std::int32_t take, skip; } pages[] = {{3, 0}, {3, 2}, {5, 9}, {4, 1000}, {0, 4}, {1, 0}};
    for (const auto& page : pages) {
      Filter filter = all;
      filter.take = page.take;
      filter.skip = page.skip;
      // The expected slice comes from the same paging function, so this checks the early end of
      // the walk; the matrix above checks the arithmetic.
      const PageRange range = pageRange(whole.size(), page.take, page.skip, std::nullopt);
      EXPECT_EQ(search(store, filter),
                Ids(whole.begin() + static_cast<std::ptrdiff_t>(range.start),
                    whole.begin() + static_cast<std::ptrdiff_t>(range.start + range.length)))
          << "bounds " << withBounds << " take " << page.take << " skip " << page.skip;
    }
  }
}

TEST(SearchPaging, RelevanceCutPositions) {
  const struct {
    std::vector<float> ranks;
    std::optional<std::size_t> cut;
  } cases[] = {
      {{1.0f, 0.9f, 0.6f, 0.49f}, 3},  // first rank below 0.5
      {{1.0f, 0.95f, 0.5f}, 2},        // a drop of 0.45
      {{1.0f, 0.6f}, 1},
      {{0.45f, 0.4f}, 0},
      {{1.0f, 0.9f, 0.7f, 0.5f}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<RankRun> runs;
    // A run of one id has equal first and last ranks, so the cut is an index into the list.
    for (const float rank : c.ranks) runs.push_back({rank, rank, 1});
    EXPECT_EQ(relevanceCut(runs), c.cut) << ::testing::PrintToString(c.ranks);
  }
  // Runs of several ids: a drop is measured from the last rank of one run to the first of
  // the next.
  EXPECT_EQ(relevanceCut({{0.999f, 0.99f, 3}, {0.869f, 0.86f, 2}, {0.505f, 0.5f, 4}}), 5u);
  // From 0.85 to 0.505 is a drop of 0.345, too small to cut, while the 0.355 from 0.86 above cuts
  // after 3 + 2 = 5 ids. Measuring from the run's first rank would cut here too.
  EXPECT_EQ(relevanceCut({{0.999f, 0.99f, 3}, {0.86f, 0.85f, 2}, {0.505f, 0.5f, 4}}), std::nullopt);
}

// Ids are loaded out of order and must come back ascending. 7 is missing because it is active
// only.
TEST(SearchFilter, DefaultQueryAndFilterReturnEveryActiveSearchableLocationInIdOrder) {
  auto service = LocationServiceImpl::create();
  std::vector<Location> locations;
  for (std::int32_t id : {9, 3, 7, 1, 4}) {
    locations.push_back(makeLocation(id, "Room " + std::to_string(id)));
    if (id == 7) locations.back().status = kLocationStatusActive;
  }
  // The default filter takes every floor, indoors and out.
  locations[0].altitude = 12;
  locations[0].isIndoor = false;
  locations[4].altitude = -3;
  service->registerLocationSources({std::make_shared<testing::FakeSource>(locations)});
  EXPECT_EQ(service->getLocations(Query{}, Filter{}), (Ids{1, 3, 4, 9}));
}

}  // namespace
}  // namespace CRCommon
