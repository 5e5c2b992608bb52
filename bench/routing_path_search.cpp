// Searching route networks of 10^3 to 10^6 nodes (the sample venue generator's grid
// networks over four floors with elevators) against the Boost Graph Library in the same
// run, on the same graph and the same queries:
// - Search: the graph's search entry with an origin and a destination joined to the graph
//   beforehand (settings applied, the search, the node path and its edges checked);
// - Request: the same with the temporaries cleared and set again, as offline routing does
//   for every request;
// - Boost: Boost's Dijkstra, or Boost's A* with the same estimate, on an adjacency list of
//   the same edges (temporaries included) built beforehand, stopped when the end is taken.
// "far" runs from a ground-floor corner to the far corner of the top floor, "near" to the
// node 64 ids on. Compare each row with its Boost row of the same nodes and query.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/graph/two_bit_color_map.hpp>
#include <map>
#include <mutex>
#include <random>

#include "Private/routing/Graph/HXGraphPathFinder.h"
#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "Private/routing/network/HXRouteNetworkData.h"
#include "platform/foundation/log.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/route_network_builder.cpp"
#include "tools/sample_venue/route_network_grid.cpp"

namespace {

using namespace corvella;

const HXAccessTokens kStaff{sample_venue::userRoles().front().id};

std::shared_ptr<HXRouteNetwork> networkOf(std::int64_t nodes) {
  static std::mutex mutex;
  static std::map<std::int64_t, std::shared_ptr<HXRouteNetworkData>> documents;
  const std::lock_guard lock(mutex);
  // Every search writes its "[PERF]" line; here nobody reads them.
  platform::setLogSink([](platform::LogLevel, std::string_view) {});
  auto& data = documents[nodes];
  if (!data)
    data = HXRouteNetworkData::initWithData(
        sample_venue::gridRouteNetworkDocument(static_cast<int>(nodes), 42).dump());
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

// The network nodes the origin and the destination are joined to.
std::pair<std::uint64_t, std::uint64_t> ends(const HXGraph& graph, bool far) {
  const std::uint64_t count = graph.nodes().size();
  return far ? std::pair<std::uint64_t, std::uint64_t>{1, count - 2}
             : std::pair<std::uint64_t, std::uint64_t>{1, 65};
}

// Joins the origin to node `from` and the destination to node `to`; answers their ids.
std::pair<std::uint64_t, std::uint64_t> join(HXGraph& graph, std::uint64_t from, std::uint64_t to) {
  graph.clearTemporaryGraphNodesAndEdges();
  const std::uint64_t origin = graph.nodeIdForFirstTemporaryGraphNode(), destination = origin + 1;
  graph.setTemporaryGraphNodes(
      {temporaryNode(origin, *graph.nodes()[from]), temporaryNode(destination, *graph.nodes()[to])},
      {temporaryEdge(origin, from), temporaryEdge(to, destination)});
  return {origin, destination};
}

void search(HXGraph& graph, std::uint64_t origin, std::uint64_t destination) {
  const auto path = graph.findPathFromNode(graph.nodeAtIndex(origin), graph.nodeAtIndex(destination),
                                           std::vector<std::string>{}, kStaff);
  if (!path) throw std::runtime_error("no path");
  benchmark::DoNotOptimize(path->size());
}

std::uint64_t algorithmOf(const benchmark::State& state) {
  return state.range(2) != 0 ? HXPathfindingAlgorithmAStar : HXPathfindingAlgorithmDijkstra;
}

void label(benchmark::State& state) {
  state.SetLabel(std::string(state.range(2) != 0 ? "A* " : "Dijkstra ") +
                 (state.range(1) != 0 ? "far" : "near"));
}

// Arguments: nodes, far (1) or near (0), Dijkstra (0) or A* (1).
void Search(benchmark::State& state) {
  auto& graph = *networkOf(state.range(0))->graph();
  const auto [from, to] = ends(graph, state.range(1) != 0);
  const auto [origin, destination] = join(graph, from, to);
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(algorithmOf(state));
  search(graph, origin, destination);  // the graph's first search makes its search memory
  for (auto _ : state) search(graph, origin, destination);
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
  label(state);
}

void Request(benchmark::State& state) {
  auto& graph = *networkOf(state.range(0))->graph();
  const auto [from, to] = ends(graph, state.range(1) != 0);
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(algorithmOf(state));
  const auto request = [&] {
    const auto [origin, destination] = join(graph, from, to);
    search(graph, origin, destination);
  };
  request();  // the graph's first search makes its search memory
  for (auto _ : state) request();
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
  label(state);
}

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, double>>;
struct BoostFound {};
// Stops Boost's search when the end is taken from the queue.
template <class Base>
struct BoostGoal : Base {
  std::size_t goal = 0;
  template <class Graph>
  void examine_vertex(std::size_t vertex, const Graph&) const {
    if (vertex == goal) throw BoostFound{};
  }
};
struct BoostEstimate : boost::astar_heuristic<BoostGraph, double> {
  const HXSearchGraph* graph;
  std::uint32_t goal;
  double operator()(std::size_t vertex) const {
    return graph->estimate(static_cast<std::uint32_t>(vertex), goal);
  }
};

void Boost(benchmark::State& state) {
  auto& graph = *networkOf(state.range(0))->graph();
  const auto [from, to] = ends(graph, state.range(1) != 0);
  const auto [origin, destination] = join(graph, from, to);
  search(graph, origin, destination);  // the request's weights
  HXGraph::NodeList nodes = graph.nodes();
  nodes.insert(nodes.end(), graph.temporaryGraphNodes()->begin(), graph.temporaryGraphNodes()->end());
  HXGraph::EdgeList edges = graph.edges();
  edges.insert(edges.end(), graph.temporaryGraphEdges()->begin(), graph.temporaryGraphEdges()->end());
  BoostGraph prebuilt(nodes.size());
  for (const auto& edge : edges)
    boost::add_edge(edge->u(), edge->v(), static_cast<double>(edge->weight()), prebuilt);
  // The same estimate: the straight-line bound on the same nodes and edges.
  const HXSearchGraph estimates(nodes, edges);
  const auto index = boost::get(boost::vertex_index, prebuilt);
  std::vector<std::size_t> predecessors(nodes.size());
  std::vector<double> distances(nodes.size()), costs(nodes.size());
  boost::two_bit_color_map<decltype(index)> colors(nodes.size(), index);
  BoostGoal<boost::default_dijkstra_visitor> dijkstraGoal;
  BoostGoal<boost::default_astar_visitor> aStarGoal;
  dijkstraGoal.goal = aStarGoal.goal = destination;
  const BoostEstimate estimate{{}, &estimates, static_cast<std::uint32_t>(destination)};
  constexpr double kInfinity = std::numeric_limits<double>::max();
  for (auto _ : state) {
    try {
      if (state.range(2) == 0) {
        boost::dijkstra_shortest_paths(prebuilt, origin, predecessors.data(), distances.data(),
                                       boost::get(boost::edge_weight, prebuilt), index, std::less<double>(),
                                       boost::closed_plus<double>(kInfinity), kInfinity, 0.0, dijkstraGoal,
                                       colors);
      } else {
        boost::astar_search_tree(prebuilt, origin, estimate, aStarGoal, predecessors.data(), costs.data(),
                                 distances.data(), boost::get(boost::edge_weight, prebuilt),
                                 std::less<double>(), boost::closed_plus<double>(kInfinity), kInfinity, 0.0);
      }
      throw std::runtime_error("no path");
    } catch (const BoostFound&) {
    }
    benchmark::DoNotOptimize(predecessors[destination]);
  }
  label(state);
}

void sizesAndQueries(benchmark::internal::Benchmark* benchmark) {
  for (const std::int64_t nodes : {1000, 10000, 100000, 1000000})
    for (const std::int64_t far : {0, 1})
      for (const std::int64_t aStar : {0, 1}) benchmark->Args({nodes, far, aStar});
  benchmark->Unit(benchmark::kMicrosecond);
}
BENCHMARK(Search)->Apply(sizesAndQueries);
BENCHMARK(Request)->Apply(sizesAndQueries);
BENCHMARK(Boost)->Apply(sizesAndQueries);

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
  const auto network = networkOf(state.range(0));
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
  const auto network = networkOf(state.range(0));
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
  const auto network = networkOf(state.range(0));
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
