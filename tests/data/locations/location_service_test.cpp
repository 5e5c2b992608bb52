// The location service with small sources of its own: registration (and its refusal
// without an API key), searches that wait while sources load and are released by a
// status report, observers of updates, deletions and status, the venue and building a
// location lies in, the synchronous filter searches (also through the services hook), the
// external-id index kept up to date, the search event's parameters, and
// re-initialisation answering the searches that waited.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "Private/data/locations/HXLocationServiceHooks.h"
#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Public/data/locations/HXLocationService.h"
#include "tests/data/locations/location_service_fixture.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;
using Locations = HXLocationService::Locations;

// Everything the service's observers hear, as text.
class RecordingObserver : public HXLocationsObserver {
 public:
  // Only the number of locations is kept, so an update with one location reads "update 1".
  void onLocationsUpdate(const Locations& locations, const std::shared_ptr<HXLocationSource>&) override {
    add("update " + std::to_string(locations.size()));
  }
  void onLocationsDelete(const std::vector<std::string>& ids,
                         const std::shared_ptr<HXLocationSource>&) override {
    std::string text = "delete";
    for (const auto& id : ids) text += " " + id;
    add(text);
  }
  void onStatusChange(HXLocationSourceStatus status, const std::shared_ptr<HXLocationSource>&) override {
    // The status is written as its number; the service's Available shows up as "status 4".
    add("status " + std::to_string(status));
  }
  // Empties the record as it hands it over, so the next call returns only what was heard since.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(heard_, {});
  }

 private:
  // The lock allows a callback and take() to run on different threads.
  void add(std::string text) {
    std::lock_guard lock(mutex_);
    heard_.push_back(std::move(text));
  }
  std::mutex mutex_;
  std::vector<std::string> heard_;
};

// Keeps the order of the list, so comparisons with the result check order as well as content. A
// location without an id shows as "?".
std::vector<std::string> idsOf(const Locations& locations) {
  std::vector<std::string> ids;
  for (const auto& location : locations) ids.push_back(location->locationId().value_or("?"));
  return ids;
}

class LocationServiceTest : public LocationServiceFixture {};

// One source is registered successfully first, so the test can also show that the refused call
// leaves the earlier registration as it was.
TEST_F(LocationServiceTest, RegistrationWithoutAnAPIKeyThrowsBeforeAnySourceIsTouched) {
  auto registered = std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0)});
  service->registerLocationSources({registered});
  settleCoreQueue();
  auto other = std::make_shared<FixedSource>(Locations{});
  // The services' key hook reads this shared object on each call, so clearing it takes effect at
  // once without installing the services again.
  apiKey->clear();
  try {
    service->registerLocationSources({other});
    FAIL() << "no exception";
  } catch (const HXException& exception) {
    EXPECT_EQ(exception.name(), "MissingCorvellaAPIKey");
    EXPECT_EQ(exception.reason(), "[Corvella getCorvellaAPIKey] == nil");
  }
  // FixedSource counts getLocations and the adding and removing of observers, but not status().
  // Zero therefore means that the key was checked before the locations were read or an observer
  // was added.
  EXPECT_EQ(other->touches(), 0);
  EXPECT_EQ(service->sources(), HXLocationService::Sources{registered});
}

// Counts the service's locationsReady calls.
class ReadyCounter : public HXLocationServiceDelegate {
 public:
  void locationsReady() override { ++calls; }
  std::atomic<int> calls{0};
};

// One source reports Failed and the other Ready, to show that a single failed source does not keep
// the service from becoming Available.
TEST_F(LocationServiceTest, RegistrationGivesTheCoreEveryLocationAndEndsAvailable) {
  auto ready = std::make_shared<ReadyCounter>();
  service->setDelegate(ready);
  auto first =
      std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0)}, HXLocationSourceStatusFailed);
  auto second =
      std::make_shared<FixedSource>(Locations{poi("b", "Beta", 55.0, 12.001)}, HXLocationSourceStatusReady);
  service->registerLocationSources({first, second});
  settleCoreQueue();
  EXPECT_EQ(service->locationSourceStatus(), HXLocationSourceStatusAvailable);
  // An empty text finds every location, in registration order. "a" belongs to the failed source,
  // so a Failed status does not keep a source's locations out.
  EXPECT_EQ(idsOf(search("")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(idsOf(search("Beta")), std::vector<std::string>{"b"});
  // One call for the whole registration, not one for each of the two sources.
  EXPECT_EQ(ready->calls, 1);
  second->update({poi("c", "Gamma", 55.0, 12.002)});
  settleCoreQueue();
  EXPECT_EQ(ready->calls, 2) << "told after every update too";

  // Registering again drops the previous sources' locations and observation.
  service->registerLocationSources({second});
  settleCoreQueue();
  // "c" is still there because FixedSource::update also stores it in the source's own list, which
  // the new registration reads. "a" is gone with its source.
  EXPECT_EQ(idsOf(search("")), (std::vector<std::string>{"b", "c"}));
  EXPECT_FALSE(first->isObserved());
}

TEST_F(LocationServiceTest, SearchesWaitWhileSourcesLoadAndAStatusReportReleasesThem) {
  auto source = std::make_shared<FixedSource>(Locations{}, HXLocationSourceStatusSynchronising);
  service->registerLocationSources({source});
  // FixedSource calls its observers on the calling thread, so the service's status can be checked
  // right after this without settling the core queue.
  source->report(HXLocationSourceStatusSynchronising);
  ASSERT_EQ(service->locationSourceStatus(), HXLocationSourceStatusSynchronising);

  auto answer = startSearch("Alpha");
  // Time passes, the core queue runs: the search waits for the sources.
  platform.advance(std::chrono::milliseconds(50));
  settleCoreQueue();
  platform.drainMain();
  EXPECT_FALSE(answer->done());

  // The location goes in before the Ready report, so the search finds "a" whichever of the two
  // releases it.
  source->update({poi("a", "Alpha", 55.0, 12.0)});
  source->report(HXLocationSourceStatusReady);
  ASSERT_TRUE(platform.runMainUntil([&] { return answer->done(); }));
  EXPECT_EQ(idsOf(answer->locations()), std::vector<std::string>{"a"});
  EXPECT_FALSE(answer->error());
  EXPECT_TRUE(answer->onMain());
  // The update made it 4; the source's 0 leaves it there.
  EXPECT_EQ(service->locationSourceStatus(), HXLocationSourceStatusAvailable);

  // A failed source releases them too, with what there is.
  source->report(HXLocationSourceStatusSynchronising);
  // This search also starts while the status is Synchronising, but "a" is already known from the
  // update above. The Failed report must release it with that result and not with an empty list.
  auto afterFailure = startSearch("Alpha");
  source->report(HXLocationSourceStatusFailed);
  ASSERT_TRUE(platform.runMainUntil([&] { return afterFailure->done(); }));
  EXPECT_EQ(idsOf(afterFailure->locations()), std::vector<std::string>{"a"});
  EXPECT_EQ(service->locationSourceStatus(), HXLocationSourceStatusFailed);
}

TEST_F(LocationServiceTest, AWaitingSearchLooksAgainWhenRegistrationMadeTheServiceAvailable) {
  // Status 3 from creation: the search waits; registration sets 4 without a report, and
  // the search's own recheck 0.01 s later runs it.
  auto answer = startSearch("Alpha");
  service->registerLocationSources({std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0)})});
  settleCoreQueue();
  // Settling the core queue is not enough to answer the search; the clock has to reach the recheck
  // first.
  EXPECT_FALSE(answer->done());
  platform.advance(HXLocationService::kPendingRecheckInterval);
  ASSERT_TRUE(platform.runMainUntil([&] { return answer->done(); }));
  EXPECT_EQ(idsOf(answer->locations()), std::vector<std::string>{"a"});
}

// A search that is waiting when the solution changes must be neither dropped nor answered early.
// It stays pending through the re-initialisation and is released by the next status report.
TEST_F(LocationServiceTest, ReinitialisationAnswersTheSearchesThatWaited) {
  auto source = std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0)});
  service->registerLocationSources({source});
  source->report(HXLocationSourceStatusSynchronising);
  auto answer = startSearch("Alpha");
  service->reinitWithNewSolutionId();
  settleCoreQueue();
  EXPECT_EQ(service->locationSourceStatus(), HXLocationSourceStatusNotInitialised);
  EXPECT_FALSE(answer->done());
  // The source is not registered again. Its report still reaches the service, and the search still
  // finds "a", so re-initialisation keeps the registered sources in use.
  source->report(HXLocationSourceStatusReady);
  ASSERT_TRUE(platform.runMainUntil([&] { return answer->done(); }));
  EXPECT_EQ(idsOf(answer->locations()), std::vector<std::string>{"a"});
}

TEST_F(LocationServiceTest, ObserversHearUpdatesDeletionsAndStatusUntilTheyGoAway) {
  auto source = std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0)});
  service->registerLocationSources({source});
  settleCoreQueue();
  auto twice = std::make_shared<RecordingObserver>();
  auto gone = std::make_shared<RecordingObserver>();
  service->iAddLocationsObserver(twice);
  // Added a second time on purpose: the service does not merge duplicates, so each event below is
  // expected twice.
  service->iAddLocationsObserver(twice);
  service->iAddLocationsObserver(gone);
  // Destroyed without being removed, so the reports below have to get past an entry whose observer
  // no longer exists.
  gone.reset();

  source->update({poi("b", "Beta", 55.0, 12.001)});
  source->remove({"a"});
  source->report(HXLocationSourceStatusReady);
  settleCoreQueue();
  // Both registrations hear one event before the next event follows. The source reported Ready,
  // but the observers hear the service's own resulting status, 4.
  EXPECT_EQ(twice->take(), (std::vector<std::string>{"update 1", "update 1", "delete a", "delete a",
                                                     "status 4", "status 4"}));
  EXPECT_EQ(idsOf(search("")), std::vector<std::string>{"b"});

  // A single removal ends both registrations, since nothing more is heard after it.
  service->iRemoveLocationsObserver(twice);
  source->report(HXLocationSourceStatusFailed);
  EXPECT_TRUE(twice->take().empty());
}

TEST_F(LocationServiceTest, ALocationGetsTheVenueAndBuildingWhoseOutlineHoldsIt) {
  const Json venueRing = ring(55.0, 12.0, 0.01);
  // Both outlines share the centre 55.0, 12.0. The venue reaches 0.01 degrees each way and the
  // building 0.001, so a point 0.0001 off lies in both, while one 0.005 off lies in the venue
  // only.
  const Json buildingRing = ring(55.0, 12.0, 0.001);
  auto source = std::make_shared<FixedSource>(Locations{
      area("venue-1", "VENUE", "venue", venueRing, {{"venue", "campus"}}),
      area("building-1", "BUILDING", "building", buildingRing, {{"venue", "campus"}, {"aliases", {"nex"}}})});
  service->registerLocationSources({source});
  settleCoreQueue();

  // Read locations start with empty texts; a location a source describes may have none.
  const auto withoutTexts = [](std::shared_ptr<HXLocation> location, bool keepEmptyVenue = false) {
    if (!keepEmptyVenue) location->setVenue(std::nullopt);
    location->setBuilding(std::nullopt);
    return location;
  };
  auto inside = withoutTexts(poi("inside", "Inside", 55.0001, 12.0001));
  auto outsideBuilding = withoutTexts(poi("outside", "Outside", 55.005, 12.005));
  // Keeps its empty venue text, to show that only a venue that is not set gets filled in. An empty
  // text counts as set and stays, while the unset building becomes "nex".
  auto ownVenue = withoutTexts(poi("own", "Own", 55.0001, 12.0001), true);
  // The only venue that holds it is itself.
  auto lone = withoutTexts(area("venue-2", "VENUE", "venue", ring(56.0, 13.0, 0.01), {}));
  // The readable key of the building's ground floor, as the default source enters it.
  HXServices::current()->locations.setReadableLocationId("nex-0", "floor-nex-0");
  // Taken before the update, so that the check at the end can tell whether a new record has
  // replaced it.
  const auto recordBefore = inside->crLocation();
  source->update({inside, outsideBuilding, ownVenue, lone});
  settleCoreQueue();

  struct Case {
    std::shared_ptr<HXLocation> location;
    std::optional<std::string> venue;
    std::optional<std::string> building;
  };
  // The building value "nex" comes from the building's alias, not from its id "building-1". The
  // venue value "campus" comes from the venue's own property.
  for (const auto& [location, venue, building] : std::vector<Case>{
           {inside, "campus", "nex"},
           {outsideBuilding, "campus", std::nullopt},
           {ownVenue, "", "nex"},
           {lone, std::nullopt, std::nullopt},
       }) {
    EXPECT_EQ(location->venue(), venue) << *location->locationId();
    EXPECT_EQ(location->building(), building) << *location->locationId();
  }
  // The core record built before follows: the location hangs under its building's floor now.
  EXPECT_NE(inside->crLocation(), recordBefore);
  // The location has no floor property, yet its parent is the floor entered under "nex-0", the
  // building's alias with the ground floor.
  EXPECT_EQ(inside->crLocation()->parentId,
            HXLocationSourceIndex::current()->intIdforStringId("floor-nex-0"));
}

// The final checks only show that the values were set. A data race itself would surface in a run
// under a thread sanitizer, which needs the reads and the update to overlap in time.
TEST_F(LocationServiceTest, GivingAVenueAndBuildingDoesNotRaceWithReadersOfTheLocation) {
  auto source = std::make_shared<FixedSource>(
      Locations{area("venue-1", "VENUE", "venue", ring(55.0, 12.0, 0.01), {{"venue", "campus"}}),
                area("building-1", "BUILDING", "building", ring(55.0, 12.0, 0.001), {{"aliases", {"nex"}}})});
  service->registerLocationSources({source});
  settleCoreQueue();
  auto location = poi("inside", "Inside", 55.0001, 12.0001);
  location->setVenue(std::nullopt);
  location->setBuilding(std::nullopt);

  // The application reads the location on its own thread while the update relates it.
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop) {
      (void)location->venue();
      (void)location->isIndoors();
      (void)location->copy();
      ++reads;
    }
  });
  while (reads == 0) std::this_thread::yield();
  // The reader has finished at least one round by now, so its loop is already running when the
  // update sets the venue and building.
  source->update({location});
  settleCoreQueue();
  // Stopped only once the core queue is settled, so the reads go on for the whole update. The join
  // must come before the atomics go out of scope, as the thread uses them by reference.
  stop = true;
  reader.join();
  EXPECT_EQ(location->venue(), "campus");
  EXPECT_EQ(location->building(), "nex");
}

TEST_F(LocationServiceTest, FilterSearchesAnswerOneListPerFilterAlsoThroughTheServicesHook) {
  auto source =
      std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0, {{"type", "Office"}}),
                                              poi("b", "Beta", 55.0, 12.001, {{"type", "Toilet"}})});
  service->registerLocationSources({source});
  settleCoreQueue();

  // One filter by type, one by id and one that matches nothing, so each result list can be told
  // from the others.
  std::vector<HXFilter> filters(3);
  filters[0].setTypes({"Toilet"});
  filters[1].setLocations({"a"});
  filters[2].setTypes({"Kitchen"});
  const auto hooks = HXLocationServiceHooks(service);
  // Checks that the hooks are filled in before one is called; calling an empty one would throw
  // instead of failing with a clear message.
  ASSERT_TRUE(hooks.locationsUsingFilters && hooks.setReadableLocationId && hooks.clearKeyScopedTables);
  for (const auto& lists :
       {service->getLocationsUsingFilters(filters), hooks.locationsUsingFilters(filters)}) {
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(idsOf(lists[0]), std::vector<std::string>{"b"});
    EXPECT_EQ(idsOf(lists[1]), std::vector<std::string>{"a"});
    // A filter without matches still gets its own empty list, so list i belongs to filter i. With
    // no filters at all, as below, there are no lists either.
    EXPECT_TRUE(lists[2].empty());
  }
  EXPECT_TRUE(service->getLocationsUsingFilters({}).empty());
  EXPECT_EQ(idsOf(service->getLocationsUsingFilter(filters[1])), std::vector<std::string>{"a"});
  // The same location is the same object in every list.
  EXPECT_EQ(service->getLocationsUsingFilter(filters[1]).front(), source->getLocations().front());
}

TEST_F(LocationServiceTest, TheRevisionChangesWithEveryChangeOfTheLocationsAndOnlyThen) {
  auto source = std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0)});
  const auto hooks = HXLocationServiceHooks(service);
  ASSERT_TRUE(hooks.locationsRevision);
  std::uint64_t last = hooks.locationsRevision();
  EXPECT_NE(last, HXLocationService::create()->locationsRevision()) << "each service numbers its own";
  // The order matters: the service hears the update and the deletion only once the registration
  // has made it observe the source, and the deletion needs "a" to be there.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"registration", [&] { service->registerLocationSources({source}); }},
      {"update", [&] { source->update({poi("a", "Alpha", 55.0, 12.5)}); }},
      {"deletion", [&] { source->remove({"a"}); }},
      {"new API key", [&] { service->reinitWithNewSolutionId(); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    settleCoreQueue();
    // Only a difference is required; the test does not ask the numbers to grow.
    EXPECT_NE(hooks.locationsRevision(), last);
    last = hooks.locationsRevision();
    service->getLocationsUsingFilters(std::vector<HXFilter>(1));
    EXPECT_EQ(hooks.locationsRevision(), last) << "a search changes nothing";
  }
}

TEST_F(LocationServiceTest, TheExternalIdIndexFollowsRegistrationUpdatesAndDeletions) {
  auto source =
      std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0, {{"externalId", "X1"}}),
                                              poi("b", "Beta", 55.0, 12.001, {{"externalId", "X1"}}),
                                              poi("c", "Gamma", 55.0, 12.002, {{"externalId", "X2"}})});
  service->registerLocationSources({source});
  settleCoreQueue();
  // The answer follows the order of the ids asked for: X2 gives "c", "none" adds nothing and
  // leaves no gap, and X1 gives "a" and "b" in registration order.
  EXPECT_EQ(idsOf(service->getLocationsByExternalIds({"X2", "none", "X1"})),
            (std::vector<std::string>{"c", "a", "b"}));

  // "a" moves to X2; "c" leaves.
  source->update({poi("a", "Alpha", 55.0, 12.0, {{"externalId", "X2"}})});
  source->remove({"c"});
  settleCoreQueue();
  EXPECT_EQ(idsOf(service->getLocationsByExternalIds({"X1"})), std::vector<std::string>{"b"});
  EXPECT_EQ(idsOf(service->getLocationsByExternalIds({"X2"})), std::vector<std::string>{"a"});
}

TEST_F(LocationServiceTest, TheExternalIdIndexKeepsTheRegistrationOrderAfterUpdates) {
  auto first = std::make_shared<FixedSource>(Locations{poi("a", "Alpha", 55.0, 12.0, {{"externalId", "X"}})});
  auto second =
      std::make_shared<FixedSource>(Locations{poi("b", "Beta", 55.0, 12.001, {{"externalId", "X"}})});
  service->registerLocationSources({first, second});
  settleCoreQueue();
  const std::vector<std::string> registrationOrder{"a", "b"};
  ASSERT_EQ(idsOf(service->getLocationsByExternalIds({"X"})), registrationOrder);

  // The id and external id stay the same and only the name changes. An index that took "a" out and
  // added it again at the end would answer "b", "a".
  first->update({poi("a", "Alpha again", 55.0, 12.0, {{"externalId", "X"}})});
  settleCoreQueue();
  EXPECT_EQ(idsOf(service->getLocationsByExternalIds({"X"})), registrationOrder);
}

// Needs no fixture, because the parameters come from a static function that is given the filter,
// the query and the extra values.
TEST(LocationServiceSearchEvent, NamesWhatTheQueryAndFilterSet) {
  struct Case {
    const char* what;
    std::function<void(HXQuery&, HXFilter&)> set;
    Json expected;
  };
  // The names are joined with commas in a fixed order. "queries" is left out altogether when the
  // query sets nothing, as in the first and third cases.
  const std::vector<Case> cases{
      {"defaults: only take (parents is not set)", [](HXQuery&, HXFilter&) {}, {{"filters", "take"}}},
      {"text and near point",
       [](HXQuery& query, HXFilter&) {
         query.setQuery("cafe");
         query.setNear(std::make_shared<HXPoint>(55.0, 12.0));
       },
       {{"queries", "query,near"}, {"filters", "take"}}},
      {"every filter field, take 0",
       [](HXQuery&, HXFilter& filter) {
         auto bounds = std::make_shared<HXMapExtend>();
         // Setting one edge is enough for the bounds to be named as "bbox".
         bounds->setNorth(1);
         filter.setBounds(bounds);
         filter.setCategories({"c"});
         filter.setTypes({"t"});
         filter.setLocations({"l"});
         filter.setParents({"p"});
         filter.setSkip(5);
         // A take of 0 counts as not set, so the name is missing here, although an untouched
         // filter does list it.
         filter.setTake(0);
       },
       {{"filters", "bbox,categories,types,location_ids,parents,skip"}}},
  };
  for (const auto& [what, set, expected] : cases) {
    HXQuery query;
    HXFilter filter;
    set(query, filter);
    EXPECT_EQ(HXLocationService::searchEventParameters(filter, query, std::nullopt), expected) << what;
  }
  const Json extra = {{"caller", "HXLocationsProvider"}, {"filters", "replaced"}};
  // The extra values win over computed ones with the same key: "take" under "filters" becomes
  // "replaced". A default query adds no "queries" entry, so the result equals the extra object
  // exactly.
  EXPECT_EQ(HXLocationService::searchEventParameters(HXFilter(), HXQuery(), extra), extra);
}

}  // namespace
}  // namespace corvella::testing
