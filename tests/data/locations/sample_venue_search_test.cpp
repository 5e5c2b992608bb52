// The sample venue's locations, with its venue, buildings and floors as locations, given
// to the location core through the bridge and searched with the object layer's query and
// filter: the searches whose outcome the venue's manifest fixes, and the parent chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXQuery.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXVenueCollection.h"
#include "core/service/location_service.h"
#include "platform/foundation/text.h"
#include "tests/data/locations/current_api_key.h"
#include "tests/support/sample_venue_files.h"
#include "tests/support/test_platform.h"

using namespace corvella;

namespace {

// Hands the converted records to the core once.
class RecordsSource : public CRCommon::LocationSource {
 public:
  explicit RecordsSource(std::vector<CRCommon::Location> records) : records_(std::move(records)) {}
  std::vector<CRCommon::Location> getLocations() override { return records_; }
  // The records do not change after construction, so there is nothing to tell an observer and none
  // is kept.
  void addLocationsObserver(const std::shared_ptr<CRCommon::LocationsObserver>&) override {}
  void removeLocationsObserver(const std::shared_ptr<CRCommon::LocationsObserver>&) override {}
  CRCommon::LocationSourceStatus status() override { return CRCommon::LocationSourceStatus::AVAILABLE; }
  std::int32_t sourceId() override { return 0; }

 private:
  std::vector<CRCommon::Location> records_;
};

// A missing or malformed manifest makes parse() throw. The fixture calls this from a member
// initializer, so that happens before SetUp() runs.
nlohmann::json readManifest() {
  std::ifstream in(corvella::testing::sampleVenueFolder() / "manifest.json");
  return nlohmann::json::parse(in);
}

// SetUp() turns the sample files into location objects, converts those into core records and
// registers them with the service. search() goes the other way: the core answers with numeric ids,
// and the key's index leads back to the objects, whose text ids the tests compare.
class SampleVenueSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is set before the data is read, so that code asking for the time sees the
    // manifest's moment and not the day of the run.
    platform_.clock().setWall(
        platform::WallTime(std::chrono::seconds(manifest_["timestamp"].get<std::int64_t>())));
    const auto files = corvella::testing::SampleVenueFiles::read(corvella::testing::sampleVenueFolder());
    const auto venues = HXVenueCollection::initWithData(files.files.at("sync_venues_en"));
    const auto buildings = HXBuildingCollection::initWithData(files.files.at("sync_buildings_en"));
    const auto dataset = HXLocationDataset::initWithData(files.files.at("sync_locations_en"));
    // The pointers are dereferenced below, so a file that fails to load has to stop here. A fatal
    // failure in SetUp() also keeps the test body from running.
    ASSERT_TRUE(venues && buildings && dataset && dataset->list());
    ASSERT_EQ(venues->venues().size(), 1u);
    venue_ = venues->venues().front();

    // As the default source lists them: venue, each building and its floors, then the
    // locations; a building's location hangs under its venue.
    locations_.push_back(venue_->getLocation());
    for (const auto& building : buildings->buildings()) {
      const auto made = building->getLocationsForBuildingAndFloors();
      // Only the first entry, the building itself, gets the venue. The floors after it are left as
      // they were made.
      made.front()->setVenue(venue_->venueKey());
      locations_.insert(locations_.end(), made.begin(), made.end());
    }
    locations_.insert(locations_.end(), dataset->list()->begin(), dataset->list()->end());

    std::vector<CRCommon::Location> records;
    // Conversion waits until the list is complete, because a record made before setVenue() would
    // lack the building's link to its venue.
    for (const auto& location : locations_) records.push_back(*location->crLocation());
    service_->registerLocationSources({std::make_shared<RecordsSource>(std::move(records))});
  }

  // The ids of the locations found, in the core's order.
  std::vector<std::string> search(const HXQuery& query, const HXFilter& filter) const {
    std::vector<std::string> ids;
    for (const auto id : service_->getLocations(query.crQuery(), filter.crFilter())) {
      const auto location = key_.index().locationForCRLocationId(id);
      // An id the index does not know is reported as a failure and then left out, so the remaining
      // ids are still returned for comparison.
      EXPECT_TRUE(location) << "no location registered under " << id;
      if (location) ids.push_back(location->locationId().value_or(""));
    }
    return ids;
  }

  // Gives null for an id outside locations_. The tests dereference the result directly, which
  // relies on ids that came from search().
  std::shared_ptr<HXLocation> location(const std::string& id) const {
    const auto found = std::find_if(locations_.begin(), locations_.end(),
                                    [&id](const auto& location) { return location->locationId() == id; });
    return found == locations_.end() ? nullptr : *found;
  }

  // Members are built in this order and destroyed in reverse, so the test platform is there before
  // the key and the service and outlasts both.
  corvella::testing::TestPlatform platform_;
  // It is mutable so that search(), which is const, can still reach the index through it.
  mutable corvella::testing::CurrentAPIKey key_{"sample-venue", std::string("en")};
  const nlohmann::json manifest_ = readManifest();
  std::shared_ptr<HXVenue> venue_;
  std::vector<std::shared_ptr<HXLocation>> locations_;
  std::shared_ptr<CRCommon::LocationService> service_ = CRCommon::LocationService::create();
};

TEST_F(SampleVenueSearch, AnswersTheSearchesTheManifestFixes) {
  // manifest_ is const, and operator[] on a const JSON object requires the key to exist, hence the
  // check first.
  ASSERT_TRUE(manifest_.contains("searches"));
  for (const auto& search : manifest_["searches"]) {
    const std::string what = search["what"];
    // Query and filter are new for each entry, so a category from one search cannot narrow the
    // next.
    HXQuery query;
    HXFilter filter;
    if (search.contains("query")) query.setQuery(search["query"]);
    if (search.contains("category")) filter.setCategories({search["category"].get<std::string>()});
    // The loop variable hides the member function of the same name, so the call needs this->.
    const auto found = this->search(query, filter);

    if (search.contains("first")) {
      ASSERT_FALSE(found.empty()) << what;
      EXPECT_EQ(found.front(), search["first"]) << what << ": " << search["query"];
    }
    if (search.contains("absent")) {
      EXPECT_EQ(std::count(found.begin(), found.end(), search["absent"]), 0)
          << what << ": " << search["query"];
    }
    if (search.contains("count")) {
      // The count alone could be met by the wrong locations, so each one found must also carry the
      // category.
      EXPECT_EQ(found.size(), search["count"].get<std::size_t>()) << what << ": " << search["category"];
      for (const auto& id : found) EXPECT_TRUE(location(id)->categories().count(search["category"])) << id;
    }
  }
}

TEST_F(SampleVenueSearch, FindsRoomsUnderTheirFloorBuildingAndVenue) {
  // Depth 1 below the venue: its buildings, and the venue itself, its own parent.
  const std::string venueId = *venue_->getLocation()->locationId();
  std::set<std::string> expected{venueId};
  for (const auto& location : locations_)
    if (location->baseType() == HXLocationBaseTypeBuilding) expected.insert(*location->locationId());
  HXFilter underVenue;
  underVenue.setParents({venueId});
  const auto inVenue = search(HXQuery(), underVenue);
  EXPECT_EQ(std::set<std::string>(inVenue.begin(), inVenue.end()), expected);
  // The set comparison ignores order but also swallows duplicates. Equal sizes show that no
  // location was returned twice.
  EXPECT_EQ(inVenue.size(), expected.size());

  // Every location offered on the ground floor of Nexus Hall, two levels below the building.
  const auto nexus = std::find_if(locations_.begin(), locations_.end(), [](const auto& location) {
    // The type is tested first, so only a building's aliases are read, and front() needs at least
    // one of them.
    return location->baseType() == HXLocationBaseTypeBuilding && location->aliases().front() == "nex";
  });
  ASSERT_NE(nexus, locations_.end());
  HXFilter underBuilding;
  underBuilding.setParents({*(*nexus)->locationId()});
  // Level one below the building holds its floors and level two the locations on them, so the
  // default depth of 1 would not reach the rooms.
  underBuilding.setDepth(2);
  underBuilding.setFloor(0);
  const auto found = search(HXQuery(), underBuilding);
  ASSERT_FALSE(found.empty());
  for (const auto& id : found) {
    const auto hit = location(id);
    // Lower-casing first lets the building's name match "nex" whatever case the data uses.
    EXPECT_EQ(platform::lowerAscii(hit->building().value_or("")), "nex") << id;
    EXPECT_EQ(hit->floor(), 0.0) << id;
  }
  // With the depth left at 1, the search must stop at the floors, and no room or building may
  // appear.
  HXFilter oneLevel;
  oneLevel.setParents({*(*nexus)->locationId()});
  for (const auto& id : search(HXQuery(), oneLevel))
    EXPECT_EQ(location(id)->baseType(), HXLocationBaseTypeFloor);
}

}  // namespace
