// The offline routing service on the sample venue: set up per solution from the backend or
// the application's resources, reused while ready, and the answers of a request.
#include <gtest/gtest.h>

#include <thread>

#include "Private/routing/directions/HXRoutingServices.h"
#include "Private/routing/network/HXRouteNetworkService.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRoutingProvider.h"
#include "tests/routing/support/graph_building.h"
#include "tests/routing/support/room_locations.h"
#include "tests/routing/support/route_loading_fixture.h"

using namespace corvella;
using corvella::testing::installServices;
namespace graphs = corvella::testing::graphs;
namespace rooms = corvella::testing::rooms;

namespace {

// Sends route requests to HXOfflineRoutingService and checks the routes, errors and answering
// threads, mostly on the sample venue and once on a small graph made by hand. A request first sets
// the service up for its solution, loading networks and building information, and later requests
// for that solution reuse them. The fixture holds one service per test, and request() waits until
// an Answer has heard the completion. Offline tests must switch the state to offline and put the
// venue's files into the resources before the request that is to succeed. The last parts cover
// providers, the building information cache and trips across the whole venue.
constexpr const char* kGraphId = "MOLLEA_CAMPUS";
// Just outside the Nexus Hall entrance, and the meeting room "Genève" on floor 2.
const platform::LocationCoordinate kOutsideEntrance{55.78569, 12.5204266};
const platform::LocationCoordinate kMeetingRoom{55.785737, 12.5202171};

// One request's answer, heard on any thread.
struct Answer {
  // Guards the members below, because the completion may run on a queue's thread while the test
  // polls done() on the main one.
  std::mutex mutex;
  bool heard = false;
  // Counted so that a test can tell one answer from a repeated one.
  int times = 0;
  bool onMain = false;
  std::shared_ptr<HXRoute> route;
  std::optional<HXError> error;

  // The completion keeps a bare pointer to this Answer, which therefore has to outlive the
  // request.
  HXRouteCompletion completion() {
    return [this](std::shared_ptr<HXRoute> r, std::optional<HXError> e) {
      std::lock_guard lock(mutex);
      heard = true;
      ++times;
      // Asked inside the completion, so it tells the thread the answer came on and not the one the
      // test runs on.
      onMain = platform::isMainThread();
      route = std::move(r);
      error = std::move(e);
    };
  }
  bool done() {
    std::lock_guard lock(mutex);
    return heard;
  }
  // Gives 0 both for a route and before anything was heard, so it means something only once done()
  // is true.
  std::int64_t code() {
    std::lock_guard lock(mutex);
    return error ? error->code : 0;
  }
  // The error's user information under the key, when it is a text.
  std::string info(const std::string& key) {
    std::lock_guard lock(mutex);
    if (!error) return "";
    const auto found = error->userInfo.find(key);
    // Null for a missing key as well as for a value of another type, so both end as an empty text.
    const auto* text = found == error->userInfo.end() ? nullptr : std::get_if<std::string>(&found->second);
    return text ? *text : "";
  }
};

class OfflineRoutingService : public corvella::testing::RouteLoadingTest {
 protected:
  void SetUp() override {
    RouteLoadingTest::SetUp();
    // Room lookups are answered from the sample venue's locations in memory instead of being
    // loaded.
    installServices([](HXServices& s) {
      s.locations.locationsUsingFilters = rooms::searchOver(rooms::sampleVenueLocations());
      // The locations stay as they are: the rooms of the network's nodes are kept.
      s.locations.locationsRevision = [] { return std::uint64_t{1}; };
    });
  }

  // Puts the sample venue's network, venues and buildings into the application's resources.
  void bundleTheSampleVenue() {
    // For example, sync_graph is stored as cr_sync_graph.json under the solution's key.
    for (const auto* file : {"sync_graph", "sync_venues_en", "sync_buildings_en"})
      storeInResources(backend.apiKey(), std::string("cr_") + file + ".json", backend.venue().files.at(file));
  }

  // The destination is always the meeting room on floor 2. A failed wait ends this helper but not
  // the calling test, which goes on to its own checks.
  void request(Answer& answer, const std::string& graphId = kGraphId,
               const platform::LocationCoordinate& from = kOutsideEntrance, std::int32_t fromFloor = 0,
               std::optional<std::string> solutionId = std::nullopt) {
    // Leaving the solution id out means the backend's own key, while an empty text is passed on as
    // it is. The test of an absent solution relies on that difference.
    service->getRouteForSolutionId(solutionId.value_or(backend.apiKey()), graphId, from, fromFloor,
                                   kMeetingRoom, 2, "walking", std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, answer.completion());
    ASSERT_TRUE(platform.runMainUntil([&] { return answer.done(); }));
  }

  // New for each test and not set up until its first request, so no network carries over between
  // tests.
  std::shared_ptr<HXOfflineRoutingService> service = std::make_shared<HXOfflineRoutingService>();
};

}  // namespace

TEST_F(OfflineRoutingService, RoutesFromTheEntranceToARoomUpstairsOfflineFromTheApplicationsResources) {
  // With the network off, everything the route needs has to come from the bundled files.
  state->offline = true;
  bundleTheSampleVenue();
  Answer answer;
  request(answer);
  ASSERT_EQ(answer.code(), 0) << answer.error->description();
  ASSERT_TRUE(answer.route);
  EXPECT_FALSE(answer.onMain) << "routes are answered on the shared queue";

  const auto& legs = answer.route->legs();
  ASSERT_GE(legs.size(), 2u) << "the floor change starts a leg";
  double distance = 0, duration = 0;
  for (const auto& leg : legs) {
    EXPECT_EQ(leg->routeLegType(), HXRouteLegTypeCorvella);
    // A whole number equals its own rounding, so this checks that leg distances are in whole
    // metres.
    EXPECT_EQ(*leg->distance(), std::round(*leg->distance()));
    EXPECT_GT(*leg->duration(), 0);
    distance += *leg->distance();
    duration += *leg->duration();
    for (const auto& step : leg->steps()) {
      EXPECT_TRUE(step->start_location() && step->end_location() && step->maneuver());
      // Compares the step objects themselves, so exactly one step of the route counts as the
      // first.
      const bool first = step == legs.front()->steps().front();
      EXPECT_EQ(step->html_instructions().has_value(), !first) << "only the first step has no instruction";
    }
  }
  EXPECT_GT(distance, 10);
  EXPECT_EQ(legs.front()->steps().front()->start_location()->label(), "Nexus Hall entrance");
  const auto& end = legs.back()->end_location();
  EXPECT_EQ(end->zLevel(), 2);
  EXPECT_EQ(end->floor_name(), "2") << "floor names from the bundled buildings";
  // The route ends at the very point asked for. An end is moved onto an edge only when its room
  // has no suitable edge in sight of the point.
  EXPECT_NEAR(end->lat(), kMeetingRoom.latitude, 1e-9);
  EXPECT_NEAR(end->lng(), kMeetingRoom.longitude, 1e-9);

  // Ready now: the next request sets nothing up again.
  const auto data = service->routeNetworkData();
  const auto cache = service->buildingInfoCache();
  Answer again;
  request(again);
  EXPECT_EQ(again.code(), 0);
  // The same objects as before the second request, which shows that they were reused and not
  // loaded again with equal content.
  EXPECT_EQ(service->routeNetworkData(), data);
  EXPECT_EQ(service->buildingInfoCache(), cache);
  ASSERT_TRUE(again.route);
  EXPECT_EQ(again.route->legs().size(), legs.size());
}

// Runs online, unlike most tests here, since the proof lies in the number of requests the backend
// received.
TEST_F(OfflineRoutingService, ASecondRequestForTheSameSolutionLoadsNothing) {
  Answer first, second;
  request(first);
  ASSERT_EQ(first.code(), 0);
  // Lets work still running after the answer finish, so that a late download is counted before the
  // numbers are noted.
  EXPECT_TRUE(platform.settle());
  const auto graphs = backend.requestCount("/sync/graph");
  const auto buildings = backend.requestCount("/sync/buildings");
  EXPECT_EQ(graphs, 1u);
  request(second);
  EXPECT_EQ(second.code(), 0);
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(backend.requestCount("/sync/graph"), graphs);
  EXPECT_EQ(backend.requestCount("/sync/buildings"), buildings);
}

TEST_F(OfflineRoutingService, TheSetupLoadsTheSolutionItIsGivenWhateverKeyIsCurrent) {
  state->offline = true;
  bundleTheSampleVenue();
  // The solution's route layer, as a synchronisation left it: its networks and its
  // obstacles come from the same solution.
  storeAsSynchronised(backend.syncUrl("routelayer", "en"), R"([{"id": "counter", "roomIdList": ["r"],
      "geometry": {"type": "Polygon", "coordinates": [[[12.5196, 55.7857], [12.5197, 55.7857],
                                                       [12.5197, 55.7858], [12.5196, 55.7857]]]}}])");
  // Changed after the files were stored and before the request, so a setup that read the current
  // key would look for another solution and find nothing.
  state->apiKey = "another-solution";
  Answer answer;
  request(answer);
  EXPECT_EQ(answer.code(), 0);
  EXPECT_EQ(service->solutionId(), backend.apiKey());
  // The obstacles must come from the requested solution too, not from the one whose key is
  // current.
  const auto obstacles = service->routeLayerService()->allObstacles();
  ASSERT_TRUE(obstacles) << "the route layer of the solution set up";
  ASSERT_EQ(obstacles->size(), 1u);
  EXPECT_EQ(obstacles->front()->elementId(), "counter");
}

TEST_F(OfflineRoutingService, AnswersTheErrorsOfARequest) {
  state->offline = true;
  bundleTheSampleVenue();
  struct Case {
    const char* name;
    std::string graphId;
    platform::LocationCoordinate from;
    std::int32_t floor;
    std::optional<std::string> solutionId;
    std::int64_t code;
    bool onMain;
  };
  // The cases share one service. The first succeeds and leaves it ready, so the next two fail on a
  // loaded network and answer off the main thread, while the empty solution id is refused on it.
  const std::vector<Case> cases = {
      {"graph id in another case", "mollea_campus", kOutsideEntrance, 0, std::nullopt, 0, false},
      {"unknown graph id", "nowhere", kOutsideEntrance, 0, std::nullopt, HXErrorCode::RouteNetworkNotLoaded,
       false},
      {"a floor without a way", kGraphId, kOutsideEntrance, 7, std::nullopt, HXErrorCode::NoRoute, false},
      {"no solution id", kGraphId, kOutsideEntrance, 0, "", HXErrorCode::InvalidParameter, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    request(answer, c.graphId, c.from, c.floor, c.solutionId);
    EXPECT_EQ(answer.code(), c.code);
    EXPECT_EQ(answer.onMain, c.onMain);
    // Gives a second, unwanted answer the time to arrive before the count is checked.
    EXPECT_TRUE(platform.settle());
    EXPECT_EQ(answer.times, 1);
  }
}

TEST_F(OfflineRoutingService, ASetupErrorIsAnsweredAndTheNextRequestSetsUpAgain) {
  state->offline = true;
  Answer failed;
  request(failed);
  EXPECT_EQ(failed.code(), HXErrorCode::OfflineNothingCached);
  // Setup errors are answered on the main thread, unlike routes, which come on the shared queue.
  EXPECT_TRUE(failed.onMain);
  // A failed setup must leave no network data behind, or the next request would take the service
  // for ready.
  EXPECT_FALSE(service->routeNetworkData());

  bundleTheSampleVenue();
  Answer retried;
  request(retried);
  EXPECT_EQ(retried.code(), 0);
  EXPECT_TRUE(retried.route);
}

// Attaching a route's ends puts temporary nodes and edges into the graph itself, so requests that
// overlapped there would disturb each other's ends.
TEST_F(OfflineRoutingService, TwoRequestsOnOneNetworkAtOnceGetTheSameRoute) {
  state->offline = true;
  bundleTheSampleVenue();
  // Set up beforehand, so the four callers meet a ready service and its route serves as the one to
  // compare with.
  Answer setup;
  request(setup);
  ASSERT_EQ(setup.code(), 0);

  // A plain array, because the mutex makes an Answer impossible to copy or move.
  Answer answers[4];
  std::vector<std::thread> callers;
  for (auto& answer : answers)
    callers.emplace_back([&] {
      // Called directly and not through request(), which would have each caller run the main
      // thread's work while waiting.
      service->getRouteForSolutionId(backend.apiKey(), kGraphId, kOutsideEntrance, 0, kMeetingRoom, 2,
                                     "walking", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     answer.completion());
    });
  // Joining shows that the calls have returned, not that they were answered, hence the wait that
  // follows.
  for (auto& caller : callers) caller.join();
  ASSERT_TRUE(platform.runMainUntil([&] {
    return std::all_of(std::begin(answers), std::end(answers), [](Answer& a) { return a.done(); });
  }));
  for (auto& answer : answers) {
    ASSERT_EQ(answer.code(), 0);
    ASSERT_EQ(answer.route->legs().size(), setup.route->legs().size());
    for (std::size_t i = 0; i < setup.route->legs().size(); ++i)
      EXPECT_EQ(answer.route->legs()[i]->distance(), setup.route->legs()[i]->distance());
  }
}

TEST_F(OfflineRoutingService, AccessTokensAreTheRolesIdsEachOnce) {
  // Two roles share the id "staff" under different names, so three roles give two tokens.
  const HXUserRoles roles = {std::make_shared<HXUserRole>("staff", "Staff"),
                             std::make_shared<HXUserRole>("staff", "Staff again"),
                             std::make_shared<HXUserRole>("guest", "Guest")};
  EXPECT_EQ(HXOfflineRoutingService::accessTokensForUserRoles(roles), (HXAccessTokens{"guest", "staff"}));
  EXPECT_TRUE(HXOfflineRoutingService::accessTokensForUserRoles(std::nullopt).empty());
}

TEST_F(OfflineRoutingService, EveryProviderGetsOneServicePerSolution) {
  HXServices::Routing routing;
  corvella::fillRoutingServicesWithOfflineRouting(routing);
  ASSERT_TRUE(routing.makeOfflineRoutingService);
  // Despite its name, the hook hands out the same service on both calls, compared here as
  // pointers.
  EXPECT_EQ(routing.makeOfflineRoutingService(), routing.makeOfflineRoutingService());
}

TEST_F(OfflineRoutingService, AnotherSolutionIsSetUpWithABuildingInfoCacheOfItsOwn) {
  state->offline = true;
  bundleTheSampleVenue();
  Answer first;
  request(first);
  ASSERT_EQ(first.code(), 0);
  // Holding the first cache keeps it alive, so a new one cannot get its address and the later
  // comparison of pointers is reliable.
  const auto cache = service->buildingInfoCache();
  EXPECT_EQ(cache->solutionId(), backend.apiKey());
  EXPECT_EQ(cache->floorNameFromFloorNumber().size(), 4u) << "B1, 0, 1 and 2";

  Answer other;
  request(other, kGraphId, kOutsideEntrance, 0, std::string("another-solution"));
  EXPECT_EQ(other.code(), HXErrorCode::OfflineNothingCached) << "nothing is bundled for it";
  // The cache is replaced even though the other solution's setup fails, so floor names of the
  // first solution cannot be used for the second.
  ASSERT_NE(service->buildingInfoCache(), cache);
  EXPECT_EQ(service->buildingInfoCache()->solutionId(), "another-solution");
  EXPECT_TRUE(service->buildingInfoCache()->error()) << "its buildings cannot be had offline either";
  EXPECT_TRUE(service->buildingInfoCache()->floorNameFromFloorNumber().empty());
}

TEST_F(OfflineRoutingService, RoutingProvidersShareTheSolutionsServiceAndAnswerOnMain) {
  state->offline = true;
  bundleTheSampleVenue();
  installServices([](HXServices& s) { corvella::fillRoutingServicesWithOfflineRouting(s.routing); });
  // Forces the offline service for all providers. The setting is global, so the end of the test
  // puts it back to automatic for the tests after it.
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
  std::shared_ptr<HXRoutingServiceInterface> shared;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto provider = HXRoutingProvider::initWithCorvellaSolutionId(backend.apiKey(), "");
    provider->setVenue(kGraphId);
    if (!shared) shared = provider->offlineRoutingService();
    // Each pass makes a new provider, and the second one must be given the service that the first
    // one used.
    EXPECT_EQ(provider->offlineRoutingService(), shared);
    Answer answer;
    provider->getRoutingFrom(
        std::make_shared<HXPoint>(kOutsideEntrance.latitude, kOutsideEntrance.longitude, 0),
        std::make_shared<HXPoint>(kMeetingRoom.latitude, kMeetingRoom.longitude, 2), "walking", std::nullopt,
        answer.completion());
    ASSERT_TRUE(platform.runMainUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.code(), 0);
    // The service answers routes on its queue, and the provider brings them to the main thread for
    // its callers.
    EXPECT_TRUE(answer.onMain);
    ASSERT_TRUE(answer.route);
    EXPECT_GE(answer.route->legs().size(), 2u);
  }
  HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionAuto);
}

TEST_F(OfflineRoutingService, AReadyServiceTakesOverNetworksARefreshKeptInMemory) {
  Answer first;
  request(first);
  ASSERT_EQ(first.code(), 0);
  EXPECT_TRUE(platform.settle());
  // Keeps the first network data for the check at the end that the refreshed copy is a different
  // object.
  const auto held = service->routeNetworkData();
  // A later refresh of the document replaces the memory cache's copy.
  const auto refreshed = HXRouteNetworkData::initWithData(backend.venue().files.at("sync_graph"));
  // Stored under the key of the solution's network document, which is where the service finds it
  // at the next request.
  memoryCache->setObject(refreshed, HXMemoryCache::cacheKeyForUrl(
                                        HXRouteNetworkService::cacheKeyForSolutionId(backend.apiKey())));
  const auto downloads = backend.requestCount("/sync/graph");
  Answer second;
  request(second);
  EXPECT_EQ(second.code(), 0);
  // A ready service still looks for newer data in memory, and the unchanged download count below
  // shows that this costs no request.
  EXPECT_EQ(service->routeNetworkData(), refreshed);
  EXPECT_NE(held, refreshed);
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(backend.requestCount("/sync/graph"), downloads);
}

TEST_F(OfflineRoutingService, ABuildingInfoCacheNeedsASolution) {
  bool called = false;
  // An empty solution id gives no cache at all, and the callback is not called either, so a caller
  // must check the result and not wait.
  EXPECT_FALSE(HXBuildingInfoCache::newWithSolutionId("", "en", [&](auto) { called = true; }));
  EXPECT_TRUE(platform.settle());
  EXPECT_FALSE(called);
  // Read before any fetch, the tables are empty and not kept.
  HXBuildingInfoCache unfetched;
  EXPECT_TRUE(unfetched.floorNameFromFloorNumber().empty());
  EXPECT_FALSE(unfetched.buildings());
}

TEST_F(OfflineRoutingService, AnEmptyContentLanguageIsRefusedInsteadOfNeverAnswered) {
  state->offline = true;
  bundleTheSampleVenue();
  // The language is present but empty, which is not the same as having none.
  installServices(
      [](HXServices& s) { s.entryClass.language = [] { return std::optional<std::string>(""); }; });
  Answer answer;
  request(answer);
  EXPECT_EQ(answer.code(), HXErrorCode::InvalidParameter);
  EXPECT_FALSE(answer.info("msg").empty());
  EXPECT_TRUE(answer.onMain);
  EXPECT_TRUE(platform.settle());
  // The refusal has to come exactly once: neither left out nor followed by a second answer.
  EXPECT_EQ(answer.times, 1);
}

TEST_F(OfflineRoutingService, NoRouteSaysWhy) {
  // On floor 0, 10 m apart: 0 - 1 -(staff only)- 2 - 3, and apart from them 4 - 5.
  auto restricted = graphs::edge(1, 2);
  restricted->setRestrictions(graphs::restrictions({"staff"}));
  auto graph = HXGraph::newWithNodes(
      graphs::nodes(6),
      HXGraph::EdgeList{graphs::edge(0, 1), restricted, graphs::edge(2, 3), graphs::edge(4, 5)},
      HXGraph::NodeList{});
  ASSERT_TRUE(graph);
  // Network data and a matching solution id are set by hand, so the requests below find the
  // service ready and load nothing.
  service->setSolutionId("synthetic");
  service->setRouteNetworkData(std::make_shared<HXRouteNetworkData>(
      std::vector{std::make_shared<HXRouteNetwork>(graph, nullptr, "corridors")}));
  // A metre north of node i.
  const auto beside = [&](std::size_t i) {
    // 0.00001 degrees of latitude are about 1.1 m.
    auto at = graph->nodes()[i]->coordinate().latLng;
    at.latitude += 0.00001;
    return at;
  };
  struct Case {
    const char* name;
    std::size_t from, to;
    std::int32_t fromFloor, toFloor;
    // No roles and an empty list of roles both appear below, and neither opens the staff edge.
    std::optional<HXUserRoles> roles;
    const char* reason;  // none: a route
  };
  const HXUserRoles staff = {std::make_shared<HXUserRole>("staff", "Staff")};
  // All nodes are on floor 0, so floor 4 leaves an end unattached. From 0 to 5 there is no
  // connection at all, while from 0 to 3 there is one through the restricted edge, which gives a
  // different reason. The staff case comes before the last one on purpose: its access must not
  // stay in the graph for the next request.
  const Case cases[] = {
      {"no way near the origin", 0, 3, 4, 0, std::nullopt, HXNoRouteReasonOriginNotAttached},
      {"no way near the destination", 0, 3, 0, 4, std::nullopt, HXNoRouteReasonDestinationNotAttached},
      {"no way between the ends", 0, 5, 0, 0, std::nullopt, HXNoRouteReasonNoPath},
      {"only a way the user may not take", 0, 3, 0, 0, std::nullopt, HXNoRouteReasonRestricted},
      {"the same with the role that may", 0, 3, 0, 0, staff, nullptr},
      {"the other way, restricted again", 3, 0, 0, 0, HXUserRoles{}, HXNoRouteReasonRestricted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    service->getRouteForSolutionId("synthetic", "corridors", beside(c.from), c.fromFloor, beside(c.to),
                                   c.toFloor, "walking", std::nullopt, std::nullopt, std::nullopt, c.roles,
                                   answer.completion());
    ASSERT_TRUE(platform.runMainUntil([&] { return answer.done(); }));
    if (!c.reason) {
      EXPECT_EQ(answer.code(), 0);
      EXPECT_TRUE(answer.route);
      continue;
    }
    EXPECT_EQ(answer.code(), HXErrorCode::NoRoute);
    EXPECT_EQ(answer.info(HXNoRouteReasonKey), c.reason);
    EXPECT_FALSE(answer.info("msg").empty());
  }
}

TEST_F(OfflineRoutingService, RoutesJoinRoomsAllOverTheSampleVenueInEveryTravelMode) {
  state->offline = true;
  bundleTheSampleVenue();
  std::vector<std::shared_ptr<HXLocation>> rooms;  // every room, in the content's order
  for (const auto& location : rooms::sampleVenueLocations())
    if (location->baseType() == HXLocationBaseTypeRoom && location->geometry()) rooms.push_back(location);
  // Makes sure that the sample venue offers enough rooms for the pairs below to be varied.
  ASSERT_GE(rooms.size(), 60u);
  // The places a visitor looks up first, each the first room whose name starts so.
  std::vector<std::shared_ptr<HXLocation>> found;
  for (const char* name :
       {"Library", "Café Ærø", "Genève 3", "Old server room", "Riser shaft", "Lecture hall"}) {
    // Searching backwards from position 0 can match at the start of the name only, so this tests
    // for a prefix.
    const auto room = std::find_if(rooms.begin(), rooms.end(),
                                   [&](const auto& r) { return r->name().rfind(name, 0) == 0; });
    ASSERT_NE(room, rooms.end()) << name;
    found.push_back(*room);
  }
  // 60 pairs spread over the buildings and floors, and each place found to the next.
  std::vector<std::pair<std::shared_ptr<HXLocation>, std::shared_ptr<HXLocation>>> trips;
  // The remainders keep both indices inside the list. Pair 0 goes from room 0 to room 17, and pair
  // 1 from room 7 to room 48.
  for (std::size_t i = 0; i < 60; ++i)
    trips.emplace_back(rooms[i * 7 % rooms.size()], rooms[(i * 31 + 17) % rooms.size()]);
  // The last place leads back to the first, which adds six trips to the 60.
  for (std::size_t i = 0; i < found.size(); ++i) trips.emplace_back(found[i], found[(i + 1) % found.size()]);
  const char* modes[] = {"walking", "bicycling", "driving", "transit"};
  std::size_t routed = 0;
  for (std::size_t i = 0; i < trips.size(); ++i) {
    const auto& [from, to] = trips[i];
    SCOPED_TRACE(from->name() + " to " + to->name());
    Answer answer;
    // The mode follows the trip's index, so the four modes take turns and each trip is tried in
    // one of them.
    service->getRouteForSolutionId(
        backend.apiKey(), kGraphId, {from->geometry()->lat(), from->geometry()->lng()},
        from->geometry()->zIndex(), {to->geometry()->lat(), to->geometry()->lng()}, to->geometry()->zIndex(),
        modes[i % 4], std::nullopt, std::nullopt, std::nullopt, std::nullopt, answer.completion());
    ASSERT_TRUE(platform.runMainUntil([&] { return answer.done(); }));
    // Does not stop at a failure, so one run names every pair without a route, along with the
    // reason given.
    EXPECT_EQ(answer.code(), 0) << answer.info(HXNoRouteReasonKey);
    routed += answer.route != nullptr;
  }
  EXPECT_EQ(routed, trips.size());
}
