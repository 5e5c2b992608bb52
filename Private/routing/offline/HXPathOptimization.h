#pragma once
// Straightens a route found on a route graph inside rooms: finds the room of every node,
// cuts the route into stretches that stay in one room, gives each stretch its room's
// outline with the route layer's obstacles as holes, and lets the location core's path
// optimisation merge the edges that can be walked in a straight line.
//
// Class operations only; the one setting is the process-wide strategy, read once per call.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXRouteGraphResult.h"
#include "Private/routing/network/HXRouteLayerService.h"
#include "Private/routing/offline/HXNodeRoomCache.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "core/paths/path_optimization.h"

namespace corvella {

class HXLocation;

using HXPathOptimizationStrategy = std::uint64_t;
inline constexpr HXPathOptimizationStrategy HXPathOptimizationStrategyLineOfSight = 1;
inline constexpr HXPathOptimizationStrategy HXPathOptimizationStrategyPreventOvershoot = 2;
// Runs even where the route network allows no optimisation, and keeps the edges outside
// on the venue apart.
inline constexpr HXPathOptimizationStrategy HXPathOptimizationStrategySeparateOutsideOnVenue = 4;

class HXPathOptimization {
 public:
  HXPathOptimization() = delete;

  // The path of `edges` through `nodes` (one more than the edges) after optimisation. The
  // path comes back as found when the strategy has neither option 1 nor 2, when the
  // network does not allow optimisation and option 4 is not set, or when the core merges
  // nothing.
  static std::shared_ptr<HXRouteGraphResult> optimizePath(
      const HXGraph::EdgeList& edges, const HXGraph::NodeList& nodes,
      const std::shared_ptr<HXRouteLayerService>& obstacles, bool routeNetworkAllowsOptimization,
      const std::shared_ptr<HXNodeRoomCache>& roomCache = nullptr);

  // The room of every node: the smallest room on the node's floor holding it, else the
  // one placeholder location shared by every node without a room. With a cache, the
  // rooms it keeps for the current locations are taken from it and the others kept in it.
  static std::vector<std::shared_ptr<HXLocation>> getLocationsFromNodePath(
      const HXGraph::NodeList& nodes, const std::shared_ptr<HXNodeRoomCache>& roomCache = nullptr);

  // The room outline of the route's stretches: the room's polygon, or for a room drawn
  // only as a multipolygon the polygon of it that holds the stretch's first node.
  using ObstaclePolygons = std::map<std::string, std::vector<std::shared_ptr<HXPolygonGeometry>>>;
  // The route cut into stretches that stay in one room, each with its room's outline and
  // the obstacles listed for the room as holes; `rooms` has one entry per node. An edge
  // that leaves a room belongs to the room's stretch when it ends inside the room or less
  // than 0.1 m outside, and starts the next stretch otherwise.
  static std::vector<CRCommon::RoomPathSegment> roomPathSegments(
      const HXGraph::EdgeList& edges, const HXGraph::NodeList& nodes,
      const std::vector<std::shared_ptr<HXLocation>>& rooms, const ObstaclePolygons& obstaclesByRoom);

  // The room's outline as the core's polygon (emptyPolygon without one), with the
  // obstacles' outer rings, reversed, added to the room's own holes.
  static CRCommon::Polygon crPolygonForRoomPolygon(
      const std::shared_ptr<HXPolygonGeometry>& roomPolygon,
      const std::vector<std::shared_ptr<HXPolygonGeometry>>& obstaclePolygons);

  // The core's flags: BASIC always, then one per option.
  static CRCommon::PathOptimizationStrategy crPathOptimizationStrategyFromHX(
      HXPathOptimizationStrategy strategy);

  static CRCommon::Polygon emptyPolygon() { return {}; }

  // 3 (line of sight and no overshoot) until changed.
  static HXPathOptimizationStrategy pathOptimizationStrategy();
  static void setPathOptimizationStrategy(HXPathOptimizationStrategy strategy);
};

}  // namespace corvella
