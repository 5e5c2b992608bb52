// A hybrid directions request from one route network to another (two entry points on each
// side: three distance matrices, then three route parts), with every provider answering
// after a fixed latency: the backend's matrices and the map vendor's matrices and
// directions from loopback servers, own routing from a scripted service behind the
// routing interface. The reference asks the same providers for the same matrices and then
// the same parts directly, each set at once: the slowest matrix plus the slowest part
// and the transport, without the engine's work (loading the networks, the entry points,
// the choice, the merge).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXDirectionsServiceImpl.h"
#include "Private/routing/network/HXRouteNetworkService.h"
#include "Private/routing/online/HXGoogleApiDataProvider.h"
#include "Public/data/text/HXURLText.h"
#include "Public/routing/HXPropertyClassification.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/log.h"
#include "platform/net/url_text.h"
#include "platform/runtime/install.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"
#include "tests/routing/support/directions_parts.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace corvella;
using namespace std::chrono_literals;
using corvella::testing::LoopbackAnswer;
using corvella::testing::queryValue;
using corvella::testing::RecordedRequest;
using corvella::testing::split;
using nlohmann::json;

// The vendor is the slowest in both steps. Matrices asked for together take 120 ms, not 100 + 120
// + 100, and the parts take 150 ms, not 80 + 150 + 80. If another provider becomes the slowest,
// the sum in reportOverFloor has to change too.
constexpr auto kBackendMatrix = 100ms;
constexpr auto kVendorMatrix = 120ms;
constexpr auto kVendorRoute = 150ms;
constexpr auto kOwnRoute = 80ms;

// Own routing that answers after its latency.
class DelayedRoutingService : public HXRoutingServiceInterface {
 public:
  // The closure captures by value because it runs 80 ms after this call has returned, when the
  // caller's request may be gone. The completion therefore arrives on the global queue, not on the
  // calling thread.
  void getRoute(const HXRouteRequest& request, HXRouteCompletion completion) override {
    platform::DelayedCall::schedule(platform::DispatchQueue::global(), kOwnRoute, [=] {
      completion(testing::straightRoute(request.from, request.fromFloor, request.to, request.toFloor,
                                        request.travelMode),
                 std::nullopt);
    });
  }
};

// Every cell one minute.
LoopbackAnswer matrix(const RecordedRequest& request, std::chrono::milliseconds latency) {
  // The answer's shape follows the request: one row for each origin, one element for each
  // destination. Two origins and two destinations give two rows of two elements. With equal
  // durations everywhere, no entry point wins on the matrix time.
  const auto origins = split(queryValue(request, "origins"), '|');
  const auto destinations = split(queryValue(request, "destinations"), '|');
  json rows = json::array();
  for (std::size_t i = 0; i < origins.size(); ++i) {
    json elements = json::array();
    for (std::size_t j = 0; j < destinations.size(); ++j)
      elements.push_back({{"status", "OK"}, {"duration", {{"value", 60}, {"text", ""}}}});
    rows.push_back({{"elements", elements}});
  }
  auto answer = LoopbackAnswer::ok(json({{"status", "OK"},
                                         {"origin_addresses", origins},
                                         {"destination_addresses", destinations},
                                         {"rows", rows}})
                                       .dump());
  // The latency travels with the answer as a delay for the server to apply; nothing sleeps here.
  answer.delay = latency;
  return answer;
}

LoopbackAnswer vendorRoute(const RecordedRequest& request) {
  auto answer = testing::vendorRouteAnswer(request);
  answer.delay = kVendorRoute;
  return answer;
}

// The platform, a caches folder with the two networks stored, the servers and the SDK
// pointed at them.
struct Environment {
  // Each benchmark builds its own environment, and the destructor undoes the global settings made
  // here. The servers are members and so already exist when their base URLs are read.
  Environment() {
    platform::install();
    // Log lines go to an empty sink, so writing them out takes no part in the measured time.
    platform::setLogSink([](platform::LogLevel, std::string_view) {});
    platform::Paths paths;
    paths.cachesDirectory = folder.path() / "caches";
    platform::setPaths(paths);
    auto api = HXCRAPI::sharedInstance();
    api->setSessionToken("bench-session");
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(backend.baseUrl());
    HXServices services;
    services.entryClass.apiKey = [] { return std::optional<std::string>("KEY"); };
    services.entryClass.googleApiKey = [] { return std::optional<std::string>("VK"); };
    services.backend.loopbackBackendsAllowed = true;
    // pop_back removes whatever character stands last and needs a text that is not empty, so this
    // step depends on how the server ends its base URL.
    std::string vendorUrl = vendor.baseUrl();
    vendorUrl.pop_back();
    services.backend.endpoints.mapVendorUrl = vendorUrl;
    // The closure holds its own shared pointer and hands out the same instance on each call, so
    // the delayed service lives as long as the installed services need it.
    services.routing.makeOfflineRoutingService = [own = own] { return own; };
    HXServices::install(std::move(services));
    // The selection is global to the process, which is why the destructor puts it back to Auto.
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);

    // The networks' entry points: latitude 55.0 for the first and 55.11 for the second, at
    // longitudes 12.004 and 12.009 in both. The reference benchmark repeats these coordinates, so
    // a change here has to be made there as well.
    const testing::TestEntry walking[] = {{55.0, 12.004, HXBoundaryTypeWalking},
                                          {55.0, 12.009, HXBoundaryTypeWalking}};
    const testing::TestEntry walkingB[] = {{55.11, 12.004, HXBoundaryTypeWalking},
                                           {55.11, 12.009, HXBoundaryTypeWalking}};
    const json document =
        json::array({testing::testNetwork("Net-A", 55.0, 12.0, {walking[0], walking[1]}),
                     testing::testNetwork("Net-B", 55.1, 12.0, {walkingB[0], walkingB[1]})});
    // The address serves twice: the file's path is derived from it, and it is written to the file
    // as its download address. The attribute comes last because it can only be set on a file that
    // exists.
    const std::string url = HXRouteNetworkService::cacheKeyForSolutionId("KEY");
    const std::filesystem::path file = *HXDataSetPaths::pathForCachingUrl(url, "KEY");
    std::filesystem::create_directories(file.parent_path());
    platform::fsx::writeAtomically(file, document.dump());
    xattr_setDownloadUrl(file, url);

    // A 304 carries no body, so a refresh of the networks brings no new text and the file stored
    // above remains their source.
    backend.answer("GET", "/sync/graph", LoopbackAnswer::withStatus(304));
    // The path contains the same key that the entry class returns above. Both matrix endpoints
    // share one handler and differ in latency only.
    backend.answer("GET", "/KEY/api/distancematrix/all",
                   [](const RecordedRequest& request) { return matrix(request, kBackendMatrix); });
    vendor.answer("GET", "/maps/api/distancematrix/json",
                  [](const RecordedRequest& request) { return matrix(request, kVendorMatrix); });
    vendor.answer("GET", "/maps/api/directions/json", vendorRoute);
  }
  // Members are destroyed after this body, so the services are reset and the platform is shut down
  // while the servers and the folder still exist.
  ~Environment() {
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionAuto);
    HXServices::reset();
    platform::shutdown();
  }

  // False means that twenty seconds passed without the condition holding; the callers turn that
  // into a skipped benchmark.
  static bool pumpUntil(const std::function<bool()>& done) {
    return platform::MainLoop::instance().runUntil(done, std::chrono::seconds(20));
  }

  testing::TempDir folder;
  testing::LoopbackServer backend;
  testing::LoopbackServer vendor;
  std::shared_ptr<DelayedRoutingService> own = std::make_shared<DelayedRoutingService>();
};

// The origin lies 0.005 degrees north of the first network's entry points and the destination
// 0.005 south of the second's. Longitude 12.005 is closer to the entries at 12.004 than to those
// at 12.009, and the reference takes its parts through the former.
const auto kOrigin = std::make_shared<HXPoint>(55.005, 12.005, 1);
const auto kDestination = std::make_shared<HXPoint>(55.105, 12.005, 2);

void reportOverFloor(benchmark::State& state) {
  // 120 + 150 = 270 ms, the least that the two steps can take one after the other.
  state.counters["floor_ms"] = static_cast<double>((kVendorMatrix + kVendorRoute).count());
}

void BM_HybridRequest(benchmark::State& state) {
  Environment environment;
  for (auto _ : state) {
    // A new engine for each request, so nothing held by the engine object itself carries over to
    // the next iteration.
    auto engine = HXDirectionsServiceImpl::init();
    std::atomic<bool> done{false};
    bool routed = false;
    engine->routingFrom(HXLocation::initWithPoint(*kOrigin, "from"),
                        HXLocation::initWithPoint(*kDestination, "to"), "walking", std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt,
                        [&](std::shared_ptr<HXRoute> route, std::optional<HXError>) {
                          // The order matters: routed is a plain bool, and storing to the atomic
                          // done afterwards publishes it. The waiting thread reads routed only
                          // once it has seen done, so the two accesses do not race.
                          routed = route != nullptr;
                          done = true;
                        });
    if (!Environment::pumpUntil([&] { return done.load(); }) || !routed) {
      state.SkipWithError("the request did not route");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  reportOverFloor(state);
}

// The same matrices, then the same parts, asked for directly.
void BM_SlowestMatrixPlusSlowestPart(benchmark::State& state) {
  Environment environment;
  const std::vector<std::string> a = {HXPoint(55.0, 12.004).latLngString(),
                                      HXPoint(55.0, 12.009).latLngString()};
  const std::vector<std::string> b = {HXPoint(55.11, 12.004).latLngString(),
                                      HXPoint(55.11, 12.009).latLngString()};
  // The first entry of each network. They split the way into three parts: origin to entryA, entryA
  // to entryB, entryB to destination.
  const auto entryA = std::make_shared<HXPoint>(55.0, 12.004),
             entryB = std::make_shared<HXPoint>(55.11, 12.004);
  for (auto _ : state) {
    // One counter tells success from failure: a result adds 1, an error 100. Three good matrices
    // make exactly 3; two good ones and a failure make 102, which ends the wait at once and then
    // fails the test for equality.
    std::atomic<int> answers{0};
    platform::DispatchQueue::global().async([&] {
      // Refers only to answers, which belongs to the iteration and not to this block, so it can
      // still be called after the block has returned.
      const auto countMatrix = [&](auto result, auto) { answers += result ? 1 : 100; };
      auto backendA = std::make_shared<HXDistanceMatrixProvider>();
      backendA->setSolutionId("KEY");
      backendA->setGraphId("net-a");
      // The three requests start without waiting for one another: 1 by 2 cells here, 2 by 2 from
      // the vendor, 2 by 1 for the second network. The step thus lasts as long as the slowest.
      backendA->getDistanceMatrixWithOrigins({kOrigin->description()}, a, "walking", std::nullopt,
                                             std::nullopt, std::nullopt, countMatrix);
      auto vendorMatrix = std::make_shared<HXDistanceMatrixProvider>();
      vendorMatrix->setGoogleApiKey("VK");
      vendorMatrix->getGoogleDistanceMatrixWithOrigins(a, b, "walking", std::nullopt, std::nullopt,
                                                       std::nullopt, countMatrix);
      auto backendB = std::make_shared<HXDistanceMatrixProvider>();
      backendB->setSolutionId("KEY");
      backendB->setGraphId("net-b");
      backendB->getDistanceMatrixWithOrigins(b, {kDestination->description()}, "walking", std::nullopt,
                                             std::nullopt, std::nullopt, HXUserRoles{}, countMatrix);
    });
    if (!Environment::pumpUntil([&] { return answers.load() >= 3; }) || answers.load() != 3) {
      state.SkipWithError("a matrix failed");
      break;
    }
    const auto countPart = [&](std::shared_ptr<HXRoute> route, std::optional<HXError>) {
      answers += route ? 1 : 100;
    };
    auto provider = HXRoutingProvider::initWithCorvellaSolutionId("KEY", "VK");
    // The venue is state of the provider, so it is set before each request inside a network: net-a
    // for the first part, net-b for the last.
    provider->setVenue("net-a");
    provider->getRoutingFrom(kOrigin, entryA, "walking", std::nullopt, std::nullopt, std::nullopt,
                             HXUserRoles{}, countPart);
    provider->getGoogleRoutingFrom(entryA->latLngString(), entryB->latLngString(), "walking", std::nullopt,
                                   std::nullopt, std::nullopt, countPart);
    provider->setVenue("net-b");
    provider->getRoutingFrom(entryB, kDestination, "walking", std::nullopt, std::nullopt, std::nullopt,
                             HXUserRoles{}, countPart);
    // The count goes on from the 3 of the matrices, so 6 means three good parts; a failed one
    // takes it past 100.
    if (!Environment::pumpUntil([&] { return answers.load() >= 6; }) || answers.load() != 6) {
      state.SkipWithError("a part failed");
      break;
    }
  }
  reportOverFloor(state);
}

// Both run twenty times, so their means compare directly. Wall time is what counts, since the
// thread mostly waits: twenty times 270 ms is at least 5.4 seconds for each.
BENCHMARK(BM_SlowestMatrixPlusSlowestPart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_HybridRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
