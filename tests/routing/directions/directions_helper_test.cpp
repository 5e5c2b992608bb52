// Step maneuvers and instructions, leg addresses and their translations.
#include <gtest/gtest.h>

#include <cmath>

#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXDirectionsHelper.h"
#include "Private/routing/directions/HXRouteTexts.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXFloor.h"
#include "Public/data/records/HXVenue.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_environment.h"

using namespace corvella;
using corvella::platform::readJsonRecord;
using nlohmann::json;

TEST(HeadingSectors, GiveManeuversAndTexts) {
  // The headings fall into 16 sectors of 22.5 degrees, each with its lower bound included: 22.5 is
  // in sector 1 and turns slightly right, 337.5 is in sector 15 and goes straight on. Negative
  // angles wrap, so -22.5 is 337.5, but -22.6 is 337.4 and still a slight left. Values that are
  // not finite must give straight on.
  const struct {
    double diff;
    const char* maneuver;
    const char* text;
  } cases[] = {
      {0, "straight", "Continue straight ahead"},
      {22.5, "turn-slight-right", "Turn slight right"},
      {90, "turn-right", "Turn right"},
      {135, "turn-sharp-right", "Turn sharp right"},
      {180, "uturn-right", "Turn around"},
      {202.5, "turn-sharp-left", "Turn sharp left"},
      {240, "turn-sharp-left", "Turn sharp left"},
      {270, "turn-left", "Turn left"},
      {337.5, "straight", "Continue straight ahead"},
      {360, "straight", "Continue straight ahead"},
      {-90, "turn-left", "Turn left"},
      {-22.5, "straight", "Continue straight ahead"},
      {-22.6, "turn-slight-left", "Turn slight left"},
      {-1e300, "straight", "Continue straight ahead"},
      {NAN, "straight", "Continue straight ahead"},
      {-INFINITY, "straight", "Continue straight ahead"},
  };
  corvella::testing::TestEnvironment env;  // no strings table of the machine's
  // An empty step that also serves as its own previous step: neither place nor floor changes
  // between them, so the heading alone decides the text.
  HXRouteStep flat;
  for (const auto& c : cases) {
    EXPECT_EQ(HXDirectionsHelper::getManeuverWithHeadingDiff(c.diff), c.maneuver) << c.diff;
    EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(flat, &flat, c.diff), c.text) << c.diff;
  }
  EXPECT_EQ(HXDirectionsHelper::getHeadingFactor(337.5), 15);
  // Added to 360, so small a negative angle is lost in rounding and gives exactly 360, which
  // divided by 22.5 is 16, one past the last sector. It has to come out as sector 0.
  EXPECT_EQ(HXDirectionsHelper::getHeadingFactor(-1e-20), 0);
}

namespace {

// A venue over latitudes 0 to 2: the building "Nexus Hall" (floors 0 "Ground" and 10
// "Roof") over latitudes 0 to 1, open ground beyond.
class CampusLookup {
 public:
  CampusLookup() {
    venue_ = readJsonRecord<HXVenue>(json::parse(R"({"id": "v", "tilesUrl": "t", "styles": [],
        "venueInfo": {"name": "Campus"}, "geometry": {"coordinates": []}})"));
    building_ = std::make_shared<HXBuilding>();
    building_->setName(std::string("Nexus Hall"));
    HXBuilding::Floors floors;
    // The keys are the floor numbers as text, so a step's zLevel of 10 finds "Roof", while 3 and 4
    // find nothing.
    for (auto [key, name] : {std::pair{"0", "Ground"}, std::pair{"10", "Roof"}}) {
      auto floor = std::make_shared<HXFloor>();
      floor->setName(name);
      floors[key] = floor;
    }
    building_->setFloors(floors);
  }
  // Latitude alone decides, and the upper bounds are excluded: 0.5 gives venue and building, 1.5
  // the venue alone, and 5 leaves both empty.
  HXVenueAtPoint operator()(const HXPoint& point) const {
    HXVenueAtPoint result;
    if (point.lat() >= 0 && point.lat() < 2) result.venue = venue_;
    if (point.lat() >= 0 && point.lat() < 1) result.building = building_;
    return result;
  }

 private:
  std::shared_ptr<HXVenue> venue_;
  std::shared_ptr<HXBuilding> building_;
};

json coordinate(double lat, double zLevel) { return {{"lat", lat}, {"lng", 12}, {"zLevel", zLevel}}; }

std::shared_ptr<HXRouteStep> step(double fromLat, double fromFloor, double toLat, double toFloor,
                                  const char* highway = nullptr) {
  json object = {{"start_location", coordinate(fromLat, fromFloor)},
                 {"end_location", coordinate(toLat, toFloor)}};
  // Without a way type the key is left out altogether and not written as null.
  if (highway) object["highway"] = highway;
  return readJsonRecord<HXRouteStep>(object);
}

class StepTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    corvella::testing::installServices(
        [](HXServices& services) { services.content.venueAtPoint = CampusLookup(); });
  }
  // The services are shared by the whole process, so the lookup installed above would otherwise
  // reach later tests.
  void TearDown() override { HXServices::reset(); }

  corvella::testing::TestEnvironment env_;
};

}  // namespace

// The step inside also climbs from floor 0 to 10 by steps, and the heading of 90 would be a right
// turn. Entering and leaving still win over both. A step inside with no step before it counts as
// entering.
TEST_F(StepTexts, EnteringAndLeavingABuildingComeFirst) {
  const auto outside = step(1.5, 0, 1.6, 0);
  const auto inside = step(0.5, 0, 0.6, 10, "steps");
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*inside, outside.get(), 90), "Enter");
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*outside, inside.get(), 90), "Exit");
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*inside, nullptr, 90), "Enter");
}

TEST_F(StepTexts, FloorConnectorsNameTheWayAndTheFloorReached) {
  const auto before = step(0.4, 0, 0.5, 0);
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*step(0.5, 0, 0.6, 10, "steps"), before.get(), 90),
            "Take stairs to level Roof");
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*step(0.5, 0, 0.6, 10, "elevator"), before.get(), 0),
            "Take elevator to level Roof");
  // Not a floor connector, or no change of floor: a turn text.
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*step(0.5, 0, 0.6, 10, "footway"), before.get(), 90),
            "Turn right");
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*step(0.5, 0, 0.6, 0, "elevator"), before.get(), 90),
            "Turn right");
  // A floor the building does not have: the end location's floor name.
  auto toFloor3 = step(0.5, 0, 0.6, 3, "escalator");
  toFloor3->end_location()->setFloor_name(std::string("Mezzanine"));
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*toFloor3, before.get(), 90),
            "Take escalator to level Mezzanine");
}

TEST_F(StepTexts, TranslationsReplaceTheEnglishSentencesButNotPlaceNames) {
  // The key ends before the floor's name, which is added after the translation. So "Roof" stays as
  // it is, both in the instruction and in the leg address.
  env_.root().write("app/Localizable.json",
                    R"({"Take elevator to level": "Tag elevatoren til etage", "Level": "Etage",
                        "Turn right": "Drej til højre"})");
  const auto before = step(0.4, 0, 0.5, 0);
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*step(0.5, 0, 0.6, 10, "elevator"), before.get(), 0),
            "Tag elevatoren til etage Roof");
  EXPECT_EQ(HXDirectionsHelper::generateStepInstructions(*before, before.get(), 90), "Drej til højre");
  HXRouteLeg leg;
  leg.steps() = {step(0.5, 10, 0.6, 10)};
  HXDirectionsHelper::generateLegAddresses(leg);
  EXPECT_EQ(leg.start_address(), "Etage Roof");
}

// Texts are kept between calls, so a change of language has to replace them. German is read before
// and inside the first scope, and Danish set after it must show in the second. For French there is
// no table, and the English sentence comes back.
TEST_F(StepTexts, KeptTextsFollowTheLanguageWithinAndOutsideARoutesScope) {
  env_.root().write("app/da.lproj/Localizable.json", R"({"Turn right": "Drej til højre"})");
  env_.root().write("app/de.lproj/Localizable.json", R"({"Turn right": "Rechts abbiegen"})");
  const auto before = step(0.4, 0, 0.5, 0);
  const auto turnRight = [&] {
    return HXDirectionsHelper::generateStepInstructions(*before, before.get(), 90);
  };
  env_.env().set("LANGUAGE", "da");
  EXPECT_EQ(turnRight(), "Drej til højre");
  env_.env().set("LANGUAGE", "de");
  EXPECT_EQ(turnRight(), "Rechts abbiegen");
  {
    const HXRouteTexts::Scope texts;
    EXPECT_EQ(turnRight(), "Rechts abbiegen");
  }
  env_.env().set("LANGUAGE", "da");
  {
    const HXRouteTexts::Scope texts;
    EXPECT_EQ(turnRight(), "Drej til højre");
  }
  env_.env().set("LANGUAGE", "fr");
  EXPECT_EQ(turnRight(), "Turn right");
}

TEST_F(StepTexts, LegAddressesNameTheMostPrecisePlace) {
  // The address falls back step by step: the floor's name, then the building's if the floor is not
  // known, then the venue's with "Outside", then nothing. The first leg starts at 0.5 on floor 0,
  // hence "Level Ground", and ends at 1.5, beyond the building.
  const struct {
    const char* what;
    std::vector<std::shared_ptr<HXRouteStep>> steps;
    const char* start;
    const char* end;
  } cases[] = {
      {"from a floor to outside",
       {step(0.5, 0, 0.7, 0), step(0.7, 0, 1.5, 0)},
       "Level Ground",
       "Campus, Outside"},
      {"a floor the building lacks", {step(0.5, 4, 0.6, 4)}, "Nexus Hall", "Nexus Hall"},
      {"outside every venue", {step(5, 0, 6, 0)}, "", ""},
      {"no steps", {}, "", ""},
  };
  for (const auto& c : cases) {
    // A new leg for each case, so an address from the case before cannot stand in for an empty
    // one.
    HXRouteLeg leg;
    leg.steps() = c.steps;
    HXDirectionsHelper::generateLegAddresses(leg);
    EXPECT_EQ(leg.start_address(), c.start) << c.what;
    EXPECT_EQ(leg.end_address(), c.end) << c.what;
  }
}

TEST_F(StepTexts, TheAveragePointLiesHalfWayOnTheGreatCircleWithoutFloor) {
  // Both ends lie on longitude 12, so the great circle is the meridian and its middle is latitude
  // 1. Both are on floor 10, yet the point's zIndex is 0: the floor is dropped, not averaged.
  const HXPoint middle = HXDirectionsHelper::getAveragePointForStep(*step(0, 10, 2, 10));
  EXPECT_NEAR(middle.lat(), 1, 1e-9);
  EXPECT_NEAR(middle.lng(), 12, 1e-9);
  EXPECT_EQ(middle.zIndex(), 0);
}

TEST(FloorConnectors, AreTheWayTypesBetweenFloors) {
  // Vectors compare in order, so the sequence of the names is checked as well as the names.
  EXPECT_EQ(HXDirectionsHelper::floorConnectors(),
            (std::vector<std::string>{"steps", "ladder", "elevator", "escalator", "ramp", "wheelchairlift",
                                      "wheelchairramp"}));
}
