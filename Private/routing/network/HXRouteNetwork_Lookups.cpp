// Lookups on a route network's graph: nearest open nodes and edge, paths and nodes by id.
#include <limits>

#include "Private/routing/network/HXRouteNetwork.h"
#include "Public/data/geometry/HXGeometryHelper.h"

namespace corvella {
namespace {

constexpr std::int32_t kNodesForClosestEdge = 10;

}  // namespace

HXGraph::NodeList HXRouteNetwork::closestNodesInNetworkFromCoordinate(
    const platform::LocationCoordinate& coordinate, std::int64_t floor, std::int32_t max,
    const std::optional<HXAccessTokens>& accessTokens) const {
  HXGraph::NodeList open;
  if (!graph_ || max <= 0) return open;
  const auto wanted = static_cast<std::size_t>(max);
  // Twice as many as wanted first; further out while restricted nodes crowd them out.
  for (std::uint64_t asked = 2 * static_cast<std::uint64_t>(max);; asked *= 2) {
    const auto nearest = graph_->closestNodesToCoordinate({coordinate, floor}, 0.0, asked);
    open.clear();
    for (const auto& node : nearest) {
      if (!node->isAccessibleWithAccessTokens(accessTokens)) continue;
      open.push_back(node);
      if (open.size() == wanted) return open;
    }
    if (nearest.size() < asked) return open;
  }
}

std::shared_ptr<HXGraphEdge> HXRouteNetwork::closestEdgeInGraphFromCoordinate(
    const platform::LocationCoordinate& coordinate, std::int64_t floor,
    std::shared_ptr<HXGraphNode>* closestNode, HXLocationCoordinate3D* closestCoordinate,
    const std::optional<HXAccessTokens>& accessTokens) const {
  if (!graph_) return nullptr;
  const auto positionOf = [this](std::uint64_t id) {
    const auto node = graph_->nodeAtIndex(id);
    return node ? node->coordinate().latLng : platform::LocationCoordinate{0, 0};
  };
  std::shared_ptr<HXGraphEdge> best;
  double bestDistance = std::numeric_limits<double>::max();
  for (const auto& node :
       closestNodesInNetworkFromCoordinate(coordinate, floor, kNodesForClosestEdge, accessTokens)) {
    for (const auto& edge : node->edges()) {
      if (!edge->isAccessibleWithAccessTokens(accessTokens)) continue;
      const auto nearest = HXGeometryHelper::closestCoordinateOnLineSegment(coordinate, positionOf(edge->u()),
                                                                            positionOf(edge->v()));
      const double distance = HXGeometryHelper::distanceFromCoordinate(coordinate, nearest);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = edge;
        if (closestCoordinate) *closestCoordinate = {nearest, floor};
      }
    }
  }
  if (best && closestNode) {
    const auto distanceTo = [&](std::uint64_t id) {
      const auto end = graph_->nodeAtIndex(id);
      return end && end->isAccessibleWithAccessTokens(accessTokens)
                 ? HXGeometryHelper::distanceFromCoordinate(coordinate, end->coordinate().latLng)
                 : std::numeric_limits<double>::max();
    };
    *closestNode = graph_->nodeAtIndex(distanceTo(best->u()) < distanceTo(best->v()) ? best->u() : best->v());
  }
  return best;
}

std::optional<HXGraph::NodeList> HXRouteNetwork::findPathFromNode(
    const std::shared_ptr<HXGraphNode>& start, const std::shared_ptr<HXGraphNode>& end,
    const std::optional<std::vector<std::string>>& avoid,
    const std::optional<HXAccessTokens>& accessTokens) const {
  if (!graph_) return std::nullopt;
  return graph_->findPathFromNode(start, end, avoid, accessTokens);
}

HXGraph::EdgeList HXRouteNetwork::edgePathFromNodePath(const HXGraph::NodeList& nodePath) const {
  return graph_ ? graph_->edgePathFromNodePath(nodePath) : HXGraph::EdgeList{};
}

std::shared_ptr<HXGraphNode> HXRouteNetwork::getGraphNodeByIndex(std::uint64_t nodeId) const {
  return graph_ ? graph_->nodeAtIndex(nodeId) : nullptr;
}

std::optional<std::string> HXRouteNetwork::getGraphNodeLabelByIndex(std::uint64_t nodeId) const {
  const auto node = getGraphNodeByIndex(nodeId);
  return node ? node->label() : std::nullopt;
}

}  // namespace corvella
