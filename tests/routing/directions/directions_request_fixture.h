#pragma once
// Directions requests end to end against scripted providers: the route networks and the
// backend's distance matrices from the loopback backend, the map vendor's matrices and
// directions from the loopback vendor, and own routing from a scripted routing service
// behind the routing interface (the on-device strategy chosen). Matrices answer with the
// distance in metres between the two locations as the duration unless a test says other;
// routes go straight from their start to their end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/routing/directions/HXDirectionsServiceImpl.h"
#include "Private/routing/network/HXRouteNetworkService.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/text/HXURLText.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_text.h"
#include "platform/storage/file_system.h"
#include "tests/routing/support/directions_parts.h"
#include "tests/routing/support/routing_requests_fixture.h"

namespace corvella::testing {

using nlohmann::json;

class ScriptedRoutingService : public HXRoutingServiceInterface {
 public:
  struct Request {
    std::string graphId, travelMode;
    std::string from, to;  // "lat,lng" with six decimals
    std::size_t roles = 0;
  };

  void getRoute(const HXRouteRequest& request, HXRouteCompletion completion) override {
    const auto& [solutionId, graphId, from, fromFloor, to, toFloor, travelMode, avoid, departure, arrival,
                 userRoles] = request;
    std::optional<HXError> failure;
    {
      std::lock_guard lock(mutex);
      requests.push_back({graphId, travelMode, HXPoint(from.latitude, from.longitude).latLngString(),
                          HXPoint(to.latitude, to.longitude).latLngString(),
                          userRoles ? userRoles->size() : 0});
      if (hold) {
        held.push_back(std::move(completion));
        return;
      }
      failure = error;
    }
    platform::DispatchQueue::global().async([=] {
      if (failure) return completion(nullptr, failure);
      completion(straightRoute(from, fromFloor, to, toFloor, travelMode), std::nullopt);
    });
  }

  std::vector<Request> recorded() {
    std::lock_guard lock(mutex);
    return requests;
  }

  std::mutex mutex;
  std::vector<Request> requests;
  std::optional<HXError> error;
  bool hold = false;  // keep the completions, answer nothing
  std::vector<HXRouteCompletion> held;
};

// What the loopback servers answer: matrices of the straight-line distance in metres as
// seconds unless a test sets other durations or changes them.
struct ProviderScripts {
  std::mutex mutex;  // guards the members below
  LoopbackAnswer networksAnswer = LoopbackAnswer::withStatus(304);
  std::optional<LoopbackAnswer> vendorMatrixAnswer;  // in place of the scripted matrices
  std::shared_ptr<LoopbackGate> matrixGate;          // holds every matrix answer while set
  // Durations by (origin text, destination text); none: the cell is ZERO_RESULTS.
  std::map<std::pair<std::string, std::string>, std::optional<double>> durations;
  // Changes a matrix before it is sent ("vendor" or the graph id).
  std::function<void(const std::string& which, json& matrix)> tamper;

  LoopbackAnswer matrix(const RecordedRequest& request, bool fromVendor) {
    if (fromVendor) {
      std::lock_guard lock(mutex);
      if (vendorMatrixAnswer) return *vendorMatrixAnswer;
    }
    const auto origins = split(queryValue(request, "origins"), '|');
    const auto destinations = split(queryValue(request, "destinations"), '|');
    std::lock_guard lock(mutex);
    json rows = json::array();
    for (const auto& from : origins) {
      json elements = json::array();
      for (const auto& to : destinations) {
        std::optional<double> seconds;
        if (auto set = durations.find({from, to}); set != durations.end()) {
          seconds = set->second;
        } else {
          seconds = std::round(HXPoint::parse(from)->distanceTo(*HXPoint::parse(to)));
        }
        if (!seconds) {
          elements.push_back({{"status", "ZERO_RESULTS"}});
          continue;
        }
        elements.push_back({{"status", "OK"},
                            {"duration", {{"value", *seconds}, {"text", ""}}},
                            {"distance", {{"value", *seconds}, {"text", ""}}}});
      }
      rows.push_back({{"elements", elements}});
    }
    json matrix = {{"status", "OK"},
                   {"origin_addresses", origins},
                   {"destination_addresses", destinations},
                   {"rows", rows}};
    if (tamper) tamper(fromVendor ? "vendor" : queryValue(request, "graphId"), matrix);
    auto answer = LoopbackAnswer::ok(matrix.dump());
    answer.gate = matrixGate;
    return answer;
  }
};

class DirectionsRequestTest : public RoutingRequestsTest {
 protected:
  static constexpr double kOutsideLat = 55.05, kOutsideLng = 12.3;

  void SetUp() override {
    RoutingRequestsTest::SetUp();
    installServices([this](HXServices& services) {
      services.routing.makeOfflineRoutingService =
          [own = ownRouting]() -> std::shared_ptr<HXRoutingServiceInterface> { return own; };
    });
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
    // The networks are stored as a synchronisation leaves them; the refresh changes nothing.
    backend.answer("GET", "/sync/graph", [scripts = scripts](const RecordedRequest&) {
      std::lock_guard lock(scripts->mutex);
      return scripts->networksAnswer;
    });
    backend.answer("GET", "/KEY/api/distancematrix/all", [scripts = scripts](const RecordedRequest& request) {
      return scripts->matrix(request, false);
    });
    vendor.answer(
        "GET", "/maps/api/distancematrix/json",
        [scripts = scripts](const RecordedRequest& request) { return scripts->matrix(request, true); });
    vendor.answer("GET", "/maps/api/directions/json", vendorRouteAnswer);
  }

  // Network A holds (55.000..55.010, 12.000..12.010), B (55.100..55.110, 12.000..12.010).
  void setNetworks(std::vector<TestEntry> a, std::vector<TestEntry> b) {
    storeNetworks(json::array({testNetwork("Net-A", 55.0, 12.0, a), testNetwork("Net-B", 55.1, 12.0, b)}));
  }
  void storeNetworks(const json& document) {
    const std::string url = HXRouteNetworkService::cacheKeyForSolutionId("KEY");
    const std::filesystem::path file = *HXDataSetPaths::pathForCachingUrl(url, "KEY");
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(platform::fsx::writeAtomically(file, document.dump()));
    xattr_setDownloadUrl(file, url);
  }
  // Nothing stored, and the download fails.
  void failNetworks() {
    std::filesystem::remove(
        *HXDataSetPaths::pathForCachingUrl(HXRouteNetworkService::cacheKeyForSolutionId("KEY"), "KEY"));
    std::lock_guard lock(mutex);
    networksAnswer = LoopbackAnswer::withStatus(500);
  }

  static std::shared_ptr<HXLocation> place(double lat, double lng, double floor = 0) {
    return HXLocation::initWithPoint(HXPoint(lat, lng, floor), "place");
  }
  static std::shared_ptr<HXLocation> inA() { return place(55.005, 12.005, 1); }
  static std::shared_ptr<HXLocation> inB() { return place(55.105, 12.005, 2); }
  static std::shared_ptr<HXLocation> outside() { return place(kOutsideLat, kOutsideLng); }

  // Starts a request of a fresh engine; the outcome fills in later.
  std::shared_ptr<std::optional<RouteOutcome>> start(const std::shared_ptr<HXLocation>& from,
                                                     const std::shared_ptr<HXLocation>& to,
                                                     const std::string& mode,
                                                     std::optional<HXUserRoles> roles = std::nullopt) {
    engine = HXDirectionsServiceImpl::init();
    auto outcome = std::make_shared<std::optional<RouteOutcome>>();
    engine->routingFrom(from, to, mode, std::nullopt, std::nullopt, std::nullopt, roles, into(outcome));
    return outcome;
  }

  // Pumps the main queue until `done` holds; while it does not, time moves on by the
  // vendor's request spacing (far below a request's time-out). False after 100 steps.
  bool waitFor(const std::function<bool()>& done) {
    for (int round = 0; round < 100; ++round) {
      if (platform.runMainUntil(done, std::chrono::milliseconds(200))) return true;
      platform.advance(std::chrono::milliseconds(100));
    }
    return false;
  }
  RouteOutcome finish(const std::shared_ptr<std::optional<RouteOutcome>>& outcome) {
    if (waitFor([&] { return outcome->has_value(); })) return **outcome;
    ADD_FAILURE() << "the request did not answer";
    return RouteOutcome{};
  }

  RouteOutcome route(const std::shared_ptr<HXLocation>& from, const std::shared_ptr<HXLocation>& to,
                     const std::string& mode, std::optional<HXUserRoles> roles = std::nullopt) {
    return finish(start(from, to, mode, std::move(roles)));
  }

  // Matrix requests: the vendor's, and the backend's for a graph id.
  std::vector<RecordedRequest> vendorMatrices() const {
    return vendor.requestsTo("/maps/api/distancematrix/json");
  }
  std::vector<RecordedRequest> backendMatrices(const std::string& graphId) const {
    std::vector<RecordedRequest> out;
    for (const auto& request : backend.requestsTo("/KEY/api/distancematrix/all"))
      if (queryValue(request, "graphId") == graphId) out.push_back(request);
    return out;
  }
  std::vector<RecordedRequest> vendorRoutes() const { return vendor.requestsTo("/maps/api/directions/json"); }

  // The scripts, shared with the servers' threads, which may still answer a late request
  // while the test goes.
  std::shared_ptr<ProviderScripts> scripts = std::make_shared<ProviderScripts>();
  std::mutex& mutex = scripts->mutex;
  LoopbackAnswer& networksAnswer = scripts->networksAnswer;
  std::optional<LoopbackAnswer>& vendorMatrixAnswer = scripts->vendorMatrixAnswer;
  std::shared_ptr<LoopbackGate>& matrixGate = scripts->matrixGate;
  std::map<std::pair<std::string, std::string>, std::optional<double>>& durations = scripts->durations;
  std::function<void(const std::string& which, json& matrix)>& tamper = scripts->tamper;

  std::shared_ptr<ScriptedRoutingService> ownRouting = std::make_shared<ScriptedRoutingService>();
  std::shared_ptr<HXDirectionsServiceImpl> engine;
};

}  // namespace corvella::testing
