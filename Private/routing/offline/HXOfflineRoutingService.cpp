// The offline routing service's request, its setup per solution and the route computation.
#include "Private/routing/offline/HXOfflineRoutingService.h"

#include "Private/data/services/HXServices.h"
#include "Private/routing/network/HXRouteNetwork.h"
#include "Private/routing/network/HXRouteNetworkService.h"
#include "Private/routing/offline/HXNodeRoomCache.h"
#include "Private/routing/offline/HXPathOptimization.h"
#include "Private/routing/online/HXOnlineRoutingService.h"
#include "corvella_build_config.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"

namespace corvella {

using platform::DispatchQueue;

namespace {

// The two loads of a setup: the first error either reports, and the completion once both
// have answered (each load counts once, however often it answers).
class SetupLoads {
 public:
  explicit SetupLoads(HXOfflineRoutingService::SetupCompletion completion)
      : completion_(std::move(completion)) {}

  // The values index answered_, so they must stay 0 and 1 while that array has two elements.
  enum Load { kNetwork, kRouteLayer };

  void answered(Load load, std::optional<HXError> error) {
    std::optional<HXError> outcome;
    {
      platform::MutexLock lock(mutex_);
      // A repeated answer is dropped along with its error, so the completion is queued at most
      // once.
      if (answered_[load]) return;
      answered_[load] = true;
      // The first error stays: if the network load reports A and the route layer then reports B,
      // the completion gets A.
      if (error && !error_) error_ = std::move(error);
      if (!answered_[kNetwork] || !answered_[kRouteLayer]) return;
      // Copied under the lock, so the block sent to the main queue does not touch the guarded
      // field.
      outcome = error_;
    }
    DispatchQueue::main().async([completion = completion_, outcome] {
      if (completion) completion(outcome);
    });
  }

 private:
  platform::Mutex mutex_;  // answered_, error_
  bool answered_[2] CORVELLA_GUARDED_BY(mutex_) = {false, false};
  std::optional<HXError> error_ CORVELLA_GUARDED_BY(mutex_);
  HXOfflineRoutingService::SetupCompletion completion_;
};

// Accepts an empty completion, so callers need not test for one before they answer.
void answer(const HXRouteCompletion& completion, std::shared_ptr<HXRoute> route,
            std::optional<HXError> error) {
  if (completion) completion(std::move(route), std::move(error));
}

// Puts a reason constant that code can compare under HXNoRouteReasonKey, and a sentence for people
// under "msg".
HXError noRoute(const char* reason, const char* why) {
  return HXSDKError(HXErrorCode::NoRoute,
                    {{HXNoRouteReasonKey, std::string(reason)}, {"msg", std::string(why)}});
}

// Every restriction of the graph's nodes and edges: tokens that open the whole graph.
HXAccessTokens everyRestriction(HXGraph& graph) {
  HXAccessTokens all;
  const auto add = [&all](const HXRestrictions& restrictions) {
    if (restrictions) all.insert(restrictions->begin(), restrictions->end());
  };
  for (const auto& node : graph.restrictedGraphNodes()) add(node->restrictions());
  for (const auto& edge : graph.restrictedGraphEdges()) add(edge->restrictions());
  return all;
}

// Why the search between the attached ends found nothing: restrictions, when the whole
// graph opened to the user gives a path; else no way at all.
HXError noPathBetween(HXRouteNetwork& network, const HXGraph::NodeList& ends,
                      const std::optional<std::vector<std::string>>& avoid, const HXAccessTokens& tokens) {
  // The user's own tokens are added to the graph's restrictions, so the second search is open to
  // at least what the first one was. It uses the same attached ends and therefore must run while
  // the caller still holds the network's request lock.
  auto opened = everyRestriction(*network.graph());
  opened.insert(tokens.begin(), tokens.end());
  // With tokens {a} and restrictions {a, b} the opened set is {a, b} and a second search can tell
  // more. If the user already holds every token, the sets are equal and the search would just fail
  // again.
  if (opened != tokens && network.findPathFromNode(ends.front(), ends.back(), avoid, opened))
    return noRoute(HXNoRouteReasonRestricted,
                   "The only ways to the destination pass where the user's roles may not go");
  return noRoute(HXNoRouteReasonNoPath,
                 "No way of the route network leads from the origin to the destination");
}

}  // namespace

const std::shared_ptr<DispatchQueue>& HXOfflineRoutingService::sharedOfflineRoutingServiceQueue() {
  // Initialised once, even when several threads call at the same time. The queue is concurrent, so
  // route computations may overlap; the network's request lock in computeRoute keeps their graph
  // work apart.
  static const auto queue =
      DispatchQueue::makeConcurrent(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXOfflineRoutingService");
  return queue;
}

HXAccessTokens HXOfflineRoutingService::accessTokensForUserRoles(
    const std::optional<HXUserRoles>& userRoles) {
  // Absent roles give an empty set, which opens nothing restricted, and null roles in the list are
  // skipped.
  HXAccessTokens tokens;
  if (userRoles)
    for (const auto& role : *userRoles)
      if (role) tokens.insert(role->userRoleId());
  return tokens;
}

void HXOfflineRoutingService::getRoute(const HXRouteRequest& request, HXRouteCompletion completion) {
  const auto& solutionId = request.solutionId;
  if (solutionId.empty()) {
    // No setup can be made without a solution: the request is refused rather than left
    // waiting for ever.
    DispatchQueue::main().async([completion] {
      answer(completion, nullptr,
             HXSDKError(HXErrorCode::InvalidParameter, {{"msg", "An offline route needs a solution id"}}));
    });
    return;
  }
  // The quick way needs both the same solution and loaded data, because a setup sets the id first
  // and the data later.
  if (this->solutionId() == solutionId && routeNetworkData()) {
    takeRefreshedNetworks(solutionId);
    getRouteOnSharedQueue(request, std::move(completion));
    return;
  }
  auto self = shared_from_this();
  // An error from either load of the setup ends the request here, so a failed route layer refuses
  // the route even if the networks arrived.
  setupRoutingForSolution(solutionId, [self, request, completion](std::optional<HXError> error) {
    if (error) {
      answer(completion, nullptr, std::move(error));
      return;
    }
    self->setSolutionId(request.solutionId);
    self->getRouteOnSharedQueue(request, completion);
  });
}

void HXOfflineRoutingService::takeRefreshedNetworks(const std::string& solutionId) {
  auto refreshed = HXRouteNetworkService::documentInMemoryForSolutionId(solutionId);
  // Nothing in memory leaves the networks held now in place.
  if (!refreshed) return;
  platform::MutexLock lock(mutex_);
  // Tested again under the lock, since another setup may have begun after getRoute looked. Without
  // data such a setup is still loading, and its own result is left to fill the field.
  if (solutionId_ == solutionId && routeNetworkData_) routeNetworkData_ = std::move(refreshed);
}

void HXOfflineRoutingService::setupRoutingForSolution(const std::string& solutionId,
                                                      SetupCompletion completion) {
  const auto language = HXServices::currentLanguage();
  if (language.empty()) {
    // Floor names and the route layer are fetched in the content language: without one
    // the setup is refused rather than left waiting for ever.
    DispatchQueue::main().async([completion] {
      if (completion)
        completion(HXSDKError(HXErrorCode::InvalidParameter,
                              {{"msg", std::string("Offline routing needs a content language")}}));
    });
    return;
  }
  std::shared_ptr<HXBuildingInfoCache> cache;
  {
    platform::MutexLock lock(mutex_);
    solutionId_ = solutionId;
    // Dropped at once, so that a getRoute arriving during the setup starts a setup of its own and
    // does not compute on the earlier networks.
    routeNetworkData_.reset();
    // The building cache takes its own lock while mutex_ is held here. Code in the cache must
    // therefore not call back into this service while it holds that lock.
    if (buildingInfoCache_ && buildingInfoCache_->solutionId() == solutionId) cache = buildingInfoCache_;
  }
  auto self = shared_from_this();
  // Kept as a callable because it runs either at once or after the buildings were fetched. It
  // starts both loads without waiting for one before the other.
  auto load = [self, solutionId, completion = std::move(completion)] {
    auto loads = std::make_shared<SetupLoads>(completion);
    // The networks and the route layer of the solution asked for, whichever key is
    // current. A refused request answers its completion with the error, too.
    HXRouteNetworkService::getRouteNetworkForSolution(
        solutionId,
        [self, solutionId, loads](std::shared_ptr<HXRouteNetworkData> data, std::optional<HXError> error) {
          if (data && !error) {
            platform::MutexLock lock(self->mutex_);
            // A setup for another solution that started meanwhile keeps its own data.
            if (self->solutionId_ == solutionId) self->routeNetworkData_ = std::move(data);
          }
          // Reported after the data is stored, so a completion that runs on success finds the
          // networks in place.
          loads->answered(SetupLoads::kNetwork, std::move(error));
        });
    self->routeLayerService()->synchronizeObstacles(solutionId, [loads](std::optional<HXError> error) {
      loads->answered(SetupLoads::kRouteLayer, std::move(error));
    });
  };
  if (cache) {
    load();
    return;
  }
  // Kept before it fetches, so that a route computed once the fetch has ended reads it.
  cache = std::make_shared<HXBuildingInfoCache>();
  setBuildingInfoCache(cache);
  // The callback does not look at the cache's error: networks and obstacles are loaded even if the
  // buildings failed, and the cache then has no floor names to give.
  cache->setupWithSolutionId(solutionId, language, [load](std::shared_ptr<HXBuildingInfoCache>) { load(); });
}

void HXOfflineRoutingService::getRouteOnSharedQueue(const HXRouteRequest& request,
                                                    HXRouteCompletion completion) {
  // The captures are read now, on the calling thread. A setup for another solution that begins
  // before the block runs cannot change the data, cache or layer of this request.
  sharedOfflineRoutingServiceQueue()->async(
      [request, completion = std::move(completion), data = routeNetworkData(), cache = buildingInfoCache(),
       layer = routeLayerService()] { computeRoute(request, completion, data, cache, layer); });
}

// Answers before it returns and starts no setup: without loaded networks the completion gets
// RouteNetworkNotLoaded.
void HXOfflineRoutingService::getRouteOnCallingThread(const HXRouteRequest& request,
                                                      HXRouteCompletion completion) {
  computeRoute(request, completion, routeNetworkData(), buildingInfoCache(), routeLayerService());
}

void HXOfflineRoutingService::computeRoute(const HXRouteRequest& request, const HXRouteCompletion& completion,
                                           const std::shared_ptr<HXRouteNetworkData>& data,
                                           const std::shared_ptr<HXBuildingInfoCache>& cache,
                                           const std::shared_ptr<HXRouteLayerService>& routeLayer) {
  std::shared_ptr<HXRouteNetwork> network;
  if (data && data->networkFromGraphId()) {
    // The graph id is lower-cased before the search, so the map's keys must be in lower case to be
    // found.
    const auto found = data->networkFromGraphId()->find(platform::lowerAscii(request.graphId));
    if (found != data->networkFromGraphId()->end()) network = found->second;
  }
  if (!network) {
    answer(completion, nullptr, HXSDKError(HXErrorCode::RouteNetworkNotLoaded));
    return;
  }
  const auto accessTokens = accessTokensForUserRoles(request.userRoles);
  const auto originRooms = findLocationsAtCoordinate(request.from, request.fromFloor);
  const auto destinationRooms = findLocationsAtCoordinate(request.to, request.toFloor);
  // Where several rooms hold the point, the first one decides. Without a room a null pointer goes
  // on to attachmentForPoint.
  const auto originRoom = originRooms.empty() ? nullptr : originRooms.front();
  const auto destinationRoom = destinationRooms.empty() ? nullptr : destinationRooms.front();

  HXOfflineRouteInput input;
  HXGraph::NodeList nodePath;
  HXGraph::EdgeList edgePath;
  bool allowPathOptimization = false;
  {
    // Requests on the same network share one graph, and each writes its temporary nodes,
    // restrictions, tokens and weights into it. The lock must cover everything from the clearing
    // to the last read of the path, or another request could change the graph in between.
    platform::MutexLock lock(network->requestLock());
    const auto& graph = network->graph();
    std::optional<HXGraph::NodeList> ends;
    std::shared_ptr<HXGraphNode> closestStart, closestEnd;
    std::optional<HXGraphAttachmentPoint> origin, destination;
    if (graph) {
      // What the previous request left is cleared at the start of the next one, not at its own
      // end. This must come before the attachment, so that the new ends are sought on a graph
      // without old temporary parts.
      graph->clearTemporaryGraphNodesAndEdges();
      graph->setRestrictions(request.avoid);
      graph->setAccessTokens(accessTokens);
      graph->updateGraphEdgeWeights();
      origin = attachmentForPoint(originRoom, *network, request.from, request.fromFloor, accessTokens);
      destination = attachmentForPoint(destinationRoom, *network, request.to, request.toFloor, accessTokens);
      // A point that could not be attached is passed as the plain coordinate with a null edge, so
      // both failures and successes go through this one call.
      ends = connectStartPoint(
          origin ? origin->point : HXLocationCoordinate3D{request.from, request.fromFloor},
          origin ? origin->edge : nullptr,
          destination ? destination->point : HXLocationCoordinate3D{request.to, request.toFloor},
          destination ? destination->edge : nullptr, *graph, closestStart, closestEnd);
      // The dereferences below rely on connectStartPoint giving no ends when either edge is null.
      if (ends) {
        input.originEdge = origin->edge;
        input.destinationEdge = destination->edge;
      }
    }
    if (!ends) {
      // An attached origin puts the blame on the destination. If neither attached, or the network
      // has no graph, the origin is named.
      answer(completion, nullptr,
             origin ? noRoute(HXNoRouteReasonDestinationNotAttached,
                              "No way open to the user lies near the destination on its floor")
                    : noRoute(HXNoRouteReasonOriginNotAttached,
                              "No way open to the user lies near the origin on its floor"));
      return;
    }
    auto path = network->findPathFromNode(ends->front(), ends->back(), request.avoid, accessTokens);
    // A single node has no edge to walk, so it is answered like a missing path.
    if (!path || path->size() < 2) {
      answer(completion, nullptr, noPathBetween(*network, *ends, request.avoid, accessTokens));
      return;
    }
    nodePath = std::move(*path);
    edgePath = network->edgePathFromNodePath(nodePath);
    const auto& originNode = ends->front();
    // The far end v() of the origin's first edge is taken as the connection node; an origin
    // without edges leaves the field null.
    if (!originNode->mutableEdges().empty())
      input.originConnectionNode = graph->nodeAtIndex(originNode->mutableEdges().front()->v());
    input.originClosestNode = closestStart;
    input.destinationClosestNode = closestEnd;
    input.destinationNode = ends->back();
    allowPathOptimization = network->allowPathOptimization();
  }

  // Runs after the lock is released, on the lists gathered above, so another request can search
  // the same network meanwhile.
  input.path = HXPathOptimization::optimizePath(edgePath, nodePath, routeLayer, allowPathOptimization,
                                                HXNodeRoomCache::forNetwork(network));
  input.travelMode = request.travelMode;
  input.buildingInfoCache = cache;
  auto route = assembleRoute(input);
  // The route is dereferenced without a test, so assembleRoute must give one for any path that
  // gets this far.
  HXOnlineRoutingService::setLegTypeForRoute(*route, HXRouteLegTypeCorvella);
  answer(completion, std::move(route), std::nullopt);
}

std::shared_ptr<HXRouteLayerService> HXOfflineRoutingService::routeLayerService() {
  platform::MutexLock lock(mutex_);
  // Made on first use and then shared: the setup synchronises obstacles into the same instance
  // that later computations receive.
  if (!routeLayerService_) routeLayerService_ = std::make_shared<HXRouteLayerService>();
  return routeLayerService_;
}

std::string HXOfflineRoutingService::solutionId() const {
  platform::MutexLock lock(mutex_);
  // Returned by value, since a reference would be read after the lock is gone.
  return solutionId_;
}

void HXOfflineRoutingService::setSolutionId(std::string v) {
  platform::MutexLock lock(mutex_);
  solutionId_ = std::move(v);
}

std::shared_ptr<HXRouteNetworkData> HXOfflineRoutingService::routeNetworkData() const {
  platform::MutexLock lock(mutex_);
  // The copied pointer keeps the networks alive for the caller even if a setup resets the field
  // right after.
  return routeNetworkData_;
}

void HXOfflineRoutingService::setRouteNetworkData(std::shared_ptr<HXRouteNetworkData> v) {
  platform::MutexLock lock(mutex_);
  routeNetworkData_ = std::move(v);
}

std::shared_ptr<HXBuildingInfoCache> HXOfflineRoutingService::buildingInfoCache() const {
  platform::MutexLock lock(mutex_);
  return buildingInfoCache_;
}

void HXOfflineRoutingService::setBuildingInfoCache(std::shared_ptr<HXBuildingInfoCache> v) {
  platform::MutexLock lock(mutex_);
  // Computations already queued hold the earlier cache and finish with it.
  buildingInfoCache_ = std::move(v);
}

}  // namespace corvella
