// Text and nearness searches end to end: entries, ranking stages, ordering and cut.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "core/search/location_search.h"
#include "core/service/location_service_impl.h"
#include "tests/core/support/store_test_support.h"

namespace CRCommon {
namespace {

using testing::makeLocation;
using Ids = std::vector<std::int32_t>;

Query textQuery(std::string text) {
  Query query;
  query.query = std::move(text);
  return query;
}

TEST(SearchText, Entries) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"meeting room 4", {"meeting room 4", "room 4", "meeting room", "meeting", "room", "4"}},
      {"lobby", {"lobby"}},
      {"a,b", {"a,b", "a", "b"}},
      {"a  b", {"a  b", "a", "b"}},
      {"", {""}},
  };
  for (const auto& [text, entries] : cases) EXPECT_EQ(searchEntries(text), entries) << text;
}

class SearchTextStore : public ::testing::Test {
 protected:
  Ids search(const Query& query, const Filter& filter = Filter{}) const {
    return searchLocations(store, query, filter);
  }
  void add(const Location& location) { store.evaluateLocationForDataStore(location); }
  LocationStore store;
};

TEST_F(SearchTextStore, RanksThenOrdersEqualRanksByNaturalNameAndCutsTheRest) {
  add(makeLocation(1, "Room 10"));
  add(makeLocation(2, "Room 2"));
  add(makeLocation(3, "Kitchen"));
  add(makeLocation(4, "Room 1"));
  // "room 1" and "room 2" rank alike (0.95 + 0.05 x 4/6) above "room 10" (4/7); the
  // kitchen matches too little and falls under the cut.
  EXPECT_EQ(search(textQuery("  ROOM ")), (Ids{4, 2, 1}));
  EXPECT_EQ(search(textQuery("kitchen")), (Ids{3}));
  EXPECT_EQ(search(textQuery("kichen")), (Ids{3}));  // misspelt: found by edit distance
  EXPECT_TRUE(search(textQuery("zzzz")).empty());
}

TEST_F(SearchTextStore, PagesPastTheCutKeepTheRankOrder) {
  add(makeLocation(1, "Raaa"));    // fuzzy only: 0.25
  add(makeLocation(2, "Roxxxx"));  // fuzzy only: its prefix "rox" gives 0.5 x 0.983
  add(makeLocation(3, "Room"));    // exact: 1.0, then the cut (below 0.5)
  const struct {
    std::int32_t take, skip;
    Ids expected;
  } cases[] = {
      {0, 0, {3}},
      {2, 0, {3}},
      {2, 1, {2}},
      {2, 2, {1}},
      // One exact hit of the whole text fills a page of one: the fuzzy stage is left
      // out, the others stay unranked and follow in name order.
      {1, 1, {1}},
      {1, 2, {2}},
  };
  for (const auto& c : cases) {
    Filter filter;
    filter.take = c.take;
    filter.skip = c.skip;
    EXPECT_EQ(search(textQuery("room"), filter), c.expected) << "take " << c.take << " skip " << c.skip;
  }
}

TEST_F(SearchTextStore, ChildrenOfWellRankedRootsAreLiftedWhateverThePageSize) {
  add(makeLocation(1, "Lyngby"));
  Location annex = makeLocation(2, "Lyngby annex");
  annex.parentId = 1;
  add(annex);
  add(makeLocation(4, "Lyngby aaaaa"));
  // "lyngby" finds seven records as a whole (1 once; 2 and 4 three times each: as the
  // prefixes of 6 and 7 bytes, the latter trimmed, and as a word), so pages of seven or
  // fewer leave the fuzzy stage out. The annex ties with 4 (0.975) until its root at 1.0
  // lifts it.
  const struct {
    std::int32_t take;
    Ids expected;
  } cases[] = {{100, {1, 2, 4}}, {8, {1, 2, 4}}, {7, {1, 2, 4}}, {5, {1, 2, 4}}, {2, {1, 2}}, {1, {1}}};
  for (const auto& c : cases) {
    Filter filter;
    filter.take = c.take;
    EXPECT_EQ(search(textQuery("lyngby"), filter), c.expected) << "take " << c.take;
  }
}

TEST_F(SearchTextStore, WellRankedGroupLiftsAWeakMatchAboveTheCut) {
  // The group matches "room" under the searched key "title" (0.99); its name is elsewhere.
  store.setGroups({Group{5, {}, {{"", "name", "zzz"}, {"", "title", "rooms"}}, 1}});
  for (const auto& [id, title] : std::vector<std::pair<int, std::string>>{{1, "Raaa"}, {2, "Bbbb"}}) {
    Location location = makeLocation(id, "");
    location.properties.push_back({"", "title", title});
    location.groups = {5};
    add(location);
  }
  Query query = textQuery("room");
  query.queryProperties = {"title"};
  // 0.6 x 0.25 + 0.4 x 0.99 passes the floor; 0.6 x 0 + 0.4 x 0.99 does not.
  EXPECT_EQ(search(query), (Ids{1}));
}

TEST_F(SearchTextStore, BlankTextRanksEveryLocationWithAText) {
  add(makeLocation(1, "Lobby"));
  add(makeLocation(2, ""));  // nothing indexed under the searched keys
  Location byExternalId = makeLocation(3, "");
  byExternalId.properties.push_back({"", "externalid", "B-7"});
  add(byExternalId);
  const Ids found = search(textQuery("   "));
  EXPECT_EQ(std::set<std::int32_t>(found.begin(), found.end()), (std::set<std::int32_t>{1, 3}));
}

TEST_F(SearchTextStore, SearchesTheGivenPropertiesAliasesAndGroupNames) {
  store.setGroups({Group{30, {}, {{"en", "name", "food"}}, 1}});
  Location cafe = makeLocation(1, "Cafe");
  cafe.groups = {30};
  add(cafe);
  Location desk = makeLocation(2, "Desk");
  desk.properties.push_back({"", "floor", "mezzanine"});
  desk.aliases = {"help point"};
  add(desk);

  EXPECT_EQ(search(textQuery("food")), (Ids{1}));
  EXPECT_EQ(search(textQuery("help")), (Ids{2}));
  EXPECT_TRUE(search(textQuery("mezzanine")).empty());
  Query byFloor = textQuery("mezzanine");
  byFloor.queryProperties = {"floor"};
  EXPECT_EQ(search(byFloor), (Ids{2}));
}

TEST_F(SearchTextStore, RootFailingTheFilterStillLiftsItsChildren) {
  Location library = makeLocation(1, "Library");
  library.status = 0;  // fails the status test, still a root
  add(library);
  Location inside = makeLocation(2, "Library storage room");
  inside.parentId = 1;
  add(inside);
  add(makeLocation(3, "Library storage hall"));  // same rank before the lift, sorts first by name
  EXPECT_EQ(search(textQuery("library")), (Ids{2, 3}));
}

TEST_F(SearchTextStore, NearPointOrdersByDistance) {
  add(makeLocation(1, "a", 0.002, 0));
  add(makeLocation(2, "b", 0.0005, 0));
  add(makeLocation(3, "c", 0.001, 0));
  Query near;
  near.near = Coordinate{0, 1e-12};
  EXPECT_EQ(search(near), (Ids{2, 3, 1}));
  // With text, ranks agreeing in two decimals fall back to distance.
  add(makeLocation(4, "Shop 1", 0.003, 0));
  add(makeLocation(5, "Shop 2", 0.0001, 0));
  Query shop = textQuery("shop");
  shop.near = near.near;
  EXPECT_EQ(search(shop), (Ids{5, 4}));
}

TEST_F(SearchTextStore, NearPointOrPositionThatIsNotANumberStillOrdersEveryResult) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int id = 1; id <= 40; ++id) add(makeLocation(id, "Shop " + std::to_string(id % 3), 0.0001 * id, 0));
  add(makeLocation(41, "Shop 1", nan, 0));
  Query query = textQuery("shop");
  query.near = Coordinate{0.0001, 0};
  const Ids found = search(query);
  ASSERT_EQ(found.size(), 41u);
  EXPECT_EQ(found.front(), 1);
  query.near = Coordinate{nan, 0};
  EXPECT_EQ(search(query).size(), 41u);
  query.query.clear();
  EXPECT_EQ(search(query).size(), 41u);
}

TEST_F(SearchTextStore, GroupsWithoutTextOrderByName) {
  for (const auto& [id, name] :
       std::vector<std::pair<int, std::string>>{{1, "b10"}, {2, "b9"}, {3, "a"}, {4, "c"}}) {
    Location location = makeLocation(id, name);
    location.groups = {id == 4 ? 8 : 7};
    add(location);
  }
  Filter filter;
  filter.groups = {7};
  EXPECT_EQ(search(Query{}, filter), (Ids{3, 2, 1}));
}

TEST(SearchConcurrency, ReadersShareTheStoreWithoutChangingIt) {
  auto service = LocationServiceImpl::create();
  std::vector<Location> locations;
  for (int id = 0; id < 400; ++id) {
    Location location = makeLocation(id, "Room " + std::to_string(id % 50) + (id % 3 ? " east" : " west"),
                                     0.0001 * (id % 20), 0.0001 * (id / 20));
    location.parentId = id < 20 ? id : id % 20;
    location.groups = {id % 4};
    locations.push_back(location);
  }
  service->setGroups({Group{1, {}, {{"en", "name", "offices"}}, 1}});
  service->registerLocationSources({std::make_shared<testing::FakeSource>(locations)});

  std::vector<std::pair<Query, Filter>> searches;
  for (const char* text : {"room 1", "east", "offices", "rom 4 west", ""}) {
    Query query = textQuery(text);
    Filter filter;
    searches.emplace_back(query, filter);
    query.near = Coordinate{0.001, 0.001};
    filter.bounds = {{0.0012, 0.0012}, {0.0003, 0.0003}};
    filter.parents = {3, 9999};
    filter.locations = {4, 23, 43, 9999};
    searches.emplace_back(query, filter);
  }
  std::vector<Ids> expected;
  for (const auto& [query, filter] : searches) expected.push_back(service->getLocations(query, filter));
  const LocationStore& store = service->store();
  const auto tableSizes = [&store] {
    return std::vector<std::size_t>{store.locations().size(), store.children().size(), store.groups().size(),
                                    store.searchIndex().size(), store.locationTree().size()};
  };
  const auto sizesBefore = tableSizes();

  std::vector<std::thread> readers;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < searches.size(); ++i) {
          if (service->getLocations(searches[i].first, searches[i].second) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(tableSizes(), sizesBefore);
}

}  // namespace
}  // namespace CRCommon
