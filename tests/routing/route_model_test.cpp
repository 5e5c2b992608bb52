// The route model read from and written to the directions answers' JSON: key paths, the
// reading rules for nested records and lists, derived values, copies and the debug text.
#include <gtest/gtest.h>

#include "Public/routing/HXRoute.h"

using namespace corvella;
using corvella::platform::readJsonRecord;
using corvella::platform::writeJsonRecord;
using nlohmann::json;

namespace {

json coordinate(double lat, double lng) { return {{"lat", lat}, {"lng", lng}}; }

json step(json start, json end) {
  return {{"travel_mode", "WALKING"},
          {"start_location", start},
          {"end_location", end},
          {"distance", {{"value", 10}, {"text", "10 m"}}}};
}

json answer(json legs) { return {{"status", "OK"}, {"routes", {{{"legs", legs}}}}}; }

// Null stands both for an answer that cannot be read and for one without routes, so the tests
// check the pointer before using it.
std::shared_ptr<HXRoute> firstRoute(const json& object) {
  auto result = readJsonRecord<HXRouteResult>(object);
  if (!result || result->routes().empty()) return nullptr;
  return result->routes().front();
}

}  // namespace

// The route's own totals of 999 are ignored in favour of the legs. The durations give 60 + 60 =
// 120. The second leg's distance has text but no value, so it adds nothing and the sum is 1.5.
TEST(RouteModel, RouteDistanceAndDurationAreTheSumsOfTheLegs) {
  auto route = firstRoute({{"routes",
                            {{{"duration", {{"value", 999}}},
                              {"distance", {{"value", 999}}},
                              {"legs",
                               {{{"duration", {{"value", 60}}}, {"distance", {{"value", 1.5}}}},
                                {{"duration", {{"value", 60}}}, {"distance", {{"text", "no value"}}}}}}}}}});
  ASSERT_TRUE(route);
  EXPECT_EQ(route->duration(), 120.0f);
  EXPECT_EQ(route->distance(), 1.5f);
  EXPECT_FALSE(route->legs()[1]->distance());
  route->setDuration(5.0);
  EXPECT_EQ(route->duration(), 120.0f);

  HXRoute empty;
  EXPECT_EQ(empty.distance(), 0.0f);
  EXPECT_EQ(empty.duration(), 0.0f);
}

TEST(RouteModel, ZLevelReadsAsARoundedWholeFloorIndex) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, while 2.4999 gives 2. 1e12 does
  // not fit a 32-bit integer and reads as 0. The null entry marks a missing key, which the loop
  // leaves out, and it reads as 0 too.
  const struct {
    json stored;
    std::int32_t read;
  } cases[] = {{2.5, 3}, {2.4999, 2}, {-2.5, -3}, {json(), 0}, {7, 7}, {1e12, 0}};
  for (const auto& c : cases) {
    json object = coordinate(1, 2);
    if (!c.stored.is_null()) object["zLevel"] = c.stored;
    auto read = readJsonRecord<HXRouteCoordinate>(object);
    ASSERT_TRUE(read) << c.stored;
    EXPECT_EQ(read->zLevel(), c.read) << c.stored;
    EXPECT_EQ(writeJsonRecord(*read)["zLevel"], c.read) << c.stored;
  }
}

TEST(RouteModel, ABrokenRecordHeldAloneIsLeftOutWhileOneInAListFailsTheAnswer) {
  json missingLat = {{"lng", 12.5}, {"zLevel", 1}};

  // missingLat stands here as the step's end_location. The failure stops at that field: the step
  // is kept with its start and its distance of 10.
  json alone = step(coordinate(1, 2), missingLat);
  auto route = firstRoute(answer({{{"steps", {alone}}}}));
  ASSERT_TRUE(route);
  const auto& read = route->legs()[0]->steps()[0];
  EXPECT_FALSE(read->end_location());
  ASSERT_TRUE(read->start_location());
  EXPECT_EQ(read->distance(), 10.0);

  json inList = step(coordinate(1, 2), coordinate(3, 4));
  // The same broken record as a list element fails the list. The step, its leg and its route are
  // list elements too, so the failure passes up level by level until the whole answer is null.
  inList["geometry"] = {coordinate(1, 2), missingLat};
  EXPECT_FALSE(readJsonRecord<HXRouteResult>(answer({{{"steps", {inList}}}})));

  // Elements of a list that are not objects are skipped.
  inList["geometry"] = {coordinate(1, 2), 17, "x", coordinate(3, 4)};
  route = firstRoute(answer({{{"steps", {inList}}}}));
  ASSERT_TRUE(route);
  EXPECT_EQ(route->legs()[0]->steps()[0]->geometry().size(), 2u);

  // A required nested record that cannot be read fails its container, which, held
  // alone, is left out.
  json bounds = {{"northeast", coordinate(1, 2)}, {"southwest", missingLat}};
  route = firstRoute({{"routes", {{{"bounds", bounds}, {"summary", "s"}}}}});
  ASSERT_TRUE(route);
  EXPECT_FALSE(route->bounds());
  EXPECT_EQ(route->summary(), "s");

  // The top level must be an object.
  EXPECT_FALSE(readJsonRecord<HXRouteResult>(json::array()));
  EXPECT_FALSE(platform::readJsonRecordFromText<HXRouteResult>("{\"routes\": ["));
}

TEST(RouteModel, StepsReadTheirContextFromAbuttersAndMayLackAHighway) {
  json object = step(coordinate(1, 2), coordinate(3, 4));
  object["abutters"] = "InsideBuilding";
  // A decoy under the getter's own name: it must be neither read nor written, since the stored key
  // is abutters.
  object["routeContext"] = "OutsideOnVenue";
  auto read = readJsonRecord<HXRouteStep>(object);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->routeContext(), "InsideBuilding");
  EXPECT_FALSE(read->highway());
  EXPECT_EQ(writeJsonRecord(*read)["abutters"], "InsideBuilding");
  EXPECT_FALSE(writeJsonRecord(*read).contains("routeContext"));

  object["highway"] = "steps";
  EXPECT_EQ(readJsonRecord<HXRouteStep>(object)->highway(), "steps");
}

// A line needs its agencies. Without them the line is dropped as a record held alone, and the
// headsign and stop beside it survive; adding one agency to the same JSON brings the line back
// with its vehicle.
TEST(RouteModel, TransitDetailsKeepNoLineWithoutAgencies) {
  json details = {{"headsign", "Nørreport"},
                  {"num_stops", 4},
                  {"line", {{"name", "A"}, {"vehicle", {{"type", "BUS"}}}}},
                  {"departure_stop", {{"name", "Lyngby St."}, {"location", coordinate(55.77, 12.5)}}}};
  json object = step(coordinate(1, 2), coordinate(3, 4));
  object["transit_details"] = details;
  auto read = readJsonRecord<HXRouteStep>(object)->transit_details();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->line());
  EXPECT_EQ(read->headsign(), "Nørreport");
  EXPECT_EQ(read->departure_stop()->location()->lat(), 55.77);

  details["line"]["agencies"] = {{{"name", "Movia"}}};
  object["transit_details"] = details;
  read = readJsonRecord<HXRouteStep>(object)->transit_details();
  ASSERT_TRUE(read->line());
  EXPECT_EQ(read->line()->agencies()[0]->name(), "Movia");
  EXPECT_EQ(read->line()->vehicle()->type(), "BUS");
}

TEST(RouteModel, WritingPutsKeyPathsIntoNestedObjectsAndCopiesHoldWhatJsonHolds) {
  auto leg = std::make_shared<HXRouteLeg>();
  EXPECT_TRUE(leg->steps().empty());
  EXPECT_EQ(leg->routeLegType(), HXRouteLegTypeCorvella);
  leg->setRouteLegType(HXRouteLegTypeMapVendor);
  leg->setDistance(12.0);
  leg->setDuration(9.0);
  auto first = readJsonRecord<HXRouteStep>(step(coordinate(1, 2), coordinate(3, 4)));
  first->setHighway(std::string("footway"));
  leg->steps().push_back(first);
  HXRoute route;
  route.legs().push_back(leg);
  route.setRestrictions(std::vector<std::string>{"steps"});

  const json written = writeJsonRecord(route);
  EXPECT_EQ(written["distance"], json({{"value", 12.0}}));
  EXPECT_EQ(written["duration"], json({{"value", 9.0}}));
  EXPECT_EQ(written["legs"][0]["distance"], json({{"value", 12.0}}));
  EXPECT_EQ(written["legs"][0]["steps"][0]["distance"], json({{"value", 10.0}}));
  EXPECT_EQ(written["legs"][0]["steps"][0]["end_location"]["zLevel"], 0);
  // The leg type is not part of the JSON, and the copies checked below hold what the JSON holds. A
  // copied vendor leg therefore falls back to the default type, and code that needs the vendor's
  // type on a copy must set it again.
  EXPECT_FALSE(written["legs"][0].contains("routeLegType"));
  EXPECT_FALSE(written["legs"][0]["steps"][0].contains("heading"));

  auto copy = route.copy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(writeJsonRecord(*copy), written);
  EXPECT_NE(copy->legs()[0], leg);
  EXPECT_EQ(copy->legs()[0]->routeLegType(), HXRouteLegTypeCorvella);
  EXPECT_EQ(copy->legs()[0]->steps()[0]->highway(), "footway");
  EXPECT_EQ(copy->restrictions(), route.restrictions());
  EXPECT_EQ(leg->copy()->routeLegType(), HXRouteLegTypeCorvella);
}

// This step has an end location and nothing else. The missing start gives a point at 0, 0 on floor
// 0, the end's zLevel of 1.6 has become 2, and the action point's latitude is 0 although the end's
// is 1, so it is not taken from the end.
TEST(RouteModel, StepPointsComeFromTheirLocationsOrTheOrigin) {
  auto read = readJsonRecord<HXRouteStep>({{"end_location", {{"lat", 1}, {"lng", 2}, {"zLevel", 1.6}}}});
  ASSERT_TRUE(read);
  const HXPoint start = read->getStartPoint();
  EXPECT_EQ(start.lat(), 0);
  EXPECT_EQ(start.lng(), 0);
  EXPECT_EQ(start.z(), 0);
  EXPECT_EQ(read->getEndPoint().z(), 2);
  EXPECT_EQ(read->getActionPoint().lat(), 0);
  EXPECT_FALSE(read->getStartFloorName());
}

TEST(RouteModel, StepHeadingIsTheBearingFromStartToEnd) {
  // Headings are in degrees from north, positive to the east and negative to the west, so due west
  // is -90 and not 270. Two equal points have no direction and give 0.
  const struct {
    json start, end;
    double heading;
  } cases[] = {
      {coordinate(55, 12), coordinate(56, 12), 0},   {coordinate(0, 12), coordinate(0, 13), 90},
      {coordinate(55, 12), coordinate(54, 12), 180}, {coordinate(0, 12), coordinate(0, 11), -90},
      {coordinate(55, 12), coordinate(55, 12), 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(readJsonRecord<HXRouteStep>(step(c.start, c.end))->heading(), c.heading, 1e-9) << c.end;
}

TEST(RouteModel, DebugDescriptionIsALineThroughEveryStepsEnds) {
  auto route = firstRoute(answer(
      {{{"steps", {step(coordinate(1, 2), coordinate(3, 4)), step(coordinate(3, 4), coordinate(5, -6))}}}}));
  ASSERT_TRUE(route);
  const json feature = json::parse(route->debugDescription());
  EXPECT_EQ(feature["type"], "Feature");
  EXPECT_EQ(feature["geometry"]["type"], "LineString");
  // Coordinates are written longitude first, so lat 1, lng 2 becomes [2, 1]. Each step adds both
  // its ends without merging, which is why [4, 3] appears twice.
  EXPECT_EQ(feature["geometry"]["coordinates"], json({{2, 1}, {4, 3}, {4, 3}, {-6, 5}}));
  // The order is west, south, east, north: lowest longitude -6, lowest latitude 1, highest
  // longitude 4, highest latitude 5.
  EXPECT_EQ(feature["bbox"], json({-6, 1, 4, 5}));
  EXPECT_TRUE(feature["properties"].is_string());
  EXPECT_EQ(HXRoute().debugDescription(), "{}");
}

class NearestRouteSegment : public ::testing::Test {
 protected:
  static constexpr double k = 1.0 / 1024;  // latitudes in whole binary fractions: ties are exact

  // Leg 0 (the vendor's): steps at latitudes 0, k and 2k on floors 0, 10 and (no zLevel)
  // 0; leg 1 (own routing): one step at latitude 3k without end location.
  void SetUp() override {
    route_.legs().push_back(leg(HXRouteLegTypeMapVendor, {{0.0, json(0)}, {k, json(10)}, {2 * k, json()}}));
    route_.legs().push_back(leg(HXRouteLegTypeCorvella, {{3 * k, json("no end")}}));
  }

  // The JSON type of the second value picks the step's shape: a number gives an end location on
  // that floor, null an end location without zLevel, and a string no end location at all. Each
  // line runs along one latitude from longitude 0 to 0.002.
  static std::shared_ptr<HXRouteLeg> leg(HXRouteLegType type, std::vector<std::pair<double, json>> lines) {
    auto made = std::make_shared<HXRouteLeg>();
    made->setRouteLegType(type);
    for (const auto& [lat, floor] : lines) {
      json object = {{"geometry", {coordinate(lat, 0), coordinate(lat, 0.001), coordinate(lat, 0.002)}}};
      if (!floor.is_string()) {
        object["end_location"] = coordinate(lat, 0.002);
        if (!floor.is_null()) object["end_location"]["zLevel"] = floor;
      }
      made->steps().push_back(readJsonRecord<HXRouteStep>(object));
    }
    return made;
  }

  HXRoute route_;
};

TEST_F(NearestRouteSegment, FindsTheStepWhoseLineIsNearest) {
  // A path is the leg's index and then the step's. With floor 10 the point at 0.1k is close to
  // step 0, but that step ends on floor 0, so the answer is step 1 at latitude k. At 0.5k steps 0
  // and 1 are equally far, and a later segment has to be strictly nearer to replace the earlier
  // one.
  const struct {
    double lat, lng;
    std::optional<double> floor;
    HXRouteSegmentPath expected;
  } cases[] = {
      {2.1 * k, 0.0015, std::nullopt, {0, 2}},
      {0.9 * k, 0.0005, std::nullopt, {0, 1}},
      {0.5 * k, 0.001, std::nullopt, {0, 0}},  // half-way: the earlier segment stays
      {0.1 * k, 0.0005, 10.0, {0, 1}},         // floor 0 and an end without zLevel are skipped
      // Nearest on the own-routing leg: its step is not resolved, and no step of the
      // vendor's leg before it stands in for it.
      {2.9 * k, 0.0005, std::nullopt, {1, -1}},
      {0.1 * k, 0.0005, 3.0, {1, -1}},  // only the step without end location is searched
  };
  for (const auto& c : cases)
    EXPECT_EQ(route_.findNearestRouteSegmentPathFromPoint(HXPoint(c.lat, c.lng), c.floor), c.expected)
        << c.lat << " " << c.floor.value_or(-1);
}

TEST_F(NearestRouteSegment, MeasuresLikeTheGroundAtHighLatitudes) {
  // At 80°N a degree of longitude is about 0.17 of a degree of latitude: the step 0.0005°
  // of longitude away is nearer on the ground than the one 0.0002° of latitude away.
  HXRoute route;
  auto made = std::make_shared<HXRouteLeg>();
  made->setRouteLegType(HXRouteLegTypeMapVendor);
  made->steps().push_back(
      readJsonRecord<HXRouteStep>({{"geometry", {coordinate(80.0002, 10), coordinate(80.0002, 11)}}}));
  // The cosine of 80 degrees is about 0.174, so this step is 0.0005 × 0.174 = 0.000087 degrees of
  // latitude away, less than the other's 0.0002. Comparing raw degrees would choose step 0.
  made->steps().push_back(
      readJsonRecord<HXRouteStep>({{"geometry", {coordinate(79, 10.0005), coordinate(81, 10.0005)}}}));
  route.legs().push_back(made);
  EXPECT_EQ(route.findNearestRouteSegmentPathFromPoint(HXPoint(80, 10), std::nullopt),
            (HXRouteSegmentPath{0, 1}));
}

TEST(NearestRouteSegmentWithoutLines, AnswersNone) {
  HXRoute route;
  EXPECT_EQ(route.findNearestRouteSegmentPathFromPoint(HXPoint(1, 2), std::nullopt), HXRouteSegmentPath{});
  auto leg = std::make_shared<HXRouteLeg>();
  // A single point makes no segment, so a leg with such a step answers the same as a route without
  // legs, not the path of that leg.
  leg->steps().push_back(readJsonRecord<HXRouteStep>({{"geometry", {coordinate(1, 2)}}}));
  route.legs().push_back(leg);
  EXPECT_EQ(route.findNearestRouteSegmentPathFromPoint(HXPoint(1, 2), std::nullopt), HXRouteSegmentPath{});
}
