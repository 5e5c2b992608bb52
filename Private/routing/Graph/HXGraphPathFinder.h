#pragma once
// The cheapest path between two nodes by the edges' weights, with Boost.Graph's Dijkstra
// or A* (a process-wide choice): on a node list and an edge list, built into an adjacency
// list for the one search, or on a route graph's search-ready form (HXSearchGraph).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Private/routing/Graph/HXGraphEdge.h"
#include "Private/routing/Graph/HXGraphNode.h"
#include "Private/routing/Graph/HXSearchGraph.h"

namespace corvella {

enum HXPathfindingAlgorithm : std::uint64_t {
  HXPathfindingAlgorithmDijkstra = 0,
  HXPathfindingAlgorithmAStar = 1,
};

// The A* estimate of the cost from a vertex to the goal: the straight-line distance in
// degrees (latitude and longitude taken as plane coordinates, floors ignored). Weights
// count tenths of a second, so the estimate stays far below any real remaining cost.
class HXGoalDistanceHeuristic {
 public:
  using NodeList = std::vector<std::shared_ptr<HXGraphNode>>;

  // Vertex i is node i of `nodes`, then of `more` (a route graph's temporary nodes).
  HXGoalDistanceHeuristic(const NodeList& nodes, std::uint64_t goal, const NodeList* more = nullptr);
  double operator()(std::size_t vertex) const;

 private:
  const NodeList* nodes_;
  const NodeList* more_;
  double goalLatitude_ = 0;
  double goalLongitude_ = 0;
};

class HXGraphPathFinder {
 public:
  using NodeList = std::vector<std::shared_ptr<HXGraphNode>>;
  using EdgeList = std::vector<std::shared_ptr<HXGraphEdge>>;

  // 0 Dijkstra (at start), 1 A*; read by every search, written by the application.
  static std::uint64_t preferredPathfindingAlgorithm();
  static void setPreferredPathfindingAlgorithm(std::uint64_t algorithm);

  // The node path from start to end over the edges (vertex i is node i of the list), by
  // the preferred algorithm or the one given; none when the end cannot be reached or the
  // algorithm is neither 0 nor 1. Edges naming a vertex beyond the node list are left out.
  static std::optional<NodeList> findPathFromStartNode(std::uint64_t start, std::uint64_t end,
                                                       const NodeList& nodes, const EdgeList& edges);
  static std::optional<NodeList> findPathFromStartNode(std::uint64_t start, std::uint64_t end,
                                                       const NodeList& nodes, const EdgeList& edges,
                                                       std::uint64_t algorithm);
  static std::optional<NodeList> findDijkstraPathFromStartNode(std::uint64_t start, std::uint64_t end,
                                                               const NodeList& nodes, const EdgeList& edges);
  static std::optional<NodeList> findAStarPathFromStartNode(std::uint64_t start, std::uint64_t end,
                                                            const NodeList& nodes, const EdgeList& edges);

  // The vertex path on a route graph's search-ready form, as the operations above find
  // it on the same edges; none when the end cannot be reached.
  static std::optional<std::vector<std::size_t>> findVertexPath(const HXSearchGraph& graph, std::size_t start,
                                                                std::size_t end, std::uint64_t algorithm,
                                                                const HXGoalDistanceHeuristic& heuristic);

 private:
  static std::atomic<std::uint64_t> preferredAlgorithm_;
};

}  // namespace corvella
