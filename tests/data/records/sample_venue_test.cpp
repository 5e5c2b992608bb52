// The whole sample venue read through the records, one language at a time: nothing valid
// is dropped, the counts match the generator's manifest, and the geometry holds together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXAppData.h"
#include "Public/data/records/HXCategories.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXUserRole.h"
#include "Public/data/records/HXVenueCollection.h"
#include "Public/data/records/display/HXLocationDisplayRuleset.h"

using namespace corvella;

namespace {

// Root of the sample files. It hangs on CORVELLA_SOURCE_DIR, which the build must define, so the
// tests find the files whatever directory they are started from.
const std::filesystem::path kSample =
    std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";

// Binary mode keeps the bytes as stored, without newline translation. A file that cannot be opened
// throws with its path; otherwise the caller would parse an empty text and report a JSON error
// that hides the cause.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parsed on the first call and then kept until the program ends, so references into it stay valid
// in all tests. The object is const, so operator[] cannot add a key: a key that is read must exist
// in the file.
const nlohmann::json& manifest() {
  static const nlohmann::json m = nlohmann::json::parse(readFile(kSample / "manifest.json"));
  return m;
}

// Builds the name from both parts: "locations" and "en" give res/cr_sync_locations_en.json.
std::string endpointFile(const std::string& endpoint, const std::string& language) {
  return readFile(kSample / "res" / ("cr_sync_" + endpoint + "_" + language + ".json"));
}

// The parameter is the language code. The counts do not depend on it, so a record lost in just one
// translation fails that language's run alone.
class SampleVenue : public ::testing::TestWithParam<std::string> {
 protected:
  const nlohmann::json& counts() const { return manifest()["counts"]; }
  std::string language() const { return GetParam(); }
};

// Not parameterized, because these two files carry no language in their names. JSON values are
// compared with JSON values, so a number does not equal the same digits as text.
TEST(SampleVenueResources, NameTheSolutionAndTheTimeTheyWereTaken) {
  const auto solutionId = nlohmann::json::parse(readFile(kSample / "res" / "cr_sync_solutionid.json"));
  const auto timestamp = nlohmann::json::parse(readFile(kSample / "res" / "cr_sync_timestamp.json"));
  EXPECT_EQ(solutionId["solutionId"], manifest()["solutionId"]);
  EXPECT_EQ(timestamp["timestamp"], manifest()["timestamp"]);
}

// Tallies the locations in one pass and compares with the manifest afterwards. The total is
// asserted first, since the finer counts mean little once locations are missing.
TEST_P(SampleVenue, EveryLocationReadsStrictlyWithTheManifestsCounts) {
  HXError error;
  auto dataset = HXLocationDataset::initWithData(endpointFile("locations", language()), &error);
  ASSERT_TRUE(dataset) << error.description();
  ASSERT_TRUE(dataset->list());
  const auto& locations = *dataset->list();
  ASSERT_EQ(locations.size(), counts()["locations"].get<std::size_t>());

  // A name not seen yet starts at 0, so a type that the manifest lists but no location has fails
  // as 0 against its count.
  std::map<std::string, int> byType, byBaseType;
  int inactive = 0, notSearchable = 0, withPeriod = 0, withHoles = 0, bookable = 0, ownRules = 0;
  // Indexed by the number of the base type, so the order must follow the enum from 0 on: value 2
  // counts as "room". A new base type needs its name here, or the lookup reads past the end.
  static const char* baseNames[] = {"poi", "area", "room", "floor", "building", "venue"};
  for (const auto& location : locations) {
    ASSERT_TRUE(location->type());
    ++byType[*location->type()];
    ++byBaseType[baseNames[location->baseType()]];
    // An inactive location is counted only as inactive, even if it is not searchable either. The
    // manifest's notSearchableLocations therefore covers active locations only, and the two counts
    // do not overlap.
    if (!location->hx_isActive())
      ++inactive;
    else if (!location->hx_isSearchable())
      ++notSearchable;
    // One end of the period is enough; an open start or an open end still counts.
    if (location->activeFrom() || location->activeTo()) ++withPeriod;
    if (location->hx_polygon() && location->hx_polygon()->holes()) ++withHoles;
    if (location->isBookable()) ++bookable;
    if (location->displayRule()) {
      ++ownRules;
      // A rule without its own clustering group clusters with the location's type.
      EXPECT_EQ(location->displayRule()->clusteringId(), location->type());
    }
    EXPECT_FALSE(location->name().empty()) << *location->locationId();
    EXPECT_TRUE(location->isIndoors());
    EXPECT_EQ(location->venue(), manifest()["venueKey"].get<std::string>());
  }
  // The loop's range only refers to the JSON it walks. That holds because counts() returns a
  // reference into the static manifest, not a copy.
  for (const auto& [type, count] : counts()["locationsByType"].items())
    EXPECT_EQ(byType[type], count.get<int>()) << type;
  for (const auto& [base, count] : counts()["locationsByBaseType"].items())
    EXPECT_EQ(byBaseType[base], count.get<int>()) << base;
  EXPECT_EQ(inactive, counts()["inactiveLocations"].get<int>());
  EXPECT_EQ(notSearchable, counts()["notSearchableLocations"].get<int>());
  EXPECT_EQ(withPeriod, counts()["locationsWithActivePeriod"].get<int>());
  EXPECT_EQ(withHoles, counts()["locationsWithHoles"].get<int>());
  EXPECT_EQ(bookable, counts()["bookableLocations"].get<int>());
  EXPECT_EQ(ownRules, counts()["locationsWithOwnDisplayRule"].get<int>());
}

TEST_P(SampleVenue, VenueBuildingsAndFloorsReadWithTheManifestsCounts) {
  HXError error;
  auto venues = HXVenueCollection::initWithData(endpointFile("venues", language()), &error);
  ASSERT_TRUE(venues) << error.description();
  // Asserted rather than expected: front() below needs at least one venue.
  ASSERT_EQ(venues->venues().size(), counts()["venues"].get<std::size_t>());
  const auto& venue = venues->venues().front();
  EXPECT_EQ(venue->venueKey(), manifest()["venueKey"].get<std::string>());
  EXPECT_EQ(venue->solutionId(), manifest()["solutionId"].get<std::string>());
  ASSERT_TRUE(venue->getDefaultStyle());
  EXPECT_EQ(venue->getDefaultStyle()->folder(), "default");

  auto buildings = HXBuildingCollection::initWithData(endpointFile("buildings", language()), &error);
  ASSERT_TRUE(buildings) << error.description();
  ASSERT_EQ(buildings->buildings().size(), counts()["buildings"].get<std::size_t>());
  int floors = 0, multiPolygonFloors = 0;
  const auto venueBounds = venue->getVenueBounds();
  for (const auto& building : buildings->buildings()) {
    // The manifest keys its floor counts by administrative id, not by building id, so the id must
    // be there before it is dereferenced below.
    ASSERT_TRUE(building->administrativeId());
    EXPECT_EQ(building->venueId(), venue->venueId());
    EXPECT_TRUE(building->hx_polygon());
    EXPECT_EQ(building->getFloors(),
              counts()["floorsByBuilding"][*building->administrativeId()].get<std::size_t>());
    const auto floorArray = building->getFloorArray();
    // Strictly falling z-index: 1, 0, -1 passes, while two floors on the same level fail. Starting
    // at 1 leaves a building with one floor or none without a comparison.
    for (std::size_t i = 1; i < floorArray.size(); ++i)
      EXPECT_GT(*floorArray[i - 1]->zIndex(), *floorArray[i]->zIndex());
    for (const auto& floor : floorArray) {
      ++floors;
      if (floor->hx_multiPolygon()) ++multiPolygonFloors;
      EXPECT_EQ(floor->buildingId(), building->buildingId());
    }
    // Buildings lie inside the venue.
    const auto b = building->getBuildingBounds();
    // Both areas are boxes in latitude and longitude, so two opposite corners inside are enough
    // for the whole box.
    EXPECT_TRUE(venueBounds.containsCoordinate(b.northEast()));
    EXPECT_TRUE(venueBounds.containsCoordinate(b.southWest()));
  }
  EXPECT_EQ(floors, counts()["floors"].get<int>());
  EXPECT_EQ(multiPolygonFloors, counts()["multiPolygonFloors"].get<int>());
}

// Follows each location to its building and floor, then checks the geometry against that floor's
// outline.
TEST_P(SampleVenue, LocationsLieOnTheirBuildingsFloors) {
  auto buildings = HXBuildingCollection::initWithData(endpointFile("buildings", language()));
  auto dataset = HXLocationDataset::initWithData(endpointFile("locations", language()));
  ASSERT_TRUE(buildings && dataset && dataset->list());
  std::map<std::string, std::shared_ptr<HXBuilding>> byAdministrativeId;
  // Keyed by administrative id because that is what a location's building() holds. With the
  // building id as key, the at() below would throw.
  for (const auto& b : buildings->buildings()) byAdministrativeId[*b->administrativeId()] = b;
  for (const auto& location : *dataset->list()) {
    const auto& building = byAdministrativeId.at(*location->building());
    // The floor table is keyed by whole numbers as text, so floor 2 must become "2". Without the
    // cast, to_string would turn a floating 2 into "2.000000". A floor missing from the table
    // throws from at(), which gtest reports as a failure.
    const auto floor = building->floors().at(std::to_string(static_cast<int>(*location->floor())));
    const auto floorArea = floor->hx_effectiveGeometry();
    ASSERT_TRUE(floorArea);
    EXPECT_TRUE(floorArea->containsPoint(*location->geometry())) << location->name();
    // A location without a polygon has only its anchor checked, by the expectation above.
    if (auto room = location->hx_polygon()) {
      // The anchor lies in the room itself, not in a hole; every corner lies on the floor.
      EXPECT_TRUE(room->containsPoint(*location->geometry())) << location->name();
      // Stored corners are longitude first, while a coordinate takes latitude first, hence the
      // swapped indexes: [12.5, 55.6] becomes {55.6, 12.5}.
      for (const auto& corner : room->path())
        EXPECT_TRUE(floorArea->containsCoordinate({corner[1].get<double>(), corner[0].get<double>()}))
            << location->name();
    }
  }
}

TEST_P(SampleVenue, SolutionCategoriesAppDataAndRolesRead) {
  HXError error;
  auto solution =
      corvella::platform::readJsonRecordFromText<HXSolution>(endpointFile("solutions", language()), &error);
  ASSERT_TRUE(solution) << error.description();
  EXPECT_EQ(solution->solutionId(), manifest()["solutionId"].get<std::string>());
  // Vectors compare in order, so the languages must come in the manifest's order too.
  EXPECT_EQ(solution->availableLanguages(), manifest()["languages"].get<std::vector<std::string>>());
  ASSERT_EQ(solution->types().size(), counts()["types"].get<std::size_t>());
  for (const auto& type : solution->types()) EXPECT_TRUE(type->displayRule()) << type->name();

  auto categories = HXCategories::initWithData(endpointFile("categories", language()), &error);
  ASSERT_TRUE(categories) << error.description();
  EXPECT_EQ(categories->list().size(), counts()["categories"].get<std::size_t>());

  // Parsed once and used twice: the whole document is read as app data, and its displayRuleset
  // member is read as a record of its own further down.
  const auto appConfig = nlohmann::json::parse(endpointFile("appconfig", language()));
  auto appData = corvella::platform::readJsonRecord<HXAppData>(appConfig, &error);
  ASSERT_TRUE(appData) << error.description();
  // The setting is the text "true", not a JSON boolean.
  EXPECT_EQ(appData->appSettings()->at("poiGrouping"), "true");
  EXPECT_TRUE(appData->loggingConfig().eventLoggingEnabled());
  EXPECT_FALSE(appData->displayRuleset());  // the mapping leaves the ruleset to the application
  auto ruleset =
      corvella::platform::readJsonRecord<HXLocationDisplayRuleset>(appConfig["displayRuleset"], &error);
  ASSERT_TRUE(ruleset) << error.description();
  // Compared with the number of types: the ruleset is expected to hold one rule for each type of
  // the solution.
  EXPECT_EQ(ruleset->displayRules().size(), counts()["types"].get<std::size_t>());

  const auto roles = nlohmann::json::parse(endpointFile("appuserroles", language()));
  int readRoles = 0;
  // An unreadable role gives null and adds 0, a readable one adds 1, so a single refused role
  // leaves the sum short of the manifest.
  for (const auto& role : roles) readRoles += HXUserRole::newFromDict(role) != nullptr;
  EXPECT_EQ(readRoles, counts()["userRoles"].get<int>());
}

// The languages come from the manifest, so adding one there runs all the parameterized tests for
// it and requires its file for each endpoint they read. The list is read while gtest registers the
// tests, so a missing manifest stops the program before any test starts.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, SampleVenue,
                         ::testing::ValuesIn(manifest()["languages"].get<std::vector<std::string>>()));

}  // namespace
