// Lookups on a route network's graph: nearest open nodes and edge, paths and nodes by id.
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "Private/routing/Graph/HXGraphSpatialIndex.h"
#include "Private/routing/network/HXRouteNetwork.h"
#include "Public/data/geometry/HXGeometryHelper.h"

namespace corvella {
namespace {

constexpr std::int32_t kNodesForClosestEdge = 10;

// Tells, cheaply, segments that cannot come nearer to a point than a distance already
// found: it measures in a plane of metres around the point, which near the point stays
// far within kPlaneSlack of the ground, and answers nothing beyond kPlaneReach (and near
// the poles).
class SegmentsBeyond {
 public:
  explicit SegmentsBeyond(const platform::LocationCoordinate& point) : point_(point) {
    std::tie(metresPerLatitude_, metresPerLongitude_) = HXGraphSpatialIndex::metresPerDegree(point.latitude);
  }

  // Whether every point of the segment lies on the ground at least `metres` away.
  bool atLeast(const platform::LocationCoordinate& u, const platform::LocationCoordinate& v,
               double metres) const {
    if (!(metres < kPlaneReach) || !(std::fabs(point_.latitude) < kMostLatitude)) return false;
    // Across the date line the plane would put the segment a world away.
    if (!(std::fabs(u.longitude - point_.longitude) < 1)) return false;
    const double ux = (u.longitude - point_.longitude) * metresPerLongitude_;
    const double uy = (u.latitude - point_.latitude) * metresPerLatitude_;
    const double dx = (v.longitude - u.longitude) * metresPerLongitude_;
    const double dy = (v.latitude - u.latitude) * metresPerLatitude_;
    const double lengthSquared = dx * dx + dy * dy;
    if (!(lengthSquared < kPlaneReach * kPlaneReach)) return false;
    const double t = lengthSquared > 0 ? std::clamp(-(ux * dx + uy * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    const double planeDistance = std::hypot(ux + t * dx, uy + t * dy);
    return planeDistance * (1 - kPlaneSlack) - kPlaneSlackMetres >= metres;
  }

 private:
  static constexpr double kMostLatitude = 80;        // degrees; nearer the poles it answers nothing
  static constexpr double kPlaneReach = 1000;        // metres
  static constexpr double kPlaneSlack = 0.01;        // of the distance
  static constexpr double kPlaneSlackMetres = 0.01;  // and a centimetre besides

  platform::LocationCoordinate point_;
  double metresPerLatitude_ = 0;
  double metresPerLongitude_ = 0;
};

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
  const SegmentsBeyond beyond(coordinate);
  for (const auto& node :
       closestNodesInNetworkFromCoordinate(coordinate, floor, kNodesForClosestEdge, accessTokens)) {
    for (const auto& edge : node->mutableEdges()) {
      if (!edge->isAccessibleWithAccessTokens(accessTokens)) continue;
      const auto u = positionOf(edge->u()), v = positionOf(edge->v());
      // An edge no nearer than the best cannot replace it: only a strictly nearer one does.
      if (best && beyond.atLeast(u, v, bestDistance)) continue;
      const auto nearest = HXGeometryHelper::closestCoordinateOnLineSegment(coordinate, u, v);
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
