// The search entry of a route graph: the request's settings, the path finder on the
// graph's search-ready form, and the edge path of a node path.
#include <charconv>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXGraphPathFinder.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/log.h"

namespace corvella {
namespace {

// "[PERF] Dijkstra pathFinder: 0.0123s", with the seconds written the same in every locale.
std::string perfLine(std::uint64_t algorithm, double seconds) {
  char digits[64];
  // to_chars writes no terminating zero, so the text is taken up to written.ptr. Four decimals are
  // kept: 0.01234 seconds becomes 0.0123.
  const auto written = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 4);
  return std::string("[PERF] ") + (algorithm == HXPathfindingAlgorithmAStar ? "A*" : "Dijkstra") +
         " pathFinder: " + std::string(digits, written.ptr) + "s";
}

}  // namespace

std::optional<HXGraph::NodeList> HXGraph::findPathFromNode(
    const std::shared_ptr<HXGraphNode>& start, const std::shared_ptr<HXGraphNode>& end,
    const std::optional<std::vector<std::string>>& avoid, const std::optional<HXAccessTokens>& accessTokens) {
  // A node's id is its index in this graph, and the object found there must be the very one given;
  // a node of another graph with the same id is turned away.
  if (!start || !end || nodeAtIndex(start->nodeId()) != start || nodeAtIndex(end->nodeId()) != end)
    return std::nullopt;
  // The request's settings go in first, then the edge weights are brought up to date, all before
  // the search begins.
  setRestrictions(avoid);
  setAccessTokens(accessTokens);
  updateGraphEdgeWeights();

  // The time logged starts after the weight update and takes in the overlay as well as the search.
  // It is logged for a search without a result too.
  const auto began = platform::clock().monotonicNow();
  const std::size_t temporaryCount = temporaryGraphNodes_ ? temporaryGraphNodes_->size() : 0;
  searchGraph_->setOverlay(nodes_, temporaryCount, temporaryGraphEdges_.value_or(EdgeList{}));
  const std::uint64_t algorithm = HXGraphPathFinder::preferredPathfindingAlgorithm();
  const HXGoalDistanceHeuristic heuristic(nodes_, end->nodeId(),
                                          temporaryGraphNodes_ ? &*temporaryGraphNodes_ : nullptr);
  const auto vertices =
      HXGraphPathFinder::findVertexPath(*searchGraph_, start->nodeId(), end->nodeId(), algorithm, heuristic);
  platform::devLog(perfLine(algorithm, platform::toSeconds(platform::clock().monotonicNow() - began)));
  if (!vertices) return std::nullopt;

  NodeList path;
  path.reserve(vertices->size());
  for (std::size_t vertex : *vertices) path.push_back(nodeAtIndex(vertex));
  // One edge of inaccessible weight drops the whole path, and no other way is tried.
  for (const auto& edge : edgePathFromNodePath(path))
    if (edge->weight() == HXGraphEdge::kInaccessibleWeight) return std::nullopt;
  return path;
}

// A pair with a missing node or without an edge between them is passed over, so the result can be
// shorter than the node count less one, and edge i need not belong to pair i. Fewer than two nodes
// give no edges.
HXGraph::EdgeList HXGraph::edgePathFromNodePath(const NodeList& nodePath) const {
  EdgeList edges;
  for (std::size_t i = 1; i < nodePath.size(); ++i) {
    if (!nodePath[i - 1] || !nodePath[i]) continue;
    if (auto edge = nodePath[i - 1]->edgeToNode(*nodePath[i])) edges.push_back(std::move(edge));
  }
  return edges;
}

}  // namespace corvella
