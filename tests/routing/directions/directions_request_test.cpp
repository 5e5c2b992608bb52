// The work of a directions request: which way a trip is routed, the entry points by
// travel mode, the distance matrices and the choice of the entry points, the route parts,
// and how a request ends (first error, time-out, cancel).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "Public/routing/HXDirectionsService.h"
#include "Public/routing/HXPropertyClassification.h"
#include "tests/routing/directions/directions_request_fixture.h"

using namespace corvella;
using corvella::testing::DirectionsRequestTest;
using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackGate;
using corvella::testing::queryValue;
using corvella::testing::RouteOutcome;
using corvella::testing::split;
using corvella::testing::TestEntry;
using corvella::testing::underlyingCode;
using nlohmann::json;

namespace {

using namespace std::chrono_literals;

// Keeps what the delegate is told, in order of arrival. A request that fails, times out or is
// cancelled adds a null pointer, so the size of the list counts finished requests and its content
// tells successes from failures.
struct Listener : HXRoutingProviderDelegate {
  void onRouteResultReady(const std::shared_ptr<HXRoute>& route) override {
    std::lock_guard lock(mutex);
    routes.push_back(route);
  }
  // Guards routes. A test that polls the list while a request is still running takes this lock
  // too.
  std::mutex mutex;
  std::vector<std::shared_ptr<HXRoute>> routes;
};

// Builds an entry point around a graph node on floor 0 with the given boundary bits and no label.
// The static counter gives every node an id of its own, starting at 1, across all the tests of the
// process.
std::shared_ptr<HXRouteNetworkEntryPoint> entryAt(double lat, double lng, std::uint64_t boundary) {
  static std::uint64_t nextId = 0;
  return HXRouteNetworkEntryPoint::newWithEntryPointNode(
      HXGraphNode::newWithId(++nextId, {{lat, lng}, 0},
                             HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(
                                 boundary, std::nullopt, std::nullopt, 0),
                             std::nullopt));
}

// Coordinates in the form the requests carry, so (55, 12.004) becomes "55.000000,12.004000". The
// scripted durations are looked up by this exact text, so a key written in any other way would not
// be found and the straight-line distance would be used.
std::string text(double lat, double lng) { return HXPoint(lat, lng).latLngString(); }

// Entry points: A's at its south edge, B's at its north edge, each side's first nearer to
// the middle of the other network (so first when walking).
const TestEntry kA0{55.0, 12.004, HXBoundaryTypeWalking, "Indgang A0"};
const TestEntry kA1{55.0, 12.009, HXBoundaryTypeWalking, "Indgang A1"};
const TestEntry kB0{55.11, 12.004, HXBoundaryTypeWalking, "Indgang B0"};
const TestEntry kB1{55.11, 12.009, HXBoundaryTypeWalking, "Indgang B1"};

std::string text(const TestEntry& entry) { return text(entry.lat, entry.lng); }

// With no network at both ends there is nothing to split: one vendor request covers the whole trip
// in the travel mode asked for, and neither own routing nor a matrix takes part.
TEST_F(DirectionsRequestTest, TripsOutsideEveryNetworkAreTheVendorsRouteAsItComes) {
  struct Case {
    const char* what;
    bool withNetworks;
    // In the second case the ends are the points that would lie in networks A and B, so it is the
    // empty network document alone that sends the trip to the vendor.
    std::shared_ptr<HXLocation> from, to;
  };
  const Case cases[] = {
      {"both ends outside", true, outside(), place(55.2, 12.5)},
      {"a solution without route networks", false, inA(), inB()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HXGoogleApiDataProvider::resetRequestHistory();
    // The loopback vendor records requests over the whole test, so each case compares with the
    // count before it.
    const auto routesBefore = vendorRoutes().size();
    if (c.withNetworks) {
      setNetworks({kA0}, {kB0});
    } else {
      storeNetworks(json::array());
    }
    auto listener = std::make_shared<Listener>();
    auto outcome = start(c.from, c.to, "bicycling");
    // The delegate can be set only now because start() creates the engine. The main queue, on
    // which the answer arrives, is not pumped before finish().
    engine->setDelegate(listener);
    const auto answer = finish(outcome);
    ASSERT_TRUE(answer.route) << (answer.error ? answer.error->description() : "");
    EXPECT_TRUE(answer.onMainThread);
    ASSERT_EQ(vendorRoutes().size(), routesBefore + 1);
    const auto sent = vendorRoutes().back();
    EXPECT_EQ(queryValue(sent, "origin"), c.from->geometry()->latLngString());
    EXPECT_EQ(queryValue(sent, "destination"), c.to->geometry()->latLngString());
    EXPECT_EQ(queryValue(sent, "mode"), "bicycling");
    EXPECT_EQ(answer.route->legs().at(0)->routeLegType(), HXRouteLegTypeMapVendor);
    EXPECT_EQ(engine->loggingParameters().at("provider"), "google");
    EXPECT_FALSE(engine->loggingParameters().contains("travel_modes"));  // no usage event
    // The delegate hears of the result after the completion does, so the queues have to run dry
    // before the list is read.
    platform.settle();
    // Compares pointers: the delegate must get the very route object the completion got, and get
    // it once.
    EXPECT_EQ(listener->routes, std::vector<std::shared_ptr<HXRoute>>{answer.route});
  }
  EXPECT_TRUE(ownRouting->recorded().empty());
  EXPECT_TRUE(vendorMatrices().empty());
}

// Two ends in the same network need no entry points: own routing is asked once, from end to end,
// and the vendor is not contacted. The second half repeats the trip with a failing provider.
TEST_F(DirectionsRequestTest, BothEndsInOneNetworkAreOneOwnRouteWithItsTextsFilledIn) {
  setNetworks({kA0, kA1}, {kB0});
  auto listener = std::make_shared<Listener>();
  auto outcome = start(inA(), place(55.001, 12.009, 3), "walking");
  engine->setDelegate(listener);
  const auto answer = finish(outcome);
  ASSERT_TRUE(answer.route);
  const auto requests = ownRouting->recorded();
  ASSERT_EQ(requests.size(), 1u);
  // The network stored as "Net-A" is asked for by the lower-case graph id.
  EXPECT_EQ(requests[0].graphId, "net-a");
  EXPECT_EQ(requests[0].from, inA()->geometry()->latLngString());
  const auto& steps = answer.route->legs().at(0)->steps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_FALSE(steps[0]->html_instructions());
  ASSERT_TRUE(steps[1]->html_instructions());  // the turn got its text
  EXPECT_FALSE(steps[1]->html_instructions()->empty());
  // The "provider" entry is set for vendor trips, as the test above expects, and must be missing
  // when own routing did the work.
  EXPECT_FALSE(engine->loggingParameters().contains("provider"));
  EXPECT_TRUE(vendorMatrices().empty());
  EXPECT_TRUE(vendorRoutes().empty());

  // The provider fails: its error reaches the completion, then the delegate hears of no route.
  ownRouting->error = HXSDKError(HXErrorCode::RouteNetworkNotLoaded);
  outcome = start(inA(), place(55.001, 12.009, 3), "walking");
  // start() has made a new engine, so the listener has to be set again. Sharing one listener is
  // why the final list holds the first route followed by null.
  engine->setDelegate(listener);
  const auto failed = finish(outcome);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, HXErrorCode::RouteNetworkNotLoaded);
  platform.settle();
  EXPECT_EQ(listener->routes, (std::vector<std::shared_ptr<HXRoute>>{answer.route, nullptr}));
}

// With a single usable entry point on both sides there is no pair to choose, so the matrices are
// skipped and the trip goes straight to its parts: own routing inside A, the vendor from A0 to B0,
// own routing inside B.
TEST_F(DirectionsRequestTest, OneEntryPointOnEachSideAsksForThreePartsAndNoMatrix) {
  // A's second entry point is for driving only: walking leaves one on each side.
  setNetworks({kA0, {55.0, 12.005, HXBoundaryTypeDriving}}, {kB0});
  const auto answer = route(inA(), inB(), "walking");
  ASSERT_TRUE(answer.route) << (answer.error ? answer.error->description() : "");
  EXPECT_TRUE(vendorMatrices().empty());
  EXPECT_TRUE(backendMatrices("net-a").empty() && backendMatrices("net-b").empty());

  const auto own = ownRouting->recorded();
  // Two own requests, recorded in the order they were asked: the origin's network first, then the
  // destination's. The vendor part between them is checked separately.
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].graphId, "net-a");
  EXPECT_EQ(own[0].from, inA()->geometry()->latLngString());
  EXPECT_EQ(own[0].to, text(kA0));
  EXPECT_EQ(own[1].graphId, "net-b");
  EXPECT_EQ(own[1].from, text(kB0));
  EXPECT_EQ(own[1].to, inB()->geometry()->latLngString());
  ASSERT_EQ(vendorRoutes().size(), 1u);
  EXPECT_EQ(queryValue(vendorRoutes()[0], "origin"), text(kA0));
  EXPECT_EQ(queryValue(vendorRoutes()[0], "destination"), text(kB0));

  // The part inside B starts at the entry point's label; walking folds it into the vendor leg.
  bool labelled = false;
  // Searches every step of every leg, because the test does not fix which leg the labelled step
  // ends up in after the merge.
  for (const auto& leg : answer.route->legs())
    for (const auto& step : leg->steps())
      labelled |= step->start_location() && step->start_location()->label() == "Indgang B0";
  EXPECT_TRUE(labelled);
  // The chosen entry points are published even when no matrix was needed to choose them.
  EXPECT_EQ(engine->bestOriginEntry()->label(), "Indgang A0");
  EXPECT_EQ(engine->bestDestinationEntry()->label(), "Indgang B0");
}

// An end outside the networks has no entry points and stands for itself in the vendor's matrix.
// Even with one candidate on the other side, a 1 × 1 matrix is asked from the vendor and another
// from the backend.
TEST_F(DirectionsRequestTest, OneEndOutsideAlwaysTakesTheMatrices) {
  setNetworks({kA0}, {kB0});
  // Origin in A, destination outside: backend 1 × 1 (no roles), vendor 1 × 1, then two parts.
  const HXUserRoles roles{std::make_shared<HXUserRole>("r1", "Staff")};
  auto answer = route(inA(), outside(), "walking", roles);
  ASSERT_TRUE(answer.route) << (answer.error ? answer.error->description() : "");
  ASSERT_EQ(backendMatrices("net-a").size(), 1u);
  EXPECT_EQ(queryValue(backendMatrices("net-a")[0], "origins"), inA()->geometry()->description());
  EXPECT_EQ(queryValue(backendMatrices("net-a")[0], "destinations"), text(kA0));
  // The roles were given, yet the matrix on the origin's side is sent without them, while the own
  // route request for the same network carries the one role. The destination's matrix further down
  // does carry "r1".
  EXPECT_EQ(queryValue(backendMatrices("net-a")[0], "appUserRoleIds"), "");
  ASSERT_EQ(vendorMatrices().size(), 1u);
  EXPECT_EQ(queryValue(vendorMatrices()[0], "origins"), text(kA0));
  EXPECT_EQ(queryValue(vendorMatrices()[0], "destinations"), text(kOutsideLat, kOutsideLng));
  ASSERT_EQ(ownRouting->recorded().size(), 1u);
  EXPECT_EQ(ownRouting->recorded()[0].roles, 1u);
  EXPECT_EQ(queryValue(vendorRoutes().at(0), "destination"), text(kOutsideLat, kOutsideLng));

  // Origin outside, destination in B behind a driving entry point: the vendor drives to it,
  // the part inside B walks, starting at the entry point's label.
  setNetworks({kA0}, {{55.11, 12.001, HXBoundaryTypeDriving, "Parkering"}});
  answer = route(outside(), inB(), "driving", roles);
  ASSERT_TRUE(answer.route) << (answer.error ? answer.error->description() : "");
  // Still one request in total, since the first trip never touched network B. The vendor's and own
  // routing's records, by contrast, already hold the first trip, hence back() and index 1 below.
  ASSERT_EQ(backendMatrices("net-b").size(), 1u);
  EXPECT_EQ(queryValue(backendMatrices("net-b")[0], "origins"), text(55.11, 12.001));
  EXPECT_EQ(queryValue(backendMatrices("net-b")[0], "destinations"), inB()->geometry()->description());
  EXPECT_EQ(queryValue(backendMatrices("net-b")[0], "appUserRoleIds"), "r1");
  EXPECT_EQ(queryValue(vendorMatrices().back(), "origins"), text(kOutsideLat, kOutsideLng));
  EXPECT_EQ(queryValue(vendorRoutes().back(), "mode"), "driving");
  ASSERT_EQ(ownRouting->recorded().size(), 2u);
  EXPECT_EQ(ownRouting->recorded()[1].travelMode, "walking");
  EXPECT_EQ(ownRouting->recorded()[1].graphId, "net-b");
  // When the origin is outside, the entry point picked in the destination's network is kept as the
  // best origin entry, and the best destination entry stays empty. Code that reads the pair must
  // not assume that the origin entry lies in the origin's network.
  EXPECT_EQ(engine->bestOriginEntry()->label(), "Parkering");
  EXPECT_FALSE(engine->bestDestinationEntry());
}

// A pair's total is the backend's duration from the origin to the A entry, plus the vendor's
// between the entries, plus the backend's from the B entry to the destination. A pair counts only
// if all three cells are OK.
TEST_F(DirectionsRequestTest, TheMatricesChooseThePairWithTheSmallestTotalDuration) {
  // Walking from A to B with two entry points on each side. The durations of every cell
  // are given: backend A (origin → A0, A1), vendor (A0, A1 → B0, B1), backend B (B0, B1 →
  // destination). nullopt: ZERO_RESULTS.
  using D = std::optional<double>;
  struct Case {
    const char* what;
    D a0, a1;                 // inside A
    D v00, v01, v10, v11;     // vendor, A entry → B entry
    D b0, b1;                 // inside B
    int origin, destination;  // the chosen pair, -1: none (100610)
  };
  // In the first case the totals are A0-B0 120, A0-B1 110, A1-B0 70 and A1-B1 115, so (1, 0) wins.
  // In the third, A0-B1 and A1-B0 tie at 70 and the lower origin index decides. In the last, A0
  // cannot be reached and A1 has no vendor cell, so nothing is left.
  const Case cases[] = {
      {"smallest sum", 10, 10, 100, 90, 50, 95, 10, 10, 1, 0},
      {"equal sums: smallest indices", 10, 10, 50, 50, 50, 50, 10, 10, 0, 0},
      {"equal sums: the smaller origin index", 10, 10, 60, 50, 50, 60, 10, 10, 0, 1},
      {"a ZERO_RESULTS vendor cell is skipped", 10, 10, std::nullopt, 90, 95, 95, 10, 10, 0, 1},
      // 3 × 1431655767 = 2^32 + 5: in 32 bits that pair would seem the shortest.
      {"sums beyond 32 bits", 1431655767, 10, 1431655767, 10, 10, 10, 1431655767, 10, 1, 1},
      {"no pair with every cell OK", std::nullopt, 10, 10, 10, std::nullopt, std::nullopt, 10, 10, -1, -1},
  };
  setNetworks({kA0, kA1}, {kB0, kB1});
  // The trip's own ends are sent to the backend as description(), while entry points are sent as
  // latLngString(). The duration keys have to follow the same split to be found.
  const auto from = inA()->geometry()->description(), to = inB()->geometry()->description();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HXGoogleApiDataProvider::resetRequestHistory();
    {
      // The servers answer on threads of their own and read the map under this lock. Assigning the
      // whole map also drops the cells of the previous case.
      std::lock_guard lock(mutex);
      durations = {{{from, text(kA0)}, c.a0},       {{from, text(kA1)}, c.a1},
                   {{text(kA0), text(kB0)}, c.v00}, {{text(kA0), text(kB1)}, c.v01},
                   {{text(kA1), text(kB0)}, c.v10}, {{text(kA1), text(kB1)}, c.v11},
                   {{text(kB0), to}, c.b0},         {{text(kB1), to}, c.b1}};
    }
    const auto answer = route(inA(), inB(), "walking");
    if (c.origin < 0) {
      // Matrices that are well formed but join no pair give NoRoute. Malformed ones give
      // NoDistanceMatrix, as the next test shows.
      ASSERT_TRUE(answer.error);
      EXPECT_EQ(answer.error->code, HXErrorCode::NoRoute);
      EXPECT_FALSE(engine->bestOriginEntry());
      continue;
    }
    ASSERT_TRUE(answer.route) << (answer.error ? answer.error->description() : "");
    ASSERT_EQ(engine->originEntryPoints().at(0)->label(), kA0.label);  // the order of the indices
    ASSERT_EQ(engine->destinationEntryPoints().at(0)->label(), kB0.label);
    EXPECT_EQ(engine->bestOriginEntry()->label(), (c.origin == 0 ? kA0 : kA1).label);
    EXPECT_EQ(engine->bestDestinationEntry()->label(), (c.destination == 0 ? kB0 : kB1).label);
  }
  // Only the destination side's backend matrix carries roles; none were given here.
  for (const auto& request : backendMatrices("net-a")) EXPECT_EQ(queryValue(request, "appUserRoleIds"), "");
}

// One of the three matrices is damaged while the other two stay good. The request must notice
// before any route part is asked for, whichever matrix it is.
TEST_F(DirectionsRequestTest, MatricesThatCannotBeUsedEndTheRequestWith100620) {
  struct Case {
    const char* what;
    std::string which;  // the matrix changed: "vendor" or a graph id
    // Runs on a server thread while the scripts' mutex is held, so a change may edit the JSON but
    // must not take that lock itself.
    std::function<void(json&)> change;
  };
  // The shapes matter for the indices used here: the vendor's matrix is 2 × 2, the origin's has
  // one row of two cells, and the destination's has two rows of one cell.
  const Case cases[] = {
      {"status INVALID_REQUEST", "vendor", [](json& m) { m["status"] = "INVALID_REQUEST"; }},
      {"a row short of elements", "vendor", [](json& m) { m["rows"][1]["elements"].erase(1); }},
      {"fewer rows than origins", "vendor", [](json& m) { m["rows"].erase(1); }},
      {"no rows in the origin's matrix", "net-a", [](json& m) { m["rows"] = json::array(); }},
      {"a row short in the destination's matrix", "net-b",
       [](json& m) { m["rows"][1]["elements"] = json::array(); }},
      {"an OK cell without a duration", "net-b",
       [](json& m) { m["rows"][0]["elements"][0].erase("duration"); }},
  };
  setNetworks({kA0, kA1}, {kB0, kB1});
  auto listener = std::make_shared<Listener>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HXGoogleApiDataProvider::resetRequestHistory();
    {
      std::lock_guard lock(mutex);
      // The case is captured by value, since the scripts are shared with server threads that may
      // still answer a late request after the loop has moved on.
      tamper = [c](const std::string& which, json& matrix) {
        if (which == c.which) c.change(matrix);
      };
    }
    const auto ownBefore = ownRouting->recorded().size();
    auto outcome = start(inA(), inB(), "walking");
    engine->setDelegate(listener);
    const auto answer = finish(outcome);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, HXErrorCode::NoDistanceMatrix);
    platform.settle();
    EXPECT_EQ(ownRouting->recorded().size(), ownBefore);  // no part asked for
  }
  EXPECT_TRUE(vendorRoutes().empty());
  // The listener served all the cases, so one null is expected for each, and a second notification
  // from any of them would make the list too long.
  EXPECT_EQ(listener->routes, std::vector<std::shared_ptr<HXRoute>>(std::size(cases), nullptr));
}

// Ten entry points on each side would make 100 vendor cells. The request is cut to the first five
// on each side, 25 cells, and goes out as one matrix rather than several.
TEST_F(DirectionsRequestTest, TheMatricesCoverTheFirstEntryPointsWithinTheLimit) {
  std::vector<TestEntry> a, b;
  for (int k = 0; k < 10; ++k) {
    a.push_back({55.0, 12.0 + 0.001 * k, HXBoundaryTypeWalking});
    b.push_back({55.11, 12.0 + 0.001 * k, HXBoundaryTypeWalking});
  }
  setNetworks(a, b);
  const auto answer = route(inA(), inB(), "walking");
  ASSERT_TRUE(answer.route) << (answer.error ? answer.error->description() : "");
  ASSERT_EQ(vendorMatrices().size(), 1u);
  const auto origins = split(queryValue(vendorMatrices()[0], "origins"), '|');
  const auto destinations = split(queryValue(vendorMatrices()[0], "destinations"), '|');
  ASSERT_EQ(origins.size(), 5u);
  ASSERT_EQ(destinations.size(), 5u);
  // The first five in priority order: walking orders each side by distance to the other end.
  const auto originPoints = engine->originEntryPoints();
  // The engine keeps all ten in priority order and cuts only what it sends. The stored order runs
  // by longitude, so the expected points come from the engine's sorted list and not from k.
  ASSERT_EQ(originPoints.size(), 10u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(origins[k], originPoints[k]->latLngString());
  // All three matrices must list the same five entries in the same order, because the totals are
  // added up by index.
  EXPECT_EQ(split(queryValue(backendMatrices("net-a")[0], "destinations"), '|'), origins);
  EXPECT_EQ(split(queryValue(backendMatrices("net-b")[0], "origins"), '|'), destinations);
}

// Calls the static sorting directly, without servers or networks. All points lie on the equator,
// so the difference in longitude gives the order of the distances.
TEST(DirectionsEntryPoints, PrioritisationByTravelMode) {
  // Start at (0, 0), end at (0, 1): p near the start, q in the middle, r near the end.
  const HXPoint start(0, 0), end(0, 1);
  const auto walkNearStart = entryAt(0, 0.1, HXBoundaryTypeWalking);
  const auto adminMiddle = entryAt(0, 0.5, HXBoundaryTypeAdministrative);
  const auto driveNearEnd = entryAt(0, 0.9, HXBoundaryTypeDriving);
  // Carries two boundary bits, so it is expected in both the walking and the driving results.
  const auto driveMiddle = entryAt(0, 0.6, HXBoundaryTypeDriving | HXBoundaryTypeWalking);
  const auto transitNearEnd = entryAt(0, 0.8, HXBoundaryTypeTransit);
  const auto bikeNearStart = entryAt(0, 0.2, HXBoundaryTypeBicycling);
  using Points = HXDirectionsServiceImpl::EntryPoints;
  // Listed out of order on purpose, so that a result that merely kept the input order would fail.
  const Points all{driveNearEnd, walkNearStart, adminMiddle, driveMiddle, transitNearEnd, bikeNearStart};
  const Points noDriving{transitNearEnd, walkNearStart, adminMiddle};
  struct Case {
    const char* what;
    std::uint64_t mode;
    Points points, expected;
  };
  // Walking measures to the far end: 0.6, 0.5 and 0.1 are 0.4, 0.5 and 0.9 away from it. Driving
  // measures to the near end, which turns the order round. That holds for the fallbacks too: from
  // the same walking points driving yields 0.1 then 0.5, bicycling 0.5 then 0.1.
  const Case cases[] = {
      {"walking: walking and administrative, nearest to the end first",
       HXTravelModeWalking,
       all,
       {driveMiddle, adminMiddle, walkNearStart}},
      {"none: as walking", HXTravelModeNone, all, {driveMiddle, adminMiddle, walkNearStart}},
      {"driving: driving points nearest to this end first",
       HXTravelModeDriving,
       all,
       {driveMiddle, driveNearEnd}},
      {"driving without driving points: walking ones, nearest to this end",
       HXTravelModeDriving,
       noDriving,
       {walkNearStart, adminMiddle}},
      {"bicycling: bicycling points", HXTravelModeBicycling, all, {bikeNearStart}},
      {"bicycling without them: walking ones nearest to the end",
       HXTravelModeBicycling,
       noDriving,
       {adminMiddle, walkNearStart}},
      {"transit: transit points", HXTravelModeTransit, all, {transitNearEnd}},
      {"another mode: nothing", 7, all, {}},
      {"no points", HXTravelModeDriving, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HXDirectionsServiceImpl::prioritizePoints(c.points, c.mode, start, end), c.expected) << c.what;
  }
}

// A vehicle is left at the entry point only if that entry point is meant for it. Driving up to a
// walking entry keeps "driving", and transit stays as it is.
TEST(DirectionsEntryPoints, ThePartInsideTheDestinationsNetworkWalksFromDrivingAndBicyclingEntries) {
  auto engine = HXDirectionsServiceImpl::init();
  const struct {
    const char* requested;
    // A set of bits: the bicycling bit decides even when the walking bit is set beside it.
    std::uint64_t boundary;
    const char* expected;
  } cases[] = {
      {"driving", HXBoundaryTypeDriving, "walking"},
      {"bicycling", HXBoundaryTypeBicycling | HXBoundaryTypeWalking, "walking"},
      {"transit", HXBoundaryTypeTransit, "transit"},
      {"driving", HXBoundaryTypeWalking, "driving"},
  };
  for (const auto& c : cases) {
    // The method takes the requested mode from the engine, so it has to be set before each call.
    engine->setTravelMode(c.requested);
    EXPECT_EQ(engine->getTravelModeForCorvellaPart(*entryAt(0, 0, c.boundary)), c.expected)
        << c.requested << " " << c.boundary;
  }
}

// Every fault is tried twice, once by a caller with a delegate and no completion and once by a
// caller with a completion, so that neither way of listening is left without an answer.
TEST_F(DirectionsRequestTest, TheFirstErrorEndsTheRequestAndTheDelegateHearsOfIt) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::int64_t code;
    // The underlying error, checked where the reported code hides the real one: a failed network
    // download is reported as NoRoute with RouteNetworkNotLoaded beneath it.
    std::optional<std::int64_t> cause;
  };
  // In the third case the single entry point of A is bound to role "r9" and the request names no
  // roles, so no candidate remains and no matrix can be formed.
  const Case cases[] = {
      {"the networks cannot be loaded", [this] { failNetworks(); }, HXErrorCode::NoRoute,
       HXErrorCode::RouteNetworkNotLoaded},
      {"the vendor's matrix fails",
       [this] {
         std::lock_guard lock(mutex);
         vendorMatrixAnswer = LoopbackAnswer::withStatus(500);
       },
       HXErrorCode::NoDistanceMatrix, std::nullopt},
      {"an end's network has no entry point open to the trip",
       [this] {
         setNetworks({{55.0, 12.001, HXBoundaryTypeWalking, "Staff only", "r9"}}, {kB0});
       },
       HXErrorCode::NoDistanceMatrix, std::nullopt},
      {"a route part fails", [this] { ownRouting->error = HXSDKError(HXErrorCode::InvalidParameter); },
       HXErrorCode::InvalidParameter, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HXGoogleApiDataProvider::resetRequestHistory();
    setNetworks({kA0, kA1}, {kB0});
    // Has to come after setNetworks(): the first fault deletes the stored networks and the third
    // replaces them, and storing them later would undo both.
    c.fault();
    HXDirectionsService service;
    auto listener = std::make_shared<Listener>();
    service.setDelegate(listener);
    HXDirectionsQuery query;
    query.setOrigin(inA());
    query.setDestination(outside());
    service.routingWithQuery(query);  // a delegate-only caller
    // Without a completion the listener is the only sign that the request has ended.
    ASSERT_TRUE(waitFor([&] {
      std::lock_guard lock(listener->mutex);
      return !listener->routes.empty();
    }));
    // Gives a second notification the chance to arrive, so the comparison proves that there was
    // exactly one.
    platform.settle();
    EXPECT_EQ(listener->routes, std::vector<std::shared_ptr<HXRoute>>{nullptr});

    // The same with a completion: one error, then nothing more.
    auto outcome = start(inA(), outside(), "walking");
    const auto answer = finish(outcome);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, c.code);
    if (c.cause) {
      EXPECT_EQ(underlyingCode(*answer.error), c.cause);
    }
    platform.settle();
    // Restore the scripts.
    std::lock_guard lock(mutex);
    // Status 304 leaves the stored networks in use. The file that the first fault removed is
    // written again by setNetworks() at the start of the next round.
    networksAnswer = LoopbackAnswer::withStatus(304);
    vendorMatrixAnswer.reset();
    ownRouting->error.reset();
  }
}

// Both ends lie in network A, so the request hangs on a single own route whose completion is held
// back. Time is moved by hand, which lets a 60 second time-out be tested exactly.
TEST_F(DirectionsRequestTest, AProviderThatNeverAnswersEndsTheRequestAtItsTimeOutOrWhenCancelled) {
  setNetworks({kA0, kA1}, {kB0});
  ownRouting->hold = true;
  HXDirectionsService service;
  EXPECT_EQ(service.requestTimeout(), HXDirectionsService::kDefaultRequestTimeout);
  EXPECT_EQ(HXDirectionsService::kDefaultRequestTimeout, 60s);
  auto listener = std::make_shared<Listener>();
  service.setDelegate(listener);
  // Starts a request and returns once the provider has recorded it and the queues are quiet, so
  // the request is known to be pending when the clock is moved or the cancel is sent.
  const auto ask = [&] {
    auto outcome = std::make_shared<std::optional<RouteOutcome>>();
    const auto asked = ownRouting->recorded().size();
    service.routingFrom(inA(), place(55.001, 12.009), "walking", std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, into(outcome));
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(platform.runMainUntil([&] { return ownRouting->recorded().size() > asked; }));
    platform.settle();
    return outcome;
  };
  // Time-out and cancel both surface as NoRoute, and only the underlying code tells them apart. An
  // outcome without an error yields an empty value, so the caller's comparison fails instead of
  // reading a missing error.
  const auto causeOf = [](const RouteOutcome& outcome) {
    EXPECT_TRUE(outcome.error);
    if (!outcome.error) return std::optional<std::int64_t>();
    EXPECT_EQ(outcome.error->code, HXErrorCode::NoRoute);
    return underlyingCode(*outcome.error);
  };

  // The default time-out.
  auto outcome = ask();
  platform.advance(59s);
  EXPECT_FALSE(outcome->has_value());
  platform.advance(1s);
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ(causeOf(**outcome), platform::HXURLError::TimedOut);
  EXPECT_TRUE((*outcome)->onMainThread);
  // The provider's late answer is dropped (a second completion would fail the test).
  ASSERT_EQ(ownRouting->held.size(), 1u);
  // Calls the first request's completion by hand after its time-out. The listener must still hold
  // just the one null.
  ownRouting->held[0](std::make_shared<HXRoute>(), std::nullopt);
  platform.settle();
  EXPECT_EQ(listener->routes, std::vector<std::shared_ptr<HXRoute>>{nullptr});

  // A time-out of the service's own.
  service.setRequestTimeout(5s);
  outcome = ask();
  platform.advance(5s);
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ(causeOf(**outcome), platform::HXURLError::TimedOut);
  // Zero does not mean "no time-out" or "at once": it brings back the default, which also applies
  // to the request cancelled below.
  service.setRequestTimeout(0s);
  EXPECT_EQ(service.requestTimeout(), 60s);

  // Cancelled.
  outcome = ask();
  service.cancel();
  platform.settle();
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ(causeOf(**outcome), platform::HXURLError::Cancelled);
  platform.advance(60s);  // no second answer at the time-out
  // One entry for each request: the default time-out, the 5 second time-out and the cancel.
  EXPECT_EQ(listener->routes.size(), 3u);
  // The held completions hold the provider that holds the service.
  std::lock_guard lock(ownRouting->mutex);
  ownRouting->held.clear();
}

// Three matrix answers may finish on different threads at the same moment, and just one of them
// may go on to ask for the parts. Eight rounds are run because such a race need not show up in a
// single one.
TEST_F(DirectionsRequestTest, MatricesAnsweringAtOnceLeadToOneSetOfPartsAndOneRoute) {
  setNetworks({kA0, kA1}, {kB0, kB1});
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    HXGoogleApiDataProvider::resetRequestHistory();
    auto gate = std::make_shared<LoopbackGate>();
    {
      std::lock_guard lock(mutex);
      // Set before the request starts, so that no matrix answer can leave early.
      matrixGate = gate;
    }
    const auto ownBefore = ownRouting->recorded().size();
    const auto vendorRoutesBefore = vendorRoutes().size();
    const auto backendBefore = backend.requestsTo("/KEY/api/distancematrix/all").size();
    auto outcome = start(inA(), inB(), "walking");
    // Every matrix request waits at the servers; then all are answered at once.
    ASSERT_TRUE(platform.runMainUntil([&] {
      // Two backend requests, one for each network, counted from the start of the round. The
      // vendor gets one per round and is counted from the start of the test, hence round + 1.
      return backend.requestsTo("/KEY/api/distancematrix/all").size() == backendBefore + 2 &&
             vendorMatrices().size() == static_cast<std::size_t>(round + 1);
    }));
    gate->open();
    const auto answer = finish(outcome);
    ASSERT_TRUE(answer.route) << (answer.error ? answer.error->description() : "");
    platform.settle();
    // Exactly two own parts and one vendor part more than before. The settling above gives a
    // duplicate set the time to be recorded, so a second start of the parts would be seen here.
    EXPECT_EQ(ownRouting->recorded().size(), ownBefore + 2);
    EXPECT_EQ(vendorRoutes().size(), vendorRoutesBefore + 1);
  }
}

}  // namespace
