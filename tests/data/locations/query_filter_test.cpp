// A query and a filter as the application fills them, converted into the core's records:
// defaults, the floor's altitude range, ids through the current key's location index,
// bounds corners, paging beyond 32 bits, and the descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

#include "Private/data/locations/HXCoreGeometry.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXQuery.h"
#include "tests/data/locations/current_api_key.h"

using namespace corvella;

namespace {

// For float, min() would be the smallest positive normal value, so a range starting there would
// shut out zero and negative altitudes. lowest() is the true lower end.
constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr float kHighest = std::numeric_limits<float>::max();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

TEST(Queries, ReadTheirDefaultsAndConvertThemWithLowerCasedProperties) {
  HXQuery query;
  EXPECT_EQ(query.queryProperties(), (std::vector<std::string>{"name", "externalId"}));
  EXPECT_EQ(query.query(), "");
  EXPECT_TRUE(query.near()->isZero());
  // This compares the pointers handed back by two calls, not the coordinates, so it fails if each
  // call makes a fresh zero point.
  EXPECT_EQ(query.near(), query.near()) << "the default point is kept";

  const CRCommon::Query core = query.crQuery();
  EXPECT_EQ(core.queryProperties, (std::vector<std::string>{"name", "externalid"}));
  EXPECT_EQ(core.query, "");
  EXPECT_EQ(core.near, (CRCommon::Coordinate{0, 0}));
  EXPECT_EQ(core.nearAltitude, 0.0f);
  EXPECT_TRUE(core.ordering.empty());
}

TEST(Queries, StoreRoomIdAsExternalIdOnce) {
  struct Case {
    std::vector<std::string> given, stored;
  };
  // Only the first "roomId" is replaced: given twice, the second one stays as it was. Other names
  // keep their case when stored, and an empty list stays empty rather than falling back to the
  // defaults.
  for (const auto& c : {Case{{"roomId", "name"}, {"externalId", "name"}},
                        Case{{"roomId", "roomId"}, {"externalId", "roomId"}},
                        Case{{"name", "Description"}, {"name", "Description"}}, Case{{}, {}}}) {
    HXQuery query;
    query.setQueryProperties(c.given);
    EXPECT_EQ(query.queryProperties(), c.stored);
  }
  HXQuery query;
  // The two steps add up: storing turns "roomId" into "externalId", then crQuery() lower-cases it
  // to "externalid".
  query.setQueryProperties({"roomId", "Description"});
  EXPECT_EQ(query.crQuery().queryProperties, (std::vector<std::string>{"externalid", "description"}));
}

TEST(Queries, CarryTheTextNearPointFloorAndOrderings) {
  HXQuery query;
  query.setQuery("  Meeting Room ");
  // The point's third value travels apart from its coordinate: the core receives {55.6, 12.5} as
  // the position and 2 as nearAltitude.
  query.setNear(std::make_shared<HXPoint>(55.6, 12.5, 2));
  query.addOrderingWithProperty("name", true);
  query.addOrderingWithProperty("floor", false);
  CRCommon::Query core = query.crQuery();
  EXPECT_EQ(core.query, "  Meeting Room ") << "neither lower-cased nor trimmed here";
  EXPECT_EQ(core.near, (CRCommon::Coordinate{55.6, 12.5}));
  EXPECT_EQ(core.nearAltitude, 2.0f);
  EXPECT_EQ(core.ordering, (std::vector<CRCommon::Ordering>{{"name", true}, {"floor", false}}));

  // Adding appends in call order, while setting replaces the whole list, so the two orderings
  // added above are gone afterwards.
  query.setOrderingWithProperty("type", false);
  EXPECT_EQ(query.crQuery().ordering, (std::vector<CRCommon::Ordering>{{"type", false}}));
}

TEST(Queries, DescribeTheTextPointAndProperties) {
  HXQuery query;
  query.setQuery("cafe");
  query.setNear(std::make_shared<HXPoint>(55.6, 12.5));
  const std::string text = query.debugDescription();
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. The address after "0x" differs from run to run, so the rest of the text is looked
  // for separately.
  EXPECT_EQ(text.rfind("<HXQuery 0x", 0), 0u) << text;
  EXPECT_NE(text.find(": .query='cafe'\n, 55.600000,12.500000\n,  .queryProperties=[name, externalId]\n>"),
            std::string::npos)
      << text;

  // With neither text nor properties, both parts are left out together with their separators, so
  // the zero point follows the colon directly.
  HXQuery empty;
  empty.setQueryProperties({});
  EXPECT_NE(empty.debugDescription().find(":0.000000,0.000000\n>"), std::string::npos)
      << empty.debugDescription();
}

TEST(Filters, ConvertTheirDefaultsIntoAFilterThatRestrictsNothing) {
  // The key comes first because conversion takes ids from the current key's index. The last check
  // of this test then looks at that same index to see that converting empty lists registered
  // nothing.
  corvella::testing::CurrentAPIKey key("filters");
  HXFilter filter;
  EXPECT_TRUE(filter.locations().empty());
  EXPECT_TRUE(filter.types().empty());
  EXPECT_FALSE(filter.floor());
  EXPECT_TRUE(filter.bounds()->isZero());

  const CRCommon::Filter core = filter.crFilter();
  EXPECT_TRUE(core.groups.empty());
  EXPECT_TRUE(core.locations.empty());
  EXPECT_TRUE(core.types.empty());
  EXPECT_TRUE(core.parents.empty());
  EXPECT_EQ(core.bounds, (CRCommon::CoordinateBounds{{0, 0}, {0, 0}}));
  EXPECT_EQ(core.geometry, CRCommon::Geometry{});
  EXPECT_EQ(core.take, kInt32Max);
  EXPECT_EQ(core.skip, 0);
  EXPECT_EQ(core.depth, 1);
  // An unset floor becomes the full float range and not {0, 0}, which would mean the ground floor.
  EXPECT_EQ(core.altitude, (CRCommon::FloatRange{kLowest, kHighest}));
  EXPECT_EQ(core.outdoorAltitude, (CRCommon::FloatRange{kLowest, kHighest}));
  EXPECT_FALSE(core.ignoreSearchableStatus);
  EXPECT_FALSE(core.ignoreActiveToFromStatus);
  EXPECT_TRUE(key.index().locationIdMap().empty()) << "empty lists ask the index nothing";
}

TEST(Filters, RestrictIndoorAltitudeToTheFloorOnly) {
  struct Case {
    double floor;
    float altitude;
  };
  // Floor 0 is a real restriction, distinct from no floor. 1e300 does not fit a float, and
  // converting such a double directly is undefined, so the expected result is the largest float.
  for (const auto& c : {Case{3, 3.0f}, Case{-1, -1.0f}, Case{0, 0.0f}, Case{1e300, kHighest}}) {
    HXFilter filter;
    filter.setFloor(c.floor);
    const auto core = filter.crFilter();
    // A floor becomes a range whose two ends are equal, for example 3 gives {3, 3}. The outdoor
    // range stays fully open whatever the floor.
    EXPECT_EQ(core.altitude, (CRCommon::FloatRange{c.altitude, c.altitude})) << c.floor;
    EXPECT_EQ(core.outdoorAltitude, (CRCommon::FloatRange{kLowest, kHighest})) << c.floor;
  }
}

TEST(Filters, TurnTextsIntoTheIndexsIdsWithCategoryKeysLowerCased) {
  corvella::testing::CurrentAPIKey key("filters");
  HXFilter filter;
  filter.setLocations({"room-1", "room-2"});
  filter.setTypes({"Toilets", "toilets"});
  filter.setCategories({"Toilets", "toilets", "TOILETS"});
  filter.setParents({"room-1", "floor-9"});
  const auto core = filter.crFilter();

  // The index is asked only after the conversion, so these calls must give back the ids already
  // handed out for the same texts. A second id for a known text would break the comparisons below.
  auto& index = key.index();
  // The parentheses choose the constructor that repeats a value: three copies of one id. Three
  // spellings of a category thus collapse to one id, but the duplicates stay in the list.
  EXPECT_EQ(core.groups, std::vector<std::int32_t>(3, index.intIdforStringId("toilets")));
  // Type names keep their case, unlike category keys, so these two spellings are two different
  // texts with two ids.
  EXPECT_EQ(core.types, (std::vector<std::int32_t>{index.intIdforStringId("Toilets"),
                                                   index.intIdforStringId("toilets")}));
  EXPECT_NE(core.types[0], core.types[1]);
  EXPECT_EQ(core.types[1], core.groups[0]) << "a type name and a category key of one text share an id";
  EXPECT_EQ(core.locations,
            (std::vector<std::int32_t>{index.intIdforStringId("room-1"), index.intIdforStringId("room-2")}));
  // Parents and locations draw from the same ids: "room-1" gets one number in both lists.
  EXPECT_EQ(core.parents, (std::vector<std::int32_t>{core.locations[0], index.intIdforStringId("floor-9")}));
}

TEST(Filters, WithoutAnAPIKeyMatchNoIdAnIndexCouldHandOut) {
  // Drops the indexes that earlier tests may have filled, so that the conversion finds none to
  // ask.
  HXLocationSourceIndex::clearAll();
  HXFilter filter;
  filter.setLocations({"room-1"});
  filter.setTypes({"Office"});
  filter.setCategories({"toilets"});
  filter.setParents({"floor-1"});
  const auto core = filter.crFilter();
  for (const auto& ids : {core.locations, core.types, core.groups, core.parents}) {
    // A text that cannot be resolved still yields one entry. Dropping it would leave an empty
    // list, which is how a filter without that restriction looks. The assertion also guards the
    // access to ids[0].
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_LT(ids[0], -1) << "neither id 0 of some key, nor the -1 of a missing parent or type";
  }
}

TEST(Filters, GiveTheBoundsCornersAndClampPagingToThirtyTwoBits) {
  HXFilter filter;
  auto bounds = std::make_shared<HXMapExtend>();
  bounds->setNorth(55.7);
  bounds->setEast(12.6);
  bounds->setSouth(55.6);
  bounds->setWest(12.5);
  filter.setBounds(bounds);
  // The first corner is north-east and the second south-west, each as latitude then longitude.
  EXPECT_EQ(filter.crFilter().bounds, (CRCommon::CoordinateBounds{{55.7, 12.6}, {55.6, 12.5}}));

  struct Case {
    std::uint64_t value;
    std::int32_t core;
  };
  // 2147483648 is one more than a signed 32-bit value holds. A plain narrowing cast would turn it
  // into -2147483648, and the largest 64-bit value into -1, so larger values stop at the 32-bit
  // maximum.
  for (const auto& c : {Case{0, 0}, Case{7, 7}, Case{2147483647u, kInt32Max}, Case{2147483648u, kInt32Max},
                        Case{std::numeric_limits<std::uint64_t>::max(), kInt32Max}}) {
    filter.setTake(c.value);
    filter.setSkip(c.value);
    filter.setDepth(c.value);
    const auto core = filter.crFilter();
    EXPECT_EQ(core.take, c.core) << c.value;
    EXPECT_EQ(core.skip, c.core) << c.value;
    EXPECT_EQ(core.depth, c.core) << c.value;
  }
}

TEST(Filters, HandTheirSwitchesToTheCoreAndReadThemFromAnyThread) {
  HXFilter filter;
  filter.setIgnoreLocationSearchableStatus(true);
  EXPECT_TRUE(filter.crFilter().ignoreSearchableStatus);
  EXPECT_FALSE(filter.crFilter().ignoreActiveToFromStatus);
  // join() orders the write before the read that follows, so the expected value is certain.
  std::thread writer([&filter] { filter.setIgnoreLocationActiveStatus(true); });
  writer.join();
  EXPECT_TRUE(filter.crFilter().ignoreActiveToFromStatus);
}

TEST(Filters, DescribePagingBoundsCategoriesAndParents) {
  HXFilter filter;
  const std::string fresh = filter.debugDescription();
  EXPECT_EQ(fresh.rfind("<HXFilter 0x", 0), 0u) << fresh;
  const std::string expected =
      ": skip=0, take=2147483647, depth=1\n  bounds=[" + filter.bounds()->debugDescription() + "]\n>";
  EXPECT_NE(fresh.find(expected), std::string::npos) << fresh;

  // Without bounds the description leaves out the whole bounds line, although bounds() itself
  // still hands back a zero extent.
  filter.setBounds(nullptr);
  filter.setCategories({"a", "b"});
  filter.setParents({"p"});
  // Locations are set only to show that they stay out of the text: the expected string closes
  // right after the parents.
  filter.setLocations({"not shown"});
  EXPECT_NE(filter.debugDescription().find(
                ": skip=0, take=2147483647, depth=1\n  categories=[a,b]\n  parents=[p]\n>"),
            std::string::npos)
      << filter.debugDescription();
  EXPECT_TRUE(filter.bounds()->isZero()) << "reading an unset extent gives a zero one";
}

TEST(CoreGeometry, OfAPointIsThePointAsBothCornersAndIgnoresTheStoredBox) {
  HXPoint point(55.6, 12.5, 3);
  // The stored box deliberately disagrees with the point. If it were used, the corners would come
  // from 1, 2, 3 and 4 instead of 55.6 and 12.5.
  point.setBbox(std::vector<double>{1, 2, 3, 4});
  const auto core = crGeometry(point);
  EXPECT_EQ(core.position, (CRCommon::Coordinate{55.6, 12.5}));
  EXPECT_EQ(core.bounds, (CRCommon::CoordinateBounds{{55.6, 12.5}, {55.6, 12.5}}));
  EXPECT_EQ(crGeometry(HXPoint()), CRCommon::Geometry{});
  HXGeometry oneValue;
  // One number cannot make a latitude and longitude pair, so the conversion gives the default
  // geometry instead of a half-filled position.
  oneValue.setCoordinates(nlohmann::json::array({12.5}));
  EXPECT_EQ(crGeometry(oneValue), CRCommon::Geometry{});
}

}  // namespace
