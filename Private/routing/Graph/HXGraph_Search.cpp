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
  const auto written = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 4);
  return std::string("[PERF] ") + (algorithm == HXPathfindingAlgorithmAStar ? "A*" : "Dijkstra") +
         " pathFinder: " + std::string(digits, written.ptr) + "s";
}

}  // namespace

std::optional<HXGraph::NodeList> HXGraph::findPathFromNode(
    const std::shared_ptr<HXGraphNode>& start, const std::shared_ptr<HXGraphNode>& end,
    const std::optional<std::vector<std::string>>& avoid, const std::optional<HXAccessTokens>& accessTokens) {
  if (!start || !end || nodeAtIndex(start->nodeId()) != start || nodeAtIndex(end->nodeId()) != end)
    return std::nullopt;
  setRestrictions(avoid);
  setAccessTokens(accessTokens);
  updateGraphEdgeWeights();

  const auto began = platform::clock().monotonicNow();
  searchGraph_->setOverlay(temporaryGraphNodes_.value_or(NodeList{}), overlayEdges());
  const std::uint64_t algorithm = HXGraphPathFinder::preferredPathfindingAlgorithm();
  const auto vertices = HXGraphPathFinder::findVertexPath(*searchGraph_, searchState_, start->nodeId(),
                                                          end->nodeId(), algorithm);
  platform::devLog(perfLine(algorithm, platform::toSeconds(platform::clock().monotonicNow() - began)));
  if (!vertices) return std::nullopt;

  NodeList path;
  path.reserve(vertices->size());
  for (std::size_t vertex : *vertices) path.push_back(nodeAtIndex(vertex));
  for (const auto& edge : edgePathFromNodePath(path))
    if (edge->weight() == HXGraphEdge::kInaccessibleWeight) return std::nullopt;
  return path;
}

std::vector<const HXGraphEdge*> HXGraph::overlayEdges() const {
  // In the order the edges were connected: a temporary edge, then its reverse. Reverses
  // that leave a temporary node are not searched.
  std::vector<const HXGraphEdge*> edges;
  if (!temporaryGraphEdges_) return edges;
  auto reverse = temporaryReverseEdges_.begin();
  for (const auto& edge : *temporaryGraphEdges_) {
    edges.push_back(edge.get());
    if (edge->directed()) continue;
    if ((*reverse)->u() < nodes_.size()) edges.push_back(reverse->get());
    ++reverse;
  }
  return edges;
}

HXGraph::EdgeList HXGraph::edgePathFromNodePath(const NodeList& nodePath) const {
  EdgeList edges;
  for (std::size_t i = 1; i < nodePath.size(); ++i) {
    if (!nodePath[i - 1] || !nodePath[i]) continue;
    // A search relaxes a node's edges in order and keeps an edge only when it is strictly
    // cheaper than the one it has: between parallel edges it takes the first cheapest.
    const std::shared_ptr<HXGraphEdge>* taken = nullptr;
    for (const auto& edge : nodePath[i - 1]->mutableEdges())
      if (edge->v() == nodePath[i]->nodeId() && (!taken || edge->weight() < (*taken)->weight()))
        taken = &edge;
    if (taken) edges.push_back(*taken);
  }
  return edges;
}

}  // namespace corvella
