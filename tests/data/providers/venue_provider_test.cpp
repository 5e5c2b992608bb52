// The venue provider against the sample venue's loopback backend, with real files in a
// temporary data set: the lists from memory, disk or network, each request answered once,
// by id, within bounds and at a point.
#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "Public/data/providers/HXVenueProvider.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/date_format.h"
#include "tests/data/providers/provider_test_fixture.h"
#include "tests/support/sample_venue_backend.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;

// Records what the delegate heard, in order, and whether anything came off the main thread.
class DelegateRecorder : public HXVenueProviderDelegate, public HeardEvents {
 public:
  // The collection is dereferenced unchecked, so a call with a null one crashes the test instead
  // of being recorded. The entry carries the number of venues only; their contents are checked
  // through the callbacks.
  void onVenuesReady(const std::shared_ptr<HXVenueCollection>& venues) override {
    add("delegate venues " + std::to_string(venues->venues().size()));
  }
  // A null building is a valid answer here and is recorded as "none", while a building without an
  // id gives "?". The explicit std::string gives both branches of the conditional one type.
  void onBuildingWithinBoundsReady(const std::shared_ptr<HXBuilding>& building) override {
    add("delegate within " + (building ? building->buildingId().value_or("?") : std::string("none")));
  }
  // Unlike the within-bounds answer, this one must carry a building: the pointer is used without a
  // check.
  void onBuildingDetailsReady(const std::shared_ptr<HXBuilding>& building) override {
    add("delegate building " + building->buildingId().value_or("?"));
  }
  void onVenueDetailsReady(const std::shared_ptr<HXVenue>& venue) override {
    add("delegate venue " + venue->venueId());
  }
  void onBuildingsReady(const std::vector<std::shared_ptr<HXBuilding>>& buildings) override {
    add("delegate buildings " + std::to_string(buildings.size()));
  }
};

// Turns an error into comparable text. No error gives "", and the suffix makes each exact
// comparison also check the user info: "error 100210" matches only an error whose userInfo is
// empty.
std::string errorText(const HXVenueProvider::Error& error) {
  if (!error) return "";
  return "error " + std::to_string(error->code) + (error->userInfo.empty() ? "" : " with user info");
}

// A closed ring of a box, as GeoJSON [longitude, latitude] positions.
Json box(double south, double west, double north, double east) {
  // The outer array is the list of rings and holds one ring of five positions, the last repeating
  // the first to close it. box(0.1, 0.1, 2.0, 0.52) gives [0.1, 0.1], [0.52, 0.1], [0.52, 2.0],
  // [0.1, 2.0], [0.1, 0.1]: the arguments come latitude first, the positions longitude first.
  return Json::array(
      {Json::array({Json::array({west, south}), Json::array({east, south}), Json::array({east, north}),
                    Json::array({west, north}), Json::array({west, south})})});
}
// The nested braces become a JSON object, not an array, because each inner list is a pair that
// starts with a string.
Json polygon(const Json& rings) { return Json{{"type", "Polygon"}, {"coordinates", rings}}; }

// A building of the given outline (none: no geometry) with floors by index.
Json building(const std::string& id, const std::optional<Json>& outline,
              const std::map<int, Json>& floors = {}) {
  // "floors" is present even when the building has none, as an empty object. The id doubles as the
  // administrative id.
  Json json{{"id", id}, {"administrativeId", id}, {"venueId", "V"}, {"floors", Json::object()}};
  // Without an outline the key is left out altogether rather than written as null.
  if (outline) json["geometry"] = polygon(*outline);
  for (const auto& [index, rings] : floors) {
    // The floor index becomes the key, the name and the end of the id: floor 1 of "THIRD" is
    // stored under "1" with the id "THIRD-1".
    json["floors"][std::to_string(index)] = {{"id", id + "-" + std::to_string(index)},
                                             {"name", std::to_string(index)},
                                             {"geometry", polygon(rings)}};
  }
  return json;
}

// The provider's callbacks write text into `answers`, which settled() hands over and empties;
// delegate calls go to `recorder` instead. Comparing the whole list with the expected one
// therefore also proves that nothing was answered twice.
class VenueProviderTest : public ProviderTest {
 protected:
  // The inherited set-up runs first, since `api` and `state` belong to the base fixture. The API
  // key set here is also the solution id under which the tests store their files and ask for
  // availability.
  void SetUp() override {
    ProviderTest::SetUp();
    api->setCurrentBaseUrl(backend.baseUrl());
    state->apiKey = backend.apiKey();
    provider.setDelegate(recorder);
  }
  // Both URLs are for "en", the language the availability checks and the cache key of the lookup
  // tests use too.
  std::string venuesUrl() const { return backend.syncUrl("venues", "en"); }
  std::string buildingsUrl() const { return backend.syncUrl("buildings", "en"); }
  // Stores the backend's current answer in the data set, as a synchronisation leaves it.
  std::filesystem::path storeAsSynchronised(const std::string& url) {
    // The URL must be one the backend has content for, as the result is dereferenced unchecked.
    // The backend's content time is stored as an HTTP date, which a later refresh sends back as
    // If-Modified-Since.
    return storeInDataSet(url, backend.apiKey(), *backend.content(url),
                          platform::httpDateString(platform::WallTime(backend.contentTime())));
  }
  // Runs until everything the requests started has ended. Independent requests may end in
  // any order: `sorted` puts their answers in order.
  std::vector<std::string> settled(bool sorted = false) {
    // A platform that does not come to rest fails the test here, before the answers are compared.
    EXPECT_TRUE(platform.settle());
    std::lock_guard lock(mutex);
    // Taking the answers out leaves the list empty, so the next call reports only what came after
    // this one.
    auto heard = std::exchange(answers, {});
    if (sorted) std::sort(heard.begin(), heard.end());
    return heard;
  }
  // The lock is needed because a callback can run off the main thread, as the one of
  // getDataFromPoint does.
  void answer(std::string text) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(text));
  }
  // The presence of venues decides, not the absence of an error. An answer with neither is still
  // recorded, as "", so it cannot pass for no answer.
  HXVenueProvider::VenuesCompletion venuesCallback() {
    return [this](std::shared_ptr<HXVenueCollection> venues, HXVenueProvider::Error error) {
      answer(venues ? "venues " + std::to_string(venues->venues().size()) : errorText(error));
    };
  }
  // An empty vector is a valid result and cannot signal failure, so here the error decides.
  HXVenueProvider::BuildingsCompletion buildingsCallback() {
    return [this](std::vector<std::shared_ptr<HXBuilding>> buildings, HXVenueProvider::Error error) {
      answer(error ? errorText(error) : "buildings " + std::to_string(buildings.size()));
    };
  }
  // No building and no error is a valid outcome, "building none". A building that is delivered
  // must have an id, because the optional is dereferenced unchecked.
  HXVenueProvider::BuildingCompletion buildingCallback() {
    return [this](std::shared_ptr<HXBuilding> building, HXVenueProvider::Error error) {
      answer(error ? errorText(error)
                   : "building " + (building ? *building->buildingId() : std::string("none")));
    };
  }

  // Members are destroyed in reverse order, so the provider goes before the backend it talks to.
  SampleVenueBackend backend;
  HXVenueProvider provider;
  std::shared_ptr<DelegateRecorder> recorder = std::make_shared<DelegateRecorder>();
  std::mutex mutex;
  // Callbacks reach this list through a captured `this`, so a test has to settle its requests
  // before it ends.
  std::vector<std::string> answers;
};

// With both lists on disk and the state offline, each request must give one callback and one
// delegate call, all on the main thread, and the server must see no request at all.
TEST_F(VenueProviderTest, OfflineAfterASyncDeliversOnceOnMainWithoutARequest) {
  storeAsSynchronised(venuesUrl());
  storeAsSynchronised(buildingsUrl());
  state->offline = true;

  provider.getVenuesWithCompletion(venuesCallback());
  EXPECT_EQ(settled(), std::vector<std::string>{"venues 1"});
  EXPECT_EQ(recorder->take(), std::vector<std::string>{"delegate venues 1"});
  provider.getBuildingsWithCompletion(buildingsCallback());
  EXPECT_EQ(settled(), std::vector<std::string>{"buildings 2"});
  EXPECT_EQ(recorder->take(), std::vector<std::string>{"delegate buildings 2"});

  EXPECT_FALSE(recorder->offMain());
  EXPECT_EQ(backend.server().requestCount(), 0u);
  EXPECT_TRUE(HXVenueProvider::isOfflineDataAvailableForSolutionId(backend.apiKey(), "en"));
}

// Three requests for the same list: the first finds the server unchanged, the second triggers a
// refresh that brings new content, and the third sees that content.
TEST_F(VenueProviderTest, ALocalCopyIsRefreshedConditionallyAndAChangeOnlyReachesMemory) {
  const auto file = storeAsSynchronised(venuesUrl());
  const auto storedDate = xattr_lastModified(file);

  // Unchanged on the server: a 304, file and attributes stay.
  provider.getVenuesWithCompletion(venuesCallback());
  EXPECT_EQ(settled(), std::vector<std::string>{"venues 1"});
  // An ASSERT, because the request list is indexed right after it and at(0) throws when nothing
  // was sent.
  ASSERT_EQ(backend.requestCount("/sync/venues"), 1u);
  EXPECT_EQ(backend.answerCount("/sync/venues", 304), 1u);
  const auto sent = backend.server().requestsTo("/sync/venues").at(0).header("If-Modified-Since");
  // The date goes out exactly as it was stored with the file, which is what lets the backend
  // answer 304.
  EXPECT_EQ(sent, storedDate);
  EXPECT_EQ(platform::fsx::readFile(file), backend.content(venuesUrl()));
  EXPECT_EQ(xattr_lastModified(file), storedDate);

  // Changed on the server: the memory copy answers once, the change lands in memory.
  auto changed = Json::parse(*backend.content(venuesUrl()));
  // Below, venueKey() gives this name back in lower case, as "renamed".
  changed[0]["name"] = "Renamed";  // the venue key
  // The content time moves on by an hour, so the date sent with the next request is out of date
  // and the answer is a 200 with the new content instead of a 304.
  backend.changeContent(venuesUrl(), changed.dump(), backend.contentTime() + std::chrono::hours(1));
  HXVenueProvider::VenuesCompletion keepName = [this](std::shared_ptr<HXVenueCollection> venues,
                                                      HXVenueProvider::Error) {
    answer("venues named " + venues->venues().at(0)->venueKey());
  };
  provider.getVenuesWithCompletion(keepName);
  // This request still gets the old name, although its own refresh has fetched the new one by the
  // time everything has settled. The refresh does not answer a second time.
  EXPECT_EQ(settled(), std::vector<std::string>{"venues named molleacampus"});
  EXPECT_EQ(backend.answerCount("/sync/venues", 200), 1u);
  provider.getVenuesWithCompletion(keepName);
  EXPECT_EQ(settled(), std::vector<std::string>{"venues named renamed"});
  // The recorder was not emptied before, so this covers the whole test: one delegate call for each
  // of the three requests and none for the refreshes.
  EXPECT_EQ(recorder->take().size(), 3u);
}

// Venue and building lists fail with different codes when the server fails, and with one shared
// code when offline. The loop checks that each request built on a list passes on the error of the
// list it needs.
TEST_F(VenueProviderTest, EveryListRequestIsAnsweredOnceWithTheListsError) {
  struct Case {
    const char* name;
    bool offline;
    std::string venues, buildings;
  };
  const Case cases[] = {
      {"nothing local, the server fails", false, "error 100210", "error 100310"},
      {"offline with nothing local", true, "error 101010", "error 101010"},
  };
  // The failing answers stay in place for both cases. The offline case still expects 101010, so
  // its code does not come from the server's failure.
  backend.failOn("/sync/venues", LoopbackAnswer::withStatus(500));
  backend.failOn("/sync/buildings", LoopbackAnswer::withStatus(500));
  for (const auto& c : cases) {
    state->offline = c.offline;
    provider.getVenuesWithCompletion(venuesCallback());
    provider.getBuildingsWithCompletion(buildingsCallback());
    // Sorting makes the order predictable: "error 100210" comes before "error 100310", and the two
    // offline texts are equal.
    EXPECT_EQ(settled(true), (std::vector<std::string>{c.venues, c.buildings})) << c.name;
    // The requests that first need a list answer with its error.
    provider.getVenueWithId(
        "x", [this](std::shared_ptr<HXVenue>, HXVenueProvider::Error error) { answer(errorText(error)); });
    // An id that cannot be looked up for want of a list gives the list's error, not the 100200 or
    // 100300 of an unknown id.
    provider.getBuildingWithId("x", buildingCallback());
    EXPECT_EQ(settled(true), (std::vector<std::string>{c.venues, c.buildings})) << c.name;
    // Only the building list matters for this question, hence one answer with its error.
    provider.getBuildingWithinBounds(HXMapExtend(), buildingCallback());
    EXPECT_EQ(settled(), std::vector<std::string>{c.buildings}) << c.name;
    provider.getDataFromPoint(HXPoint(55.786, 12.52), [this](auto, auto, auto, HXVenueProvider::Error error) {
      answer(errorText(error));
    });
    // The point lookup needs both lists and both fail, yet it answers once, with the venues'
    // error.
    EXPECT_EQ(settled(), std::vector<std::string>{c.venues}) << c.name;
    // Without a callback nothing is called at all.
    provider.getVenues();
    // The delegate is not told of a failure either, as the empty recorder shows.
    provider.getBuildings();
    EXPECT_TRUE(settled().empty()) << c.name;
    EXPECT_TRUE(recorder->take().empty()) << c.name;
  }
}

// An absent id and an empty one are told apart by the condition named in the message.
TEST_F(VenueProviderTest, AMissingSolutionIdIsAnsweredAtOnceWithItsReason) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {{std::nullopt, "solutionId"},
                                                                      {"", "solutionId.length"}};
  for (const auto& [solutionId, condition] : cases) {
    // The callback captures this local by reference and nothing is settled before the check: the
    // answer has to come before getVenuesAsync returns.
    std::optional<HXError> heard;
    provider.getVenuesAsync(solutionId, "en",
                            [&heard](auto, HXVenueProvider::Error error) { heard = error; });
    ASSERT_TRUE(heard) << condition;
    EXPECT_EQ(heard->code, HXErrorCode::InvalidParameter);
    auto message = std::get<std::string>(heard->userInfo.at("msg"));
    EXPECT_TRUE(
        message.starts_with("Invalid parameter not satisfying: " + condition + " in getVenuesAsync ("))
        << message;
    // The log must hold the complete message, including the part after the parenthesis that the
    // comparison above leaves open.
    EXPECT_TRUE(platform.logContains(message));
  }
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

// Four lookups run together in each round, two with known ids and two with unknown ones. An
// unknown id has its own code for each kind: 100200 for a venue, 100300 for a building.
TEST_F(VenueProviderTest, ByIdFromTheLoadedLists) {
  const auto venueId = Json::parse(*backend.content(venuesUrl()))[0]["id"].get<std::string>();
  // The second building is used, so a lookup that simply returned the first one would fail.
  const auto buildingId = Json::parse(*backend.content(buildingsUrl()))[1]["id"].get<std::string>();
  auto venueCallback = [this](std::shared_ptr<HXVenue> venue, HXVenueProvider::Error error) {
    answer(venue ? "venue " + venue->venueId() : errorText(error));
  };
  // The lists come from the network first, then from memory.
  for (int round = 0; round < 2; ++round) {
    provider.getVenueWithId(venueId, venueCallback);
    provider.getVenueWithId("unknown", venueCallback);
    provider.getBuildingWithId(buildingId, buildingCallback());
    provider.getBuildingWithId("unknown", buildingCallback());
    // The expected order is alphabetical, as settled(true) sorts: "building", the two errors by
    // number, then "venue".
    EXPECT_EQ(settled(true), (std::vector<std::string>{"building " + buildingId, "error 100200",
                                                       "error 100300", "venue " + venueId}))
        << round;
    // Other delegate calls may be in the list as well, so the test counts just the two entries it
    // is about.
    auto told = recorder->take();
    EXPECT_EQ(std::count(told.begin(), told.end(), "delegate venue " + venueId), 1) << round;
    EXPECT_EQ(std::count(told.begin(), told.end(), "delegate building " + buildingId), 1) << round;
  }
}

// Without a memory cache the list cannot be read back after loading. A lookup that started over
// instead of using the delivered list would send more than the one request allowed here.
TEST_F(VenueProviderTest, ByIdWithoutAMemoryCacheAnswersFromTheDeliveredListWithoutLooping) {
  installServices([](HXServices& services) { services.content.memoryCache = nullptr; });
  const auto buildingId = Json::parse(*backend.content(buildingsUrl()))[0]["id"].get<std::string>();
  provider.getBuildingWithId(buildingId, buildingCallback());
  EXPECT_EQ(settled(), std::vector<std::string>{"building " + buildingId});
  EXPECT_EQ(backend.requestCount("/sync/buildings"), 1u);
}

// Replaces the backend's buildings with hand-made ones whose outlines and floors the lookups can
// be worked out from.
class BuildingLookupTest : public VenueProviderTest {
 protected:
  // Buildings of these tests, in the data set, offline.
  void useBuildings(const std::vector<Json>& buildings) {
    // Offline, the stored file is the source of the buildings and the backend's own list cannot
    // replace it.
    state->offline = true;
    // The cases of one test share this cache key. Without the removal, the buildings of the case
    // before would answer from memory.
    memoryCache->removeObjectForKey(HXVenueProvider::buildingsCacheKeyForSolutionId(backend.apiKey(), "en"));
    storeInDataSet(buildingsUrl(), backend.apiKey(), Json(buildings).dump());
  }
};

TEST_F(BuildingLookupTest, WithinBoundsTheOutlineHoldingTheCentreWinsThenTheNearest) {
  // The map area is the box 0..1 x 0..1; its centre is about (0.5, 0.5).
  const HXMapExtend area = [] {
    HXMapExtend extend;
    extend.setNorth(1), extend.setEast(1), extend.setSouth(0), extend.setWest(0);
    return extend;
  }();
  const Json near = box(0.6, 0.6, 0.9, 0.9);      // close to the centre, not holding it
  // Latitudes 0.1 to 2.0 and longitudes 0.1 to 0.52 take in (0.5, 0.5), but the box's own middle
  // is (1.05, 0.31), farther from there than the (0.75, 0.75) of `near`. Choosing by the distance
  // between middles alone would pick the wrong building.
  const Json holding = box(0.1, 0.1, 2.0, 0.52);  // holds the centre
  // Overlaps the area only in its corner from 0.95 to 1, enough to be a candidate.
  const Json far = box(0.95, 0.95, 1.5, 1.5);
  struct Case {
    const char* name;
    std::vector<Json> buildings;
    std::string answer;
  };
  // In the first three cases the expected building stands second in the list, so returning the
  // first match fails.
  const Case cases[] = {
      {"the outline holding the centre beats a nearer one",
       {building("NEAR", near), building("HOLD", holding)},
       "HOLD"},
      {"else the nearest", {building("FAR", far), building("NEAR", near)}, "NEAR"},
      {"a building without an outline sorts last",
       {building("NONE", std::nullopt), building("FAR", far)},
       "FAR"},
      {"no building meets the area", {building("AWAY", box(10, 10, 11, 11))}, "none"},
  };
  for (const auto& c : cases) {
    useBuildings(c.buildings);
    provider.getBuildingWithinBounds(area, buildingCallback());
    EXPECT_EQ(settled(), std::vector<std::string>{"building " + c.answer}) << c.name;
    auto told = recorder->take();
    ASSERT_FALSE(told.empty()) << c.name;
    // The delegate may also hear of the loaded list, so only the last entry is compared. The check
    // before it keeps back() off an empty list.
    EXPECT_EQ(told.back(), "delegate within " + c.answer) << c.name;
  }
}

// The third value of a point is the floor index. The same spot is asked for on floor 1, which the
// chosen building lacks, and then on floor 0, which it has.
TEST_F(BuildingLookupTest, DataAtAPointComesFromMemoryAndNeverMixesBuildings) {
  const HXPoint point(0.5, 0.5, 1);
  // Nothing in memory yet.
  EXPECT_EQ(HXVenueProvider::getDataFromPoint(point), std::nullopt);

  // FIRST's outline lies elsewhere but its floor 1 covers the point; SECOND's outline holds
  // the point and it has no floor 1.
  useBuildings({building("FIRST", box(5, 5, 6, 6), {{1, box(0, 0, 1, 1)}}),
                building("SECOND", box(0, 0, 1, 1), {{0, box(0, 0, 1, 1)}}),
                building("THIRD", box(0, 0, 1, 1), {{1, box(0, 0, 1, 1)}})});
  // The venue list has to be there too: without it the lookup would end with that list's error.
  storeAsSynchronised(venuesUrl());
  struct Seen {
    std::string venue, building, floor;
    bool onProviderQueue = false;
  };
  // Shared with the callback, which fills it off the main thread. No lock is needed because it is
  // read only after settled() has waited for the work.
  auto seen = std::make_shared<Seen>();
  provider.getDataFromPoint(point, [seen](auto venue, auto building, auto floor, HXVenueProvider::Error) {
    seen->venue = venue ? venue->venueId() : "none";
    seen->building = building ? *building->buildingId() : "none";
    // Names the building the floor belongs to, so a floor taken from another building would show.
    seen->floor = floor ? *floor->buildingId() + " floor" : "none";
    seen->onProviderQueue = !platform::isMainThread();
  });
  // This callback does not use answer(), so the list stays empty; the call is here to run the work
  // to its end.
  EXPECT_TRUE(settled().empty());
  // SECOND comes before THIRD, whose outline holds the point as well. The floor stays empty rather
  // than being borrowed from FIRST or THIRD, which both have a floor 1 there.
  EXPECT_EQ(seen->building, "SECOND");
  EXPECT_EQ(seen->floor, "none");
  EXPECT_EQ(seen->venue, "none");  // the sample's venue lies elsewhere
  EXPECT_TRUE(seen->onProviderQueue);

  // Once loaded, at once from memory: a floor the building has is found with it.
  auto found = HXVenueProvider::getDataFromPoint(HXPoint(0.5, 0.5, 0));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found->building->buildingId(), "SECOND");
  ASSERT_TRUE(found->floor);
  EXPECT_EQ(found->floor->zIndex(), 0);
  // A point outside everything: an empty answer, not none.
  found = HXVenueProvider::getDataFromPoint(HXPoint(-40, -40, 0));
  ASSERT_TRUE(found);
  // The optional has a value, but all three of its pointers are null. Callers can thus tell
  // "nothing there" from "not loaded", which gives nullopt.
  EXPECT_FALSE(found->venue || found->building || found->floor);
}

// The two lists may come from different places: here the venues lie in the data set and the
// buildings in the application's resources.
TEST_F(BuildingLookupTest, OfflineAvailabilityNeedsBothLists) {
  storeAsSynchronised(venuesUrl());
  EXPECT_TRUE(HXVenueProvider::isOfflineVenueDataAvailableForSolutionId(backend.apiKey(), "en"));
  EXPECT_FALSE(HXVenueProvider::isOfflineDataAvailableForSolutionId(backend.apiKey(), "en"));
  // The application's resources count for the buildings.
  storeInResources(backend.apiKey(), "cr_sync_buildings_en.json", *backend.content(buildingsUrl()));
  EXPECT_TRUE(HXVenueProvider::isOfflineDataAvailableForSolutionId(backend.apiKey(), "en"));
  // Files count for their own language: both lists exist in "en" and neither in "da".
  EXPECT_FALSE(HXVenueProvider::isOfflineDataAvailableForSolutionId(backend.apiKey(), "da"));
}

}  // namespace
}  // namespace corvella::testing
