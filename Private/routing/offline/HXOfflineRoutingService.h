#pragma once
// Own routing on the device: a route inside one route network of a solution, with no
// request to the backend.
//
// The service holds, for one solution at a time, the solution's route networks, the route
// layer's obstacles and a building-info cache (floor names for the steps). A request for a
// solution the service is not ready for sets it up first. The route itself is computed on
// the shared concurrent queue: the rooms at both ends are looked up, then, under the
// network's own lock, the graph is prepared for the request (temporaries cleared, ways to
// avoid and access tokens applied), both ends are attached to it and the cheapest path is
// searched; path optimisation and the assembly into legs and steps run after the lock is
// released.
//
// Every request is answered exactly once: a route, 101400 for an unknown graph id and
// 100610 when an end cannot be attached or no path joins them, with the reason under
// HXNoRouteReasonKey (both on the shared queue), the setup's error (on the main queue,
// among them 101200 when no content language is set), or 101200 (on the main queue) when
// the request names no solution.
//
// The code is split by what it does: the request and the setup
// (HXOfflineRoutingService.cpp), attaching the ends to the graph
// (HXOfflineRoutingService_Attachment.cpp) and assembling the route
// (HXOfflineRoutingService_Assembly.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Private/routing/Graph/HXAccessRestrictions.h"
#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXRouteGraphResult.h"
#include "Private/routing/network/HXRouteLayerService.h"
#include "Private/routing/network/HXRouteNetworkData.h"
#include "Private/routing/offline/HXBuildingInfoCache.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXLocation;
class HXRouteStep;

// What the assembly of one route works on, all from the route computation.
struct HXOfflineRouteInput {
  // The smoothed path.
  std::shared_ptr<const HXRouteGraphResult> path;
  // The graph edges the origin and the destination were attached to.
  std::shared_ptr<const HXGraphEdge> originEdge;
  std::shared_ptr<const HXGraphEdge> destinationEdge;
  // The closest network nodes of the origin and the destination.
  std::shared_ptr<const HXGraphNode> originClosestNode;
  std::shared_ptr<const HXGraphNode> destinationClosestNode;
  // The temporary nodes "start-edge-connect" and "end".
  std::shared_ptr<const HXGraphNode> originConnectionNode;
  std::shared_ptr<const HXGraphNode> destinationNode;
  std::string travelMode;
  // Floor names for the positions; none gives no floor names.
  std::shared_ptr<HXBuildingInfoCache> buildingInfoCache;
};

// Where one end joins the graph: the edge, and the point as requested or moved onto it.
struct HXGraphAttachmentPoint {
  std::shared_ptr<HXGraphEdge> edge;
  HXLocationCoordinate3D point;
};

class HXOfflineRoutingService : public HXRoutingServiceInterface,
                                public std::enable_shared_from_this<HXOfflineRoutingService> {
 public:
  using SetupCompletion = std::function<void(std::optional<HXError>)>;

  // The concurrent queue every route computation runs on.
  static const std::shared_ptr<platform::DispatchQueue>& sharedOfflineRoutingServiceQueue();

  // Departure and arrival times play no part.
  void getRoute(const HXRouteRequest& request, HXRouteCompletion completion) override;

  // Loads the solution's route networks and route layer (and makes a building-info cache
  // unless the one held is the solution's); the completion runs once on the main queue
  // with the first error either load reported.
  void setupRoutingForSolution(const std::string& solutionId, SetupCompletion completion);

  // The route computation on the network data held, queued on the shared queue; the
  // request's solution plays no part.
  void getRouteOnSharedQueue(const HXRouteRequest& request, HXRouteCompletion completion);

  // The same route computation on the calling thread: the completion has run when this
  // returns.
  void getRouteOnCallingThread(const HXRouteRequest& request, HXRouteCompletion completion);

  // Made on first use, kept for the life of the service.
  std::shared_ptr<HXRouteLayerService> routeLayerService();

  // Plain accessors, safe from any thread.
  std::string solutionId() const;
  void setSolutionId(std::string v);
  std::shared_ptr<HXRouteNetworkData> routeNetworkData() const;
  void setRouteNetworkData(std::shared_ptr<HXRouteNetworkData> v);
  std::shared_ptr<HXBuildingInfoCache> buildingInfoCache() const;
  void setBuildingInfoCache(std::shared_ptr<HXBuildingInfoCache> v);

  // The ids of the roles, each once.
  static HXAccessTokens accessTokensForUserRoles(const std::optional<HXUserRoles>& userRoles);

  // ---- attaching the ends to the graph

  // The locations on the floor whose area contains the point, rooms and floors only
  // (no points of interest, areas, buildings or venues), smallest area first.
  static std::vector<std::shared_ptr<HXLocation>> findLocationsAtCoordinate(
      const platform::LocationCoordinate& coordinate, std::int32_t floor);
  // The nearest edge of the room, open with the tokens and with an end in the room, that
  // the point reaches along a straight line inside the room; none without one.
  static std::shared_ptr<HXGraphEdge> getClosestGraphEdgeInRoom(
      const std::shared_ptr<HXLocation>& room, const std::shared_ptr<HXGraph>& graph,
      const platform::LocationCoordinate& coordinate, std::int32_t floor, const HXAccessTokens& accessTokens);
  // The edge an end joins: the room's nearest visible edge with the point as requested,
  // else the network's nearest open edge on the floor with the point moved onto it; none
  // when the floor has no open edge.
  static std::optional<HXGraphAttachmentPoint> attachmentForPoint(
      const std::shared_ptr<HXLocation>& room, const HXRouteNetwork& network,
      const platform::LocationCoordinate& coordinate, std::int32_t floor, const HXAccessTokens& accessTokens);
  // Replaces the graph's temporaries with the origin's and the destination's nodes and
  // edges; answers the origin node and the destination node, or none when a side cannot
  // be made (the graph then holds no temporaries). Sets each side's closest network node
  // when that side is made. When both ends join the same way, the origin's connection
  // node also leads along it straight to the destination's (where its direction allows).
  static std::optional<HXGraph::NodeList> connectStartPoint(
      const HXLocationCoordinate3D& startPoint, const std::shared_ptr<HXGraphEdge>& startEdge,
      const HXLocationCoordinate3D& endPoint, const std::shared_ptr<HXGraphEdge>& endEdge, HXGraph& graph,
      std::shared_ptr<HXGraphNode>& closestStartNode, std::shared_ptr<HXGraphNode>& closestEndNode);

  // ---- route assembly

  // The route of legs and steps along the smoothed path.
  static std::shared_ptr<HXRoute> assembleRoute(const HXOfflineRouteInput& input);
  // Merges the source step into the target: end, distance, duration and line.
  static void addGeometryFromStep(const HXRouteStep& source, HXRouteStep& target);
  // The travel mode of the steps outside buildings for a route that starts at the node:
  // what its entry point allows of the requested mode.
  static std::string getOutsideTravelMode(const HXGraphNode& node, const std::string& travelMode);

 private:
  // A ready service kept for a solution takes over the networks a refresh put into the
  // memory cache since its setup; nothing is loaded.
  void takeRefreshedNetworks(const std::string& solutionId);
  static void computeRoute(const HXRouteRequest& request, const HXRouteCompletion& completion,
                           const std::shared_ptr<HXRouteNetworkData>& data,
                           const std::shared_ptr<HXBuildingInfoCache>& cache,
                           const std::shared_ptr<HXRouteLayerService>& routeLayer);

  mutable platform::Mutex mutex_;  // the fields below
  std::string solutionId_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXRouteNetworkData> routeNetworkData_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXBuildingInfoCache> buildingInfoCache_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXRouteLayerService> routeLayerService_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
