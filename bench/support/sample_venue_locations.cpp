/*
 * Turns the sample venue's four resource files into core records and groups, then puts a filter
 * search over them into the SDK's services. Loading gathers venues, buildings with their floors,
 * and the dataset's locations into one list, and converts that list in a single pass, so a record
 * and its SDK location share the same core id. The installed search runs in the core, which
 * answers with ids, and the map built while loading leads back from those ids to SDK locations.
 * The API key and the location index hooks have to be in place before loading, because the ids
 * come from that index.
 */
#include "bench/support/sample_venue_locations.h"

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXQuery.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXCategories.h"
#include "Public/data/records/HXDataField.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXVenueCollection.h"
#include "examples/demo/sample_venue_summary.h"
#include "platform/foundation/text.h"

using namespace corvella;

std::optional<SampleVenueLocations> loadSampleVenueLocations(const std::filesystem::path& resources,
                                                             const std::string& language, HXError& error) {
  auto file = [&](const std::string& endpoint) { return readSampleVenueFile(resources, endpoint, language); };
  const auto venues = HXVenueCollection::initWithData(file("venues"), &error);
  const auto buildings = HXBuildingCollection::initWithData(file("buildings"), &error);
  const auto dataset = HXLocationDataset::initWithData(file("locations"), &error);
  const auto categories = HXCategories::initWithData(file("categories"), &error);
  // The list is checked as well as the dataset because it is dereferenced below; one missing piece
  // gives up the whole load.
  if (!venues || !buildings || !dataset || !dataset->list() || !categories) return std::nullopt;

  // The venue and each building with its floors are locations too, and the parents of
  // the rooms inside them; a building hangs under its venue.
  std::vector<std::shared_ptr<HXLocation>> locations;
  for (const auto& venue : venues->venues()) locations.push_back(venue->getLocation());
  for (const auto& building : buildings->buildings()) {
    const auto made = building->getLocationsForBuildingAndFloors();
    // Only the front entry, taken as the building itself, gets the venue key; a building whose
    // venue id matches none keeps its venue as it was.
    for (const auto& venue : venues->venues())
      if (building->venueId() == venue->venueId()) made.front()->setVenue(venue->venueKey());
    locations.insert(locations.end(), made.begin(), made.end());
  }
  locations.insert(locations.end(), dataset->list()->begin(), dataset->list()->end());

  SampleVenueLocations converted;
  for (const auto& location : locations) {
    const auto record = location->crLocation();
    // Were two locations to share id 7, the map would keep the later one while both records went
    // to the core.
    converted.locationsByCoreId[record->locationId] = location;
    converted.records.push_back(*record);
  }
  for (const auto& category : categories->list()) {
    // The group id is derived from the key, so a category without one cannot become a group.
    if (!category->key()) continue;
    CRCommon::Group group;
    group.groupId = HXLocationSourceIndex::currentIntId(platform::lowerAscii(*category->key()));
    // The core compares group names with the lower-cased search text.
    group.properties.push_back({language, "name", platform::lowerAscii(category->value())});
    group.status = CRCommon::kLocationStatusActive | CRCommon::kLocationStatusSearchable;
    converted.groups.push_back(std::move(group));
  }
  return converted;
}

void provideSampleVenueRoomLookup(const std::filesystem::path& resources, const std::string& language) {
  // A search that is already installed stays, which also makes a second call do nothing.
  if (HXServices::current()->locations.locationsUsingFilters) return;
  HXError error;
  auto venue = loadSampleVenueLocations(resources, language, error);
  if (!venue) return;
  auto core = CRCommon::LocationService::create();
  core->setGroups(venue->groups);
  core->registerLocationSources({std::make_shared<SampleVenueLocationSource>(venue->records)});
  // The hook below holds the core and this map by shared pointer, so both outlive this function
  // and copies of the hook share them.
  auto byId = std::make_shared<const decltype(venue->locationsByCoreId)>(std::move(venue->locationsByCoreId));
  // Starts from a copy of the current services so that the other hooks survive the install.
  HXServices services = *HXServices::current();
  services.locations.locationsUsingFilters = [core, byId](const std::vector<HXFilter>& filters) {
    std::vector<std::vector<std::shared_ptr<HXLocation>>> answers;
    const HXQuery everything;
    for (const auto& filter : filters) {
      // One answer per filter, in the filters' order; a filter that finds nothing still gets its
      // empty list.
      auto& found = answers.emplace_back();
      for (const auto id : core->getLocations(everything.crQuery(), filter.crFilter()))
        if (const auto location = byId->find(id); location != byId->end()) found.push_back(location->second);
    }
    return answers;
  };
  // The sample venue's locations never change.
  services.locations.locationsRevision = [] { return std::uint64_t{1}; };
  HXServices::install(std::move(services));
}
