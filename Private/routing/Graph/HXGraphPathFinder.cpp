#include "Private/routing/Graph/HXGraphPathFinder.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/graph/two_bit_color_map.hpp>
#include <boost/property_map/property_map.hpp>
#include <cmath>
#include <functional>
#include <limits>

namespace corvella {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::max();

using AdjacencyList = boost::adjacency_list<boost::listS, boost::vecS, boost::directedS, boost::no_property,
                                            boost::property<boost::edge_weight_t, double>>;

// The vertex path from start to end along the predecessors, or none when the end was not
// reached (its own predecessor while it is not the start).
std::optional<std::vector<std::size_t>> vertexPathFromPredecessors(
    const std::vector<std::size_t>& predecessors, std::size_t start, std::size_t end) {
  if (end != start && predecessors[end] == end) return std::nullopt;
  std::vector<std::size_t> path{end};
  for (std::size_t vertex = end; predecessors[vertex] != vertex; vertex = predecessors[vertex]) {
    if (path.size() > predecessors.size()) return std::nullopt;  // not a tree: nothing to trust
    path.push_back(predecessors[vertex]);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

struct FoundGoal {};

// Stops the search when the goal is taken from the queue to be examined.
struct GoalVisitor : boost::default_astar_visitor {
  std::size_t goal;
  explicit GoalVisitor(std::size_t g) : goal(g) {}
  template <class Graph>
  void examine_vertex(std::size_t vertex, const Graph&) const {
    if (vertex == goal) throw FoundGoal{};
  }
};

template <class Graph>
struct Estimate : boost::astar_heuristic<Graph, double> {
  const HXGoalDistanceHeuristic* heuristic;
  explicit Estimate(const HXGoalDistanceHeuristic& h) : heuristic(&h) {}
  double operator()(std::size_t vertex) const { return (*heuristic)(vertex); }
};

template <class Graph, class WeightMap, class IndexMap>
std::optional<std::vector<std::size_t>> dijkstraPath(const Graph& graph, std::size_t start, std::size_t end,
                                                     WeightMap weights, IndexMap index) {
  const std::size_t count = num_vertices(graph);
  std::vector<std::size_t> predecessors(count);
  std::vector<double> distances(count);
  boost::dijkstra_shortest_paths(graph, start, boost::make_iterator_property_map(predecessors.begin(), index),
                                 boost::make_iterator_property_map(distances.begin(), index), weights, index,
                                 std::less<double>(), boost::closed_plus<double>(kInfinity), kInfinity, 0.0,
                                 boost::default_dijkstra_visitor(),
                                 boost::two_bit_color_map<IndexMap>(count, index));
  return vertexPathFromPredecessors(predecessors, start, end);
}

template <class Graph, class WeightMap, class IndexMap>
std::optional<std::vector<std::size_t>> aStarPath(const Graph& graph, std::size_t start, std::size_t end,
                                                  WeightMap weights, IndexMap index,
                                                  const HXGoalDistanceHeuristic& heuristic) {
  const std::size_t count = num_vertices(graph);
  std::vector<std::size_t> predecessors(count);
  std::vector<double> distances(count), costs(count);
  try {
    boost::astar_search_tree(graph, start, Estimate<Graph>(heuristic), GoalVisitor(end),
                             boost::make_iterator_property_map(predecessors.begin(), index),
                             boost::make_iterator_property_map(costs.begin(), index),
                             boost::make_iterator_property_map(distances.begin(), index), weights,
                             std::less<double>(), boost::closed_plus<double>(kInfinity), kInfinity, 0.0);
  } catch (const FoundGoal&) {
    return vertexPathFromPredecessors(predecessors, start, end);
  }
  return std::nullopt;
}

// The Boost adjacency list of the edges, one vertex per node; edges naming a vertex beyond
// the nodes are left out.
AdjacencyList adjacencyList(std::size_t nodeCount, const HXGraphPathFinder::EdgeList& edges) {
  AdjacencyList graph(nodeCount);
  for (const auto& edge : edges) {
    if (edge->u() >= nodeCount || edge->v() >= nodeCount) continue;
    boost::add_edge(edge->u(), edge->v(), static_cast<double>(edge->weight()), graph);
  }
  return graph;
}

std::optional<HXGraphPathFinder::NodeList> nodePath(const std::optional<std::vector<std::size_t>>& vertices,
                                                    const HXGraphPathFinder::NodeList& nodes) {
  if (!vertices) return std::nullopt;
  HXGraphPathFinder::NodeList path;
  path.reserve(vertices->size());
  for (std::size_t vertex : *vertices) path.push_back(nodes[vertex]);
  return path;
}

}  // namespace

std::atomic<std::uint64_t> HXGraphPathFinder::preferredAlgorithm_{HXPathfindingAlgorithmDijkstra};

HXGoalDistanceHeuristic::HXGoalDistanceHeuristic(const NodeList& nodes, std::uint64_t goal,
                                                 const NodeList* more)
    : nodes_(&nodes), more_(more) {
  const HXGraphNode* node = goal < nodes.size()                          ? nodes[goal].get()
                            : more && goal - nodes.size() < more->size() ? (*more)[goal - nodes.size()].get()
                                                                         : nullptr;
  if (node) {
    goalLatitude_ = node->coordinate().latLng.latitude;
    goalLongitude_ = node->coordinate().latLng.longitude;
  }
}

double HXGoalDistanceHeuristic::operator()(std::size_t vertex) const {
  const HXGraphNode& node = vertex < nodes_->size() ? *(*nodes_)[vertex] : *(*more_)[vertex - nodes_->size()];
  const auto& at = node.coordinate().latLng;
  const double dLongitude = goalLongitude_ - at.longitude;
  const double dLatitude = goalLatitude_ - at.latitude;
  return std::sqrt(dLongitude * dLongitude + dLatitude * dLatitude);
}

std::uint64_t HXGraphPathFinder::preferredPathfindingAlgorithm() { return preferredAlgorithm_.load(); }

void HXGraphPathFinder::setPreferredPathfindingAlgorithm(std::uint64_t algorithm) {
  preferredAlgorithm_.store(algorithm);
}

std::optional<HXGraphPathFinder::NodeList> HXGraphPathFinder::findPathFromStartNode(std::uint64_t start,
                                                                                    std::uint64_t end,
                                                                                    const NodeList& nodes,
                                                                                    const EdgeList& edges) {
  return findPathFromStartNode(start, end, nodes, edges, preferredPathfindingAlgorithm());
}

std::optional<HXGraphPathFinder::NodeList> HXGraphPathFinder::findPathFromStartNode(std::uint64_t start,
                                                                                    std::uint64_t end,
                                                                                    const NodeList& nodes,
                                                                                    const EdgeList& edges,
                                                                                    std::uint64_t algorithm) {
  if (algorithm == HXPathfindingAlgorithmDijkstra)
    return findDijkstraPathFromStartNode(start, end, nodes, edges);
  if (algorithm == HXPathfindingAlgorithmAStar) return findAStarPathFromStartNode(start, end, nodes, edges);
  return std::nullopt;
}

std::optional<HXGraphPathFinder::NodeList> HXGraphPathFinder::findDijkstraPathFromStartNode(
    std::uint64_t start, std::uint64_t end, const NodeList& nodes, const EdgeList& edges) {
  if (start >= nodes.size() || end >= nodes.size()) return std::nullopt;
  const AdjacencyList graph = adjacencyList(nodes.size(), edges);
  return nodePath(dijkstraPath(graph, start, end, boost::get(boost::edge_weight, graph),
                               boost::get(boost::vertex_index, graph)),
                  nodes);
}

std::optional<HXGraphPathFinder::NodeList> HXGraphPathFinder::findAStarPathFromStartNode(
    std::uint64_t start, std::uint64_t end, const NodeList& nodes, const EdgeList& edges) {
  if (start >= nodes.size() || end >= nodes.size()) return std::nullopt;
  const AdjacencyList graph = adjacencyList(nodes.size(), edges);
  return nodePath(aStarPath(graph, start, end, boost::get(boost::edge_weight, graph),
                            boost::get(boost::vertex_index, graph), HXGoalDistanceHeuristic(nodes, end)),
                  nodes);
}

std::optional<std::vector<std::size_t>> HXGraphPathFinder::findVertexPath(
    const HXSearchGraph& graph, std::size_t start, std::size_t end, std::uint64_t algorithm,
    const HXGoalDistanceHeuristic& heuristic) {
  const std::size_t count = graph.vertexCount();
  if (start >= count || end >= count) return std::nullopt;
  const HXSearchGraphWeightMap weights{&graph};
  const boost::typed_identity_property_map<std::size_t> index;
  if (algorithm == HXPathfindingAlgorithmDijkstra) return dijkstraPath(graph, start, end, weights, index);
  if (algorithm == HXPathfindingAlgorithmAStar)
    return aStarPath(graph, start, end, weights, index, heuristic);
  return std::nullopt;
}

}  // namespace corvella
