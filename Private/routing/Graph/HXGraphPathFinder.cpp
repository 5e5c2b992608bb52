/*
 * Finds the cheapest path by one search loop, compiled once with an estimate for A* and once
 * without for Dijkstra. The list operations check the two positions, build a search graph and a
 * state for a single use, and turn the vertices found back into nodes. A caller that keeps its own
 * graph and state enters at findVertexPath, where both ways meet. Out-of-range positions, an
 * unknown algorithm and an unreachable end all give the same empty answer.
 */
#include "Private/routing/Graph/HXGraphPathFinder.h"

#include <algorithm>

namespace corvella {
namespace {

// The search: vertices taken from the queue in order of distance plus estimate (none for
// Dijkstra's algorithm), each out-edge relaxed in order when it gives its target a
// strictly shorter distance, until the end is taken.
template <bool kEstimated>
std::optional<std::vector<std::size_t>> searchPath(const HXSearchGraph& graph, HXGraphSearchState& state,
                                                   HXSearchGraph::Vertex start, HXSearchGraph::Vertex end) {
  // With kEstimated false the graph is never asked for an estimate, and a key is the distance
  // alone.
  const auto estimate = [&](HXSearchGraph::Vertex vertex) {
    if constexpr (kEstimated) return graph.estimate(vertex, end);
    return 0.0;
  };
  // Comes before any visit: it makes room for the vertices and sets the search number by which
  // visited tells this search's entries from older ones.
  state.begin(graph.vertexCount());
  // The start is entered as its own predecessor, a value the walk back never reads because it
  // stops on reaching the start.
  state.visit<kEstimated>(start, 0.0, estimate(start), start);
  while (!state.queueEmpty()) {
    const HXSearchGraph::Vertex u = state.pop();
    // The end counts when it is taken, not when it is first reached: reached directly at 10, it
    // may still fall to 7 by way of a vertex at 3 with an edge of 4. When start and end are the
    // same, the first pop ends the search with a path of that one vertex.
    if (u == end) {
      std::vector<std::size_t> path{end};
      for (HXSearchGraph::Vertex vertex = end; vertex != start;) {
        vertex = state.predecessor(vertex);
        path.push_back(vertex);
      }
      std::reverse(path.begin(), path.end());
      return path;
    }
    const double distance = state.distance(u);
    graph.forEachOutEdge(u, [&](HXSearchGraph::Vertex v, double weight) {
      const double reached = distance + weight;
      // Only a strictly shorter way replaces the predecessor, so among ways of equal cost the one
      // found first stays. Accepting equal ones would change which path is picked.
      if (!state.visited(v))
        state.visit<kEstimated>(v, reached, estimate(v), u);
      else if (reached < state.distance(v))
        state.lower<kEstimated>(v, reached, u);
    });
  }
  // The queue ran empty, so every vertex that can be reached was taken and the end was not among
  // them.
  return std::nullopt;
}

// Vertex i stands for nodes[i], so the list must be the one the graph was built from.
std::optional<HXGraphPathFinder::NodeList> nodePath(const std::optional<std::vector<std::size_t>>& vertices,
                                                    const HXGraphPathFinder::NodeList& nodes) {
  if (!vertices) return std::nullopt;
  HXGraphPathFinder::NodeList path;
  path.reserve(vertices->size());
  for (std::size_t vertex : *vertices) path.push_back(nodes[vertex]);
  return path;
}

// One search on the node and edge lists, made search-ready for it.
std::optional<HXGraphPathFinder::NodeList> findOnLists(std::uint64_t start, std::uint64_t end,
                                                       const HXGraphPathFinder::NodeList& nodes,
                                                       const HXGraphPathFinder::EdgeList& edges,
                                                       std::uint64_t algorithm) {
  // Checked before the graph is built, so that a bad position costs nothing.
  if (start >= nodes.size() || end >= nodes.size()) return std::nullopt;
  const HXSearchGraph graph(nodes, edges);
  HXGraphSearchState state;
  return nodePath(HXGraphPathFinder::findVertexPath(graph, state, start, end, algorithm), nodes);
}

}  // namespace

std::atomic<std::uint64_t> HXGraphPathFinder::preferredAlgorithm_{HXPathfindingAlgorithmDijkstra};

std::uint64_t HXGraphPathFinder::preferredPathfindingAlgorithm() { return preferredAlgorithm_.load(); }

// Any number is stored unchecked; with one that is neither 0 nor 1, searches by preference find no
// path. A search reads the preference once at its beginning, so a change does not touch one
// already running.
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
  return findOnLists(start, end, nodes, edges, HXPathfindingAlgorithmDijkstra);
}

std::optional<HXGraphPathFinder::NodeList> HXGraphPathFinder::findAStarPathFromStartNode(
    std::uint64_t start, std::uint64_t end, const NodeList& nodes, const EdgeList& edges) {
  return findOnLists(start, end, nodes, edges, HXPathfindingAlgorithmAStar);
}

std::optional<std::vector<std::size_t>> HXGraphPathFinder::findVertexPath(const HXSearchGraph& graph,
                                                                          HXGraphSearchState& state,
                                                                          std::size_t start, std::size_t end,
                                                                          std::uint64_t algorithm) {
  const std::size_t count = graph.vertexCount();
  // Must stand before the casts to 32 bits, where a position of 4294967296 would become vertex 0.
  if (start >= count || end >= count) return std::nullopt;
  const auto from = static_cast<HXSearchGraph::Vertex>(start), to = static_cast<HXSearchGraph::Vertex>(end);
  if (algorithm == HXPathfindingAlgorithmDijkstra) return searchPath<false>(graph, state, from, to);
  if (algorithm == HXPathfindingAlgorithmAStar) return searchPath<true>(graph, state, from, to);
  return std::nullopt;
}

}  // namespace corvella
