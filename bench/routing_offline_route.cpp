// A whole route on the device, from the request to the completion, on a ready offline
// routing service: the rooms at both ends looked up, the graph prepared and both ends
// attached, the path found, optimised inside rooms and assembled into legs and steps.
// Against it, in the same run, the path finder alone between the same ends. On the
// sample venue (871 nodes, its rooms in the location core) and on the sample venue
// generator's grid network of 10^5 nodes (no rooms: every room lookup finds nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Private/data/services/HXServices.h"
#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "Private/routing/network/HXRouteNetwork.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "Private/routing/offline/HXPathOptimization.h"
#include "Public/data/records/HXVenueCollection.h"
#include "bench/support/sample_venue_locations.h"
#include "platform/foundation/log.h"
#include "platform/runtime/install.h"
#include "platform/storage/paths.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/route_network_builder.cpp"
#include "tools/sample_venue/route_network_grid.cpp"

namespace {

using namespace corvella;

const std::filesystem::path kResources =
    std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";
constexpr const char* kSolution = "bench-solution";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One route's ends and the service that routes them.
struct Scenario {
  std::shared_ptr<HXOfflineRoutingService> service = std::make_shared<HXOfflineRoutingService>();
  std::shared_ptr<HXRouteNetwork> network;
  HXLocationCoordinate3D from, to;
};

void prepareOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::install();
    // Every search writes its "[PERF]" line; here nobody reads them.
    platform::setLogSink([](platform::LogLevel, std::string_view) {});
    // The key and language the room lookup's location index is kept under, as the entry
    // class would give them.
    HXServices services = *HXServices::current();
    services.entryClass.apiKey = [] { return std::optional<std::string>(kSolution); };
    services.entryClass.language = [] { return std::optional<std::string>("en"); };
    services.locations = HXLocationSourceIndex::serviceHooks();
    HXServices::install(std::move(services));
    provideSampleVenueRoomLookup(kResources, "en");
  });
}

Scenario makeScenario(const std::string& document, HXLocationCoordinate3D from, HXLocationCoordinate3D to) {
  Scenario scenario;
  auto data = HXRouteNetworkData::initWithData(document);
  scenario.network = data->networks().at(0);
  scenario.service->setSolutionId(kSolution);
  scenario.service->setRouteNetworkData(data);
  scenario.from = from;
  scenario.to = to;
  return scenario;
}

// From just outside the Nexus Hall entrance to a meeting room two floors up, with the
// buildings' floor names.
Scenario& sampleVenue() {
  static Scenario scenario = [] {
    auto made = makeScenario(readFile(kResources / "res" / "cr_sync_graph.json"), {{55.78569, 12.5204266}, 0},
                             {{55.785737, 12.5202171}, 2});
    auto cache = std::make_shared<HXBuildingInfoCache>();
    cache->setBuildings(
        HXBuildingCollection::initWithData(readFile(kResources / "res" / "cr_sync_buildings_en.json"))
            ->buildings());
    made.service->setBuildingInfoCache(cache);
    return made;
  }();
  return scenario;
}

// A ground-floor corner to the far corner of the top floor, a little beside the nodes.
Scenario& grid() {
  static Scenario scenario = [] {
    const auto document = sample_venue::gridRouteNetworkDocument(100000, 42).dump();
    const auto data = HXRouteNetworkData::initWithData(document);
    const auto& nodes = data->networks().at(0)->graph()->nodes();
    auto beside = [](const HXGraphNode& node) {
      auto position = node.coordinate();
      position.latLng.latitude += 0.000003;
      return position;
    };
    return makeScenario(document, beside(*nodes[1]), beside(*nodes[nodes.size() - 2]));
  }();
  return scenario;
}

Scenario& scenarioOf(const benchmark::State& state) {
  prepareOnce();
  return state.range(0) == 0 ? sampleVenue() : grid();
}

void OfflineRoute(benchmark::State& state) {
  auto& scenario = scenarioOf(state);
  HXPathOptimization::setPathOptimizationStrategy(state.range(1));
  const auto graphId = scenario.network->graphId();
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::shared_ptr<HXRoute> route;
    scenario.service->getRouteForSolutionId(
        kSolution, graphId, scenario.from.latLng, static_cast<std::int32_t>(scenario.from.floorId),
        scenario.to.latLng, static_cast<std::int32_t>(scenario.to.floorId), "walking", std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, [&](std::shared_ptr<HXRoute> r, std::optional<HXError>) {
          std::lock_guard lock(mutex);
          route = std::move(r);
          done = true;
          answered.notify_one();
        });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
    if (!route) {
      state.SkipWithError("no route");
      break;
    }
    benchmark::DoNotOptimize(route->legs().size());
  }
  HXPathOptimization::setPathOptimizationStrategy(3);
}

// The path finder alone: each end joined to its nearest network node by one temporary
// edge, the path found, nothing else.
class BarePathSearch {
 public:
  explicit BarePathSearch(Scenario& scenario)
      : scenario_(scenario), from_(nearest(scenario.from)), to_(nearest(scenario.to)) {}

  // The number of nodes on the path, 0 when there is none.
  std::size_t run() {
    auto& graph = *scenario_.network->graph();
    std::lock_guard lock(scenario_.network->requestLock());
    graph.clearTemporaryGraphNodesAndEdges();
    const auto origin = graph.nodeIdForFirstTemporaryGraphNode(), destination = origin + 1;
    graph.setTemporaryGraphNodes(
        {temporaryNode(origin, scenario_.from), temporaryNode(destination, scenario_.to)},
        {temporaryEdge(origin, from_->nodeId()), temporaryEdge(to_->nodeId(), destination)});
    const auto path = graph.findPathFromNode(graph.nodeAtIndex(origin), graph.nodeAtIndex(destination),
                                             std::vector<std::string>{}, noTokens_);
    return path ? path->size() : 0;
  }

 private:
  std::shared_ptr<HXGraphNode> nearest(const HXLocationCoordinate3D& end) const {
    return scenario_.network->closestNodesInNetworkFromCoordinate(end.latLng, end.floorId, 1, noTokens_)
        .at(0);
  }
  static std::shared_ptr<HXGraphNode> temporaryNode(std::uint64_t id, const HXLocationCoordinate3D& at) {
    return HXGraphNode::newWithId(
        id, at, HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""), std::nullopt, false);
  }
  static std::shared_ptr<HXGraphEdge> temporaryEdge(std::uint64_t u, std::uint64_t v) {
    return HXGraphEdge::newGraphEdgeBetween(
        u, v,
        HXManualGraphEdgeProperties::newDirectedGraphEdgePropertiesWithContext("InsideBuilding",
                                                                               HXHighwayTypeFootway, 1000));
  }

  Scenario& scenario_;
  const HXAccessTokens noTokens_;
  std::shared_ptr<HXGraphNode> from_, to_;
};

void PathFinderAlone(benchmark::State& state) {
  BarePathSearch search(scenarioOf(state));
  for (auto _ : state) {
    const auto nodes = search.run();
    if (nodes == 0) {
      state.SkipWithError("no path");
      break;
    }
    benchmark::DoNotOptimize(nodes);
  }
}

// The route work alone, on this thread: the service's own route computation (rooms looked
// up, ends attached, path searched, optimised and assembled) next to the bare path search
// between the same ends, one of each per iteration. The counters give each one's mean
// time and their ratio, the route over the search.
void RouteAgainstPathSearch(benchmark::State& state) {
  auto& scenario = scenarioOf(state);
  BarePathSearch search(scenario);
  HXRouteRequest request;
  request.solutionId = kSolution;
  request.graphId = scenario.network->graphId();
  request.from = scenario.from.latLng;
  request.fromFloor = static_cast<std::int32_t>(scenario.from.floorId);
  request.to = scenario.to.latLng;
  request.toFloor = static_cast<std::int32_t>(scenario.to.floorId);
  request.travelMode = "walking";
  using Clock = std::chrono::steady_clock;
  Clock::duration routeTime{}, searchTime{};
  for (auto _ : state) {
    std::shared_ptr<HXRoute> route;
    const auto routeStart = Clock::now();
    scenario.service->getRouteOnCallingThread(
        request, [&](std::shared_ptr<HXRoute> r, std::optional<HXError>) { route = std::move(r); });
    const auto searchStart = Clock::now();
    const auto nodes = search.run();
    searchTime += Clock::now() - searchStart;
    routeTime += searchStart - routeStart;
    if (!route || nodes == 0) {
      state.SkipWithError("no route");
      break;
    }
    benchmark::DoNotOptimize(route->legs().size());
  }
  const auto micros = [&](Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
  };
  if (state.iterations() == 0 || searchTime.count() == 0) return;
  state.counters["route_us"] = micros(routeTime);
  state.counters["search_us"] = micros(searchTime);
  state.counters["route_over_search"] = micros(routeTime) / micros(searchTime);
}

}  // namespace

// Argument 0: the sample venue, 1: the 10^5-node grid; the second argument of the route is
// the path-optimisation strategy (3 the default, 0 none).
BENCHMARK(OfflineRoute)
    ->Args({0, 3})
    ->Args({0, 0})
    ->Args({1, 3})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PathFinderAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Argument 0: the sample venue, 1: the 10^5-node grid, with the default path optimisation.
BENCHMARK(RouteAgainstPathSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
