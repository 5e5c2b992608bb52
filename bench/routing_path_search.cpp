// Searching route networks of 10^4 and 10^5 nodes (the sample venue generator's grid
// networks over four floors with elevators) as offline routing does: the request's
// settings applied, an origin and a destination joined to the graph as temporaries, the
// path found and the temporaries cleared. Against it, in the same run, Boost's Dijkstra
// alone on an adjacency list of the same network built beforehand. A* near and far, and
// the nearest-node and nearest-edge lookups.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <map>
#include <mutex>
#include <random>

#include "Private/routing/Graph/HXGraphPathFinder.h"
#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "Private/routing/HXRouteNetworkData.h"
#include "platform/foundation/log.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/route_network_builder.cpp"
#include "tools/sample_venue/route_network_grid.cpp"

namespace {

using namespace corvella;

const HXAccessTokens kStaff{sample_venue::userRoles().front().id};

std::shared_ptr<HXRouteNetwork> networkOf(int nodes) {
  static std::mutex mutex;
  static std::map<int, std::shared_ptr<HXRouteNetworkData>> documents;
  const std::lock_guard lock(mutex);
  // Every search writes its "[PERF]" line; here nobody reads them.
  platform::setLogSink([](platform::LogLevel, std::string_view) {});
  auto& data = documents[nodes];
  if (!data)
    data = HXRouteNetworkData::initWithData(sample_venue::gridRouteNetworkDocument(nodes, 42).dump());
  return data->networks().at(0);
}

std::shared_ptr<HXGraphNode> temporaryNode(std::uint64_t id, const HXGraphNode& beside) {
  return HXGraphNode::newWithId(id, beside.coordinate(),
                                HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""),
                                std::nullopt, false);
}

std::shared_ptr<HXGraphEdge> temporaryEdge(std::uint64_t u, std::uint64_t v) {
  return HXGraphEdge::newGraphEdgeBetween(
      u, v,
      HXManualGraphEdgeProperties::newDirectedGraphEdgePropertiesWithContext("InsideBuilding",
                                                                             HXHighwayTypeFootway, 1500));
}

// One request: the origin joined to node `from`, the destination to node `to`.
void search(HXGraph& graph, std::uint64_t from, std::uint64_t to) {
  graph.clearTemporaryGraphNodesAndEdges();
  const std::uint64_t origin = graph.nodeIdForFirstTemporaryGraphNode(), destination = origin + 1;
  graph.setTemporaryGraphNodes(
      {temporaryNode(origin, *graph.nodes()[from]), temporaryNode(destination, *graph.nodes()[to])},
      {temporaryEdge(origin, from), temporaryEdge(to, destination)});
  const auto path = graph.findPathFromNode(graph.nodeAtIndex(origin), graph.nodeAtIndex(destination),
                                           std::vector<std::string>{}, kStaff);
  if (!path) throw std::runtime_error("no path");
  benchmark::DoNotOptimize(path->size());
}

// A ground-floor corner to the far corner of the top floor; near: a few steps away.
std::pair<std::uint64_t, std::uint64_t> ends(const HXGraph& graph, bool far) {
  const std::uint64_t count = graph.nodes().size();
  return far ? std::pair<std::uint64_t, std::uint64_t>{1, count - 2}
             : std::pair<std::uint64_t, std::uint64_t>{1, 60};
}

void FullSearchDijkstra(benchmark::State& state) {
  const auto network = networkOf(static_cast<int>(state.range(0)));
  auto& graph = *network->graph();
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
  const auto [from, to] = ends(graph, true);
  for (auto _ : state) search(graph, from, to);
}
BENCHMARK(FullSearchDijkstra)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BareBoostDijkstra(benchmark::State& state) {
  const auto network = networkOf(static_cast<int>(state.range(0)));
  auto& graph = *network->graph();
  graph.setRestrictions(std::vector<std::string>{});
  graph.setAccessTokens(kStaff);
  graph.updateGraphEdgeWeights();
  using Graph = boost::adjacency_list<boost::listS, boost::vecS, boost::directedS, boost::no_property,
                                      boost::property<boost::edge_weight_t, double>>;
  Graph prebuilt(graph.nodes().size());
  for (const auto& edge : graph.edges())
    boost::add_edge(edge->u(), edge->v(), static_cast<double>(edge->weight()), prebuilt);
  const auto [from, to] = ends(graph, true);
  for (auto _ : state) {
    std::vector<std::size_t> predecessors(boost::num_vertices(prebuilt));
    std::vector<double> distances(boost::num_vertices(prebuilt));
    boost::dijkstra_shortest_paths(
        prebuilt, from, boost::predecessor_map(predecessors.data()).distance_map(distances.data()));
    benchmark::DoNotOptimize(predecessors[to]);
  }
}
BENCHMARK(BareBoostDijkstra)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void FullSearchAStar(benchmark::State& state) {
  const auto network = networkOf(static_cast<int>(state.range(0)));
  auto& graph = *network->graph();
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmAStar);
  const auto [from, to] = ends(graph, state.range(1) != 0);
  for (auto _ : state) search(graph, from, to);
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
  state.SetLabel(state.range(1) != 0 ? "far" : "near");
}
BENCHMARK(FullSearchAStar)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

std::vector<platform::LocationCoordinate> positionsNear(const HXGraph& graph) {
  std::mt19937_64 random(3);
  std::vector<platform::LocationCoordinate> positions;
  for (int i = 0; i < 256; ++i) {
    const auto& at = graph.nodes()[random() % graph.nodes().size()]->coordinate().latLng;
    positions.push_back({at.latitude + 0.00001, at.longitude - 0.00001});
  }
  return positions;
}

void ClosestNodes(benchmark::State& state) {
  const auto network = networkOf(static_cast<int>(state.range(0)));
  const auto positions = positionsNear(*network->graph());
  std::size_t next = 0;
  network->closestNodesInNetworkFromCoordinate(positions[0], 0, 10,
                                               kStaff);  // the index is made on first use
  for (auto _ : state)
    benchmark::DoNotOptimize(
        network->closestNodesInNetworkFromCoordinate(positions[next++ % positions.size()], 1, 10, kStaff));
}
BENCHMARK(ClosestNodes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void ClosestEdge(benchmark::State& state) {
  const auto network = networkOf(static_cast<int>(state.range(0)));
  const auto positions = positionsNear(*network->graph());
  std::size_t next = 0;
  for (auto _ : state) {
    std::shared_ptr<HXGraphNode> node;
    benchmark::DoNotOptimize(network->closestEdgeInGraphFromCoordinate(positions[next++ % positions.size()],
                                                                       1, &node, nullptr, kStaff));
  }
}
BENCHMARK(ClosestEdge)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void ClosestEdgesOfGraph(benchmark::State& state) {
  const auto network = networkOf(static_cast<int>(state.range(0)));
  auto& graph = *network->graph();
  const auto positions = positionsNear(graph);
  std::size_t next = 0;
  graph.clearTemporaryGraphNodesAndEdges();
  graph.closestEdgesToCoordinate({positions[0], 2}, 0, 5);  // the index is made on first use
  for (auto _ : state)
    benchmark::DoNotOptimize(graph.closestEdgesToCoordinate({positions[next++ % positions.size()], 2}, 0, 5));
}
BENCHMARK(ClosestEdgesOfGraph)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
