// Decoding node and edge properties from raw row values through a network's mapper, the
// properties made in code, and the classification of way, barrier and boundary texts.
#include <gtest/gtest.h>

#include <limits>

#include "Private/routing/Graph/HXGraphObjectPropertyContainer.h"
#include "Private/routing/Graph/HXGraphObjectPropertyRows.h"
#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "Public/routing/HXPropertyClassification.h"

using namespace corvella;
using nlohmann::json;

namespace {

// Marks a raw column that has no value. Getters answer with their default or with nothing when
// they meet it.
constexpr std::int64_t kAbsent = std::numeric_limits<std::int64_t>::max();

// Position in the list gives a flag its bit, so with the default names "oneway" is 1 and "covered"
// is 2 in the raw flags column.
std::shared_ptr<const HXRouteNetworkValueMapper> edgeMapper(
    std::optional<std::vector<std::string>> flags = {std::vector<std::string>{"oneway", "covered"}}) {
  // Each property owns the value list at the same position. A raw value is an index into that
  // list, and an empty list marks a column whose raw value is the number itself. The mixed case of
  // the highway texts is deliberate, since classification has to ignore it.
  return HXRouteNetworkValueMapper::newWithDict(
      json::parse(R"({"properties": ["highway", "context", "distance", "speedFactor", "waittime", "flags"],
                      "values": [["Footway", "stairs", "steps", "ELEVATOR"], ["InsideBuilding"], [], [], [], []]})"),
      flags);
}

std::shared_ptr<const HXRouteNetworkValueMapper> nodeMapper() {
  return HXRouteNetworkValueMapper::newWithDict(
      json::parse(R"({"properties": ["boundary", "barrier", "floorname", "waittime"],
                      "values": [[], ["gate", "gateelevator"], ["Ground"], []]})"),
      std::nullopt);
}

// The raw values must follow the order of the mapper's properties. A row may be shorter than that
// list; the columns it lacks read as absent.
std::shared_ptr<HXGraphObjectPropertyContainer> container(
    std::shared_ptr<const HXRouteNetworkValueMapper> mapper, std::vector<std::int64_t> raw) {
  return HXGraphObjectPropertyContainer::newWithProperties(std::move(raw), std::move(mapper));
}

}  // namespace

TEST(ValueMapper, MapsNamesToColumnsTablesAndFlagBits) {
  const auto mapper = edgeMapper(std::vector<std::string>{"covered", "oneway", "x"});
  ASSERT_TRUE(mapper);
  EXPECT_EQ(mapper->indexForProperty("distance"), 2u);
  // An unknown name gives the largest signed 64-bit value as its index, not an error, so callers
  // have to compare with it before using the index.
  EXPECT_EQ(mapper->indexForProperty("boundary"), 9223372036854775807u);
  ASSERT_TRUE(mapper->objectForKeyedSubscript("context"));
  EXPECT_EQ(*mapper->objectForKeyedSubscript("context"), std::vector<std::string>{"InsideBuilding"});
  EXPECT_FALSE(mapper->objectForKeyedSubscript("boundary"));
  // Bits follow the order of the given names, 1, 2, 4, and not the alphabet.
  EXPECT_EQ(mapper->flagBitMaskMapping(),
            (std::map<std::string, std::uint64_t>{{"covered", 1}, {"oneway", 2}, {"x", 4}}));
  EXPECT_EQ(mapper->stringValueForProperty("context", 0), "InsideBuilding");
  // An index past the end of the table or below zero gives no text. The column "distance" has an
  // empty table and never gives one.
  EXPECT_FALSE(mapper->stringValueForProperty("context", 1));
  EXPECT_FALSE(mapper->stringValueForProperty("context", -1));
  EXPECT_FALSE(mapper->stringValueForProperty("distance", 0));
  EXPECT_EQ(mapper->numberValueForProperty("distance", 42), 42);
  // A column with a table holds indices, so it refuses to be read as a number even for a valid
  // index.
  EXPECT_FALSE(mapper->numberValueForProperty("context", 0));
  EXPECT_TRUE(mapper->boolValueForProperty("oneway", 2));
  // 5 is binary 101, which lacks the bit 2 of "oneway".
  EXPECT_FALSE(mapper->boolValueForProperty("oneway", 5));
  // A name outside the flag list is false even with all 64 bits set.
  EXPECT_FALSE(mapper->boolValueForProperty("unlisted", ~0ull));

  // An empty list of flag names and no list at all end the same way: there is no mapping.
  EXPECT_FALSE(edgeMapper(std::vector<std::string>{})->flagBitMaskMapping());
  EXPECT_FALSE(edgeMapper(std::nullopt)->flagBitMaskMapping());
}

TEST(ValueMapper, IsNotMadeFromAnInvalidMapping) {
  // Each mapping breaks one rule: as many value lists as names, both keys present, names that are
  // strings, values that are lists of strings, and an object at the top.
  for (const char* mapping : {
           R"({"properties": ["a", "b"], "values": [[]]})",
           R"({"properties": ["a"]})",
           R"({"values": [[]]})",
           R"({"properties": [1], "values": [[]]})",
           R"({"properties": ["a"], "values": [3]})",
           R"({"properties": ["a"], "values": [[4]]})",
           R"([])",
       })
    EXPECT_FALSE(HXRouteNetworkValueMapper::newWithDict(json::parse(mapping), std::nullopt)) << mapping;
  // A name given twice stands for its first column.
  const auto twice = HXRouteNetworkValueMapper::newWithDict(
      json::parse(R"({"properties": ["a", "a"], "values": [[], ["t"]]})"), {});
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->indexForProperty("a"), 0u);
  // The size 0 shows that the empty table of the first column was kept, not the second one holding
  // "t".
  EXPECT_EQ(twice->objectForKeyedSubscript("a")->size(), 0u);
}

TEST(PropertyContainer, DecodesEdgePropertiesOnEveryRead) {
  // Raw columns are highway, context, distance, speed factor, wait time and flags. The speed
  // factor is stored in thousandths, so 1500 reads as 1.5, and a stored 0 reads as 1.0 like an
  // absent one. Flags 3 include the "oneway" bit, while flags 2 are "covered" alone and leave the
  // edge undirected. In the "steps" case the context index 5 lies past its one-entry table, so
  // there is no context.
  const struct {
    const char* what;
    std::vector<std::int64_t> raw;
    HXHighwayType highway;
    std::optional<std::string> context;
    std::uint64_t distance;
    double speedFactor, waittime;
    bool directed;
  } cases[] = {
      {"all columns", {0, 0, 12000, 1500, 4, 1}, HXHighwayTypeFootway, "InsideBuilding", 12000, 1.5, 4, true},
      {"stairs is no way type",
       {1, 0, 0, 0, 0, 3},
       HXHighwayTypeUnclassified,
       "InsideBuilding",
       0,
       1.0,
       0,
       true},
      {"steps", {2, 5, 7, 2000, 0, 2}, HXHighwayTypeStairs, std::nullopt, 7, 2.0, 0, false},
      {"upper case", {3}, HXHighwayTypeElevator, std::nullopt, 0, 1.0, 0, false},
      {"absent values",
       {kAbsent, kAbsent, kAbsent, kAbsent},
       HXHighwayTypeUnclassified,
       std::nullopt,
       0,
       1.0,
       0,
       false},
      {"no columns", {}, HXHighwayTypeUnclassified, std::nullopt, 0, 1.0, 0, false},
      {"negative index", {-1, -1}, HXHighwayTypeUnclassified, std::nullopt, 0, 1.0, 0, false},
  };
  for (const auto& c : cases) {
    // A fresh mapper and container for each case keep one row's result from reaching the next.
    const auto edge = container(edgeMapper(), c.raw);
    ASSERT_TRUE(edge) << c.what;
    EXPECT_EQ(edge->highway(), c.highway) << c.what;
    EXPECT_EQ(edge->context(), c.context) << c.what;
    EXPECT_EQ(edge->distance(), c.distance) << c.what;
    EXPECT_EQ(edge->speedFactor(), c.speedFactor) << c.what;
    EXPECT_EQ(edge->waittime(), c.waittime) << c.what;
    EXPECT_EQ(edge->directed(), c.directed) << c.what;
  }
  // Without "oneway" among the flag names no edge is directed.
  EXPECT_FALSE(container(edgeMapper(std::vector<std::string>{"covered"}), {0, 0, 0, 0, 0, 1})->directed());
  // The same raw 2 can be read as a type or as the table's text "steps".
  EXPECT_EQ(container(edgeMapper(), {2})->highwayValueForProperty("highway"), HXHighwayTypeStairs);
  EXPECT_EQ(container(edgeMapper(), {2})->stringValueForProperty("highway"), "steps");
  EXPECT_TRUE(container(edgeMapper(), {0, 0, 0, 0, 0, 1})->boolValueForProperty("oneway"));
}

TEST(PropertyContainer, ReadsNumbersOnlyFromNumericColumnsAndTextsOnlyFromTables) {
  const auto textBoundary = HXRouteNetworkValueMapper::newWithDict(
      json::parse(R"({"properties": ["boundary", "floorname"], "values": [["walking"], []]})"), std::nullopt);
  const auto node = container(textBoundary, {0, 3});
  // Here "boundary" has a table, so its raw 0 is an index and not a number, and the getter falls
  // back to 0. The column "floorname" is the opposite: no table, hence no text, but the number 3
  // can be read.
  EXPECT_EQ(node->boundary(), 0u);
  EXPECT_FALSE(node->floorname());
  EXPECT_EQ(node->numberValueForProperty("floorname"), 3);

  const auto plain = container(nodeMapper(), {18, 1, 0, 12});
  EXPECT_EQ(plain->boundary(), 18u);
  EXPECT_EQ(plain->barrier(), "gateelevator");
  EXPECT_EQ(plain->floorname(), "Ground");
  EXPECT_EQ(plain->waittime(), 12.0);
}

TEST(PropertyContainer, NeedsBothRawValuesAndMapperOrNeither) {
  EXPECT_FALSE(HXGraphObjectPropertyContainer::newWithProperties(std::vector<std::int64_t>{1}, nullptr));
  EXPECT_FALSE(HXGraphObjectPropertyContainer::newWithProperties(std::nullopt, nodeMapper()));
  // With neither values nor a mapper the container is valid but empty, and its getters give their
  // defaults.
  const auto empty = HXGraphObjectPropertyContainer::newWithProperties(std::nullopt, nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->boundary(), 0u);
  EXPECT_FALSE(empty->barrier());
  EXPECT_EQ(empty->speedFactor(), 1.0);

  const auto a = container(nodeMapper(), {1, 2});
  // The two containers have separately built mappers, so equality does not ask for the same mapper
  // object.
  EXPECT_TRUE(a->isEqualToGraphObjectPropertyContainer(container(nodeMapper(), {1, 2}).get()));
  EXPECT_FALSE(a->isEqualToGraphObjectPropertyContainer(container(nodeMapper(), {1, 3}).get()));
  EXPECT_FALSE(a->isEqualToGraphObjectPropertyContainer(nullptr));
  EXPECT_TRUE(empty->isEqualToGraphObjectPropertyContainer(
      HXGraphObjectPropertyContainer::newWithProperties(std::nullopt, nullptr).get()));
  EXPECT_NE(a->debugDescription().find(": [1,2]>"), std::string::npos);
}

TEST(PropertyContainerFactory, SharesContainersOfEqualRowsOnlyWhenAskedTo) {
  EXPECT_FALSE(HXGraphObjectPropertyContainerFactory::newWithValueMapper(nullptr, true));
  auto sharing = HXGraphObjectPropertyContainerFactory::newWithValueMapper(nodeMapper(), true);
  const auto first = sharing->propertyContainerForProperties(std::vector<std::int64_t>{3, 0, 12});
  EXPECT_EQ(sharing->propertyContainerForProperties(std::vector<std::int64_t>{3, 0, 12}), first);
  // The whole row is the key: {3, 0} is another entry than {3, 0, 12}, which makes the two cached
  // containers counted next.
  EXPECT_NE(sharing->propertyContainerForProperties(std::vector<std::int64_t>{3, 0}), first);
  EXPECT_EQ(sharing->cacheCount(), 2u);
  // The cache key, as the debug text shows it, is the row's values joined by underscores.
  EXPECT_NE(sharing->debugDescription().find("3_0_12"), std::string::npos);
  EXPECT_FALSE(sharing->propertyContainerForProperties(std::nullopt));

  auto own = HXGraphObjectPropertyContainerFactory::newWithValueMapper(nodeMapper(), false);
  // Both containers stay alive until the comparison is done, so different pointers really mean two
  // objects and not one address used twice.
  EXPECT_NE(own->propertyContainerForProperties(std::vector<std::int64_t>{1}),
            own->propertyContainerForProperties(std::vector<std::int64_t>{1}));
  EXPECT_EQ(own->cacheCount(), 0u);
}

TEST(PropertyRows, ReadBackEveryValueExactlyWhetherOrNotAllFitIn32Bits) {
  constexpr std::int64_t kLowest32 = std::numeric_limits<std::int32_t>::min();
  // The lowest 32-bit value has a case of its own next to kAbsent, since the two must stay
  // distinct when read back. The first case stops one above it. In the second, a value of 2 to the
  // power of 40 arrives after narrow rows, which must keep their contents.
  const struct {
    const char* what;
    std::vector<std::vector<std::int64_t>> rows;
  } cases[] = {
      {"all fit", {{3, kAbsent, -7}, {}, {kLowest32 + 1, 2147483647}}},
      {"a wide value after narrow ones", {{3, kAbsent, -7}, {}, {1ll << 40, kLowest32}, {-4}}},
      {"the lowest 32-bit value", {{0}, {kLowest32, kAbsent}}},
      {"a wide value first", {{-(1ll << 50)}, {5, kAbsent}}},
  };
  for (const auto& c : cases) {
    HXGraphObjectPropertyRows rows;
    for (const auto& row : c.rows) {
      for (const std::int64_t value : row) ASSERT_TRUE(rows.append(value)) << c.what;
      // Ending a row without any append still counts: the empty rows above have to show up in
      // rowCount() and read back as empty.
      rows.endRow();
    }
    rows.shrinkToFit();
    ASSERT_EQ(rows.rowCount(), c.rows.size()) << c.what;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(rows.rowValues(r), c.rows[r]) << c.what << " row " << r;
      // Reading one place past a row's end gives the absent marker, which is how a short row lets
      // its missing columns fall back to defaults.
      EXPECT_EQ(rows.value(r, c.rows[r].size()), kAbsent) << c.what << " row " << r;
    }
  }
  // A container over such a row decodes what was given.
  const auto wide = container(edgeMapper(), {0, 0, 5000000000});
  // 5000000000 exceeds even the unsigned 32-bit maximum of 4294967295, so a narrowed value would
  // be noticed here.
  EXPECT_EQ(wide->distance(), 5000000000u);
  EXPECT_EQ(wide->properties(), (std::vector<std::int64_t>{0, 0, 5000000000}));
}

TEST(ManualProperties, StoreWhatTheyAreGivenButASpeedFactorBelowOrAtZero) {
  const auto edge = HXManualGraphEdgeProperties::newGraphEdgePropertiesWithContext(
      "InsideBuilding", HXHighwayTypeRamp, 800, -2.0, 3, false);
  EXPECT_EQ(edge->speedFactor(), 1.0);
  // NaN needs a case of its own because every ordered comparison with it is false, so a plain test
  // for "at or below zero" would let it through.
  EXPECT_EQ(
      HXManualGraphEdgeProperties::newGraphEdgePropertiesWithContext({}, HXHighwayTypeRamp, 0, NAN, 0, false)
          ->speedFactor(),
      1.0);
  const auto directed = HXManualGraphEdgeProperties::newDirectedGraphEdgePropertiesWithContext(
      "OutsideOnVenue", HXHighwayTypeFootway, 1200);
  EXPECT_TRUE(directed->directed());
  EXPECT_EQ(directed->speedFactor(), 1.0);
  EXPECT_EQ(directed->waittime(), 0.0);
  EXPECT_EQ(directed->distance(), 1200u);

  const auto node = HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname("L1");
  // The barrier is an empty text and not a missing one. The comparison of node properties depends
  // on that difference.
  EXPECT_EQ(node->barrier(), "");
  EXPECT_EQ(node->boundary(), 0u);
}

TEST(PropertyComparison, NeedsTextsOnBothSides) {
  // Containers without a barrier text are alike only with themselves.
  const auto a = container(nodeMapper(), {0, kAbsent, 0});
  const auto b = container(nodeMapper(), {0, kAbsent, 0});
  EXPECT_TRUE(a->haveSameGraphNodeProperties(*a));
  // The rows are equal, yet a missing barrier text on both sides does not count as a match; only
  // the same object does.
  EXPECT_FALSE(a->haveSameGraphNodeProperties(*b));
  // Made in code with the floor name only, the barrier is the empty text: alike.
  const auto c = HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname("Ground");
  const auto d = HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname("Ground");
  EXPECT_TRUE(c->haveSameGraphNodeProperties(*d));
  EXPECT_FALSE(
      c->haveSameGraphNodeProperties(*HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname("1")));
  // A container and properties made in code compare alike.
  const auto gate = container(nodeMapper(), {0, 0, 0});
  // The raw row has no fourth column, so its wait time defaults to 0 and matches the 0 given in
  // code.
  EXPECT_TRUE(gate->haveSameGraphNodeProperties(
      *HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(0, "gate", "Ground", 0)));

  const auto edge = container(edgeMapper(), {0, 0, 100, 0, 0, 0});
  // The raw speed factor 0 decodes to 1.0 and flags 0 to undirected, so the decoded values match
  // although the two sides store them differently.
  EXPECT_TRUE(
      edge->haveSameGraphEdgeProperties(*HXManualGraphEdgeProperties::newGraphEdgePropertiesWithContext(
          "InsideBuilding", HXHighwayTypeFootway, 100, 1.0, 0, false)));
  // The context is absent on both sides, and as with barriers two missing texts make the edges
  // differ.
  EXPECT_FALSE(container(edgeMapper(), {0, kAbsent})
                   ->haveSameGraphEdgeProperties(*container(edgeMapper(), {0, kAbsent})));
}

TEST(Classification, ReadsBarrierAndBoundaryTextsInAnyCase) {
  const struct {
    const char* text;
    HXBarrierType barrier;
    HXBoundaryType boundary;
  } cases[] = {
      {"gate", HXBarrierTypeDoor, 0},
      {"GATE", HXBarrierTypeDoor, 0},
      {"GateElevator", HXBarrierTypeElevatorDoor, 0},
      {"", HXBarrierTypeNone, 0},
      {"door", HXBarrierTypeNone, 0},
      {"administrative", HXBarrierTypeNone, HXBoundaryTypeAdministrative},
      {"Walking", HXBarrierTypeNone, HXBoundaryTypeWalking},
      {"DRIVING", HXBarrierTypeNone, HXBoundaryTypeDriving},
      {"bicycling", HXBarrierTypeNone, HXBoundaryTypeBicycling},
      {"transit", HXBarrierTypeNone, HXBoundaryTypeTransit},
  };
  // Every text goes through both functions, so a barrier word must also give no boundary, and a
  // boundary word no barrier.
  for (const auto& c : cases) {
    EXPECT_EQ(as_HXBarrierType(c.text), c.barrier) << c.text;
    EXPECT_EQ(as_HXBoundaryType(c.text), c.boundary) << c.text;
  }
  EXPECT_EQ(as_HXHighwayType("WheelChairLift"), HXHighwayTypeWheelChairLift);
  // The way type for stairs is written "steps" in both directions, while the word "stairs" is not
  // recognised.
  EXPECT_EQ(as_HXHighwayType("stairs"), HXHighwayTypeUnclassified);
  EXPECT_EQ(CRCommon::highwayTypeText(HXHighwayTypeStairs), "steps");
}
