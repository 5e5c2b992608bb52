#pragma once
// The cheapest path between two nodes by the edges' weights, by Dijkstra's algorithm or A*
// (a process-wide choice): on a node list and an edge list, made search-ready for the one
// search, or on a route graph's search-ready form (HXSearchGraph) with the per-vertex
// memory it keeps between searches (HXGraphSearchState). Both stop when the end is taken
// from the queue. A*'s estimate never exceeds the cost left (HXSearchGraph.h), so both
// find paths of the same cost; Dijkstra's picks the path Boost.Graph's Dijkstra picks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Private/routing/Graph/HXGraphEdge.h"
#include "Private/routing/Graph/HXGraphNode.h"
#include "Private/routing/Graph/HXGraphSearchState.h"
#include "Private/routing/Graph/HXSearchGraph.h"

namespace corvella {

enum HXPathfindingAlgorithm : std::uint64_t {
  HXPathfindingAlgorithmDijkstra = 0,
  HXPathfindingAlgorithmAStar = 1,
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

  // The vertex path on a search-ready graph, as the operations above find it on the same
  // edges; none when the end cannot be reached or the algorithm is neither 0 nor 1.
  static std::optional<std::vector<std::size_t>> findVertexPath(const HXSearchGraph& graph,
                                                                HXGraphSearchState& state, std::size_t start,
                                                                std::size_t end, std::uint64_t algorithm);

 private:
  static std::atomic<std::uint64_t> preferredAlgorithm_;
};

}  // namespace corvella
