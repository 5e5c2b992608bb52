#pragma once
// One directions request: the engine behind HXDirectionsService. It checks the request's
// arguments, keeps the usage event's parameters, and starts the request's work on the
// shared background queue: it loads the solution's route networks and finds the network
// of each end. With neither end in a network the map vendor's route is the answer; with
// both in one network the SDK's own route in it. Every other trip is hybrid: the networks'
// entry points are ordered and filtered by travel mode, distance matrices choose the pair
// (or the one entry point) with the shortest total duration, and two or three route parts
// (own routing inside each network, the map vendor outside) are asked for at once. Once
// every part slot holds a route, the parts are merged into one route (the vendor leg
// absorbing the own-routing legs at its ends) and delivered: the completion first, then
// the delegate, both on the main queue.
//
// Answers of one request may arrive on several threads; the slot stores and everything
// that follows from them run under the request's own lock, so exactly one answer finds a
// set complete. The first error ends the request; later answers are dropped. Failures
// reach the completion and then the delegate (with no route). A request ends at the
// latest after its time-out, or when cancelled. Every outstanding callback and the
// pending time-out keep the request object alive.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Private/routing/network/HXRouteNetworkData.h"
#include "Private/routing/network/HXRouteNetworkEntryPoint.h"
#include "Public/data/base/HXError.h"
#include "Public/data/records/HXLocation.h"
#include "Public/routing/HXDirectionsService.h"
#include "Public/routing/HXDistanceMatrixProvider.h"
#include "Public/routing/HXDistanceMatrixResult.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRouteRequest.h"
#include "Public/routing/HXRoutingProvider.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "Public/routing/HXTravelMode.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXDirectionsServiceImpl : public std::enable_shared_from_this<HXDirectionsServiceImpl> {
 public:
  using Avoid = std::optional<std::vector<std::string>>;
  using Times = std::optional<platform::WallTime>;
  // Receives a route or an error and runs the request's completion with them on the main
  // queue.
  using Handler = std::function<void(std::shared_ptr<HXRoute>, std::optional<HXError>)>;
  using EntryPoint = std::shared_ptr<HXRouteNetworkEntryPoint>;
  using EntryPoints = std::vector<EntryPoint>;

  static constexpr std::uint64_t kDefaultMaxElementsPerGoogleDistanceMatrixRequest = 25;

  // With the entry class's API key and map-vendor key as they are now.
  static std::shared_ptr<HXDirectionsServiceImpl> init();
  static std::shared_ptr<HXDirectionsServiceImpl> initWithCorvellaSolutionId(
      std::optional<std::string> solutionId, std::optional<std::string> googleApiKey);
  // The request object of one request of the service: its solution id, language and
  // map-vendor key, each the entry class's current one where the service has none, and
  // its delegate.
  static std::shared_ptr<HXDirectionsServiceImpl> forService(const HXDirectionsService& service);

  // The class-wide limit on the elements of one map-vendor distance matrix (0: none).
  static std::uint64_t maxElementsPerGoogleDistanceMatrixRequest();
  static void setMaxElementsPerGoogleDistanceMatrixRequest(std::uint64_t maxElements);
  // How many origin-side and destination-side entry points a request's matrices cover
  // under the class-wide limit.
  static std::pair<std::uint64_t, std::uint64_t> matrixSize(std::uint64_t originEntryPoints,
                                                            std::uint64_t destinationEntryPoints);

  // Also handed to both providers.
  void setSolutionId(std::optional<std::string> solutionId);
  std::optional<std::string> solutionId() const;
  void setGoogleApiKey(std::optional<std::string> key);
  std::optional<std::string> googleApiKey() const;
  // Kept with the request; the map vendor receives the entry class's current language.
  void setLanguage(std::optional<std::string> language);
  std::optional<std::string> language() const;
  void setDelegate(std::weak_ptr<HXRoutingProviderDelegate> delegate);
  std::weak_ptr<HXRoutingProviderDelegate> delegate() const;
  // How long a request may take from its start to its answer; a request still outstanding
  // then ends with 100610 (cause: timed out); the service hands its setting over.
  void setRequestTimeout(platform::Duration timeout);
  platform::Duration requestTimeout() const;

  const std::shared_ptr<HXDistanceMatrixProvider>& distanceMatrix() const { return distanceMatrix_; }
  const std::shared_ptr<HXRoutingProvider>& routingProvider() const { return routingProvider_; }

  // The request. Missing origin, destination or either's geometry: a developer-log line,
  // and the completion (when given) receives 101200 naming the condition under "msg", on
  // the main queue after this returns; nothing else happens. Otherwise the work starts on
  // the shared background queue and the result reaches the completion and the delegate.
  void routingFrom(const std::shared_ptr<HXLocation>& origin, const std::shared_ptr<HXLocation>& destination,
                   const std::string& by, const Avoid& avoid, const Times& depart, const Times& arrive,
                   const std::optional<HXUserRoles>& userRoles, HXRouteCompletion completion);

  // The request's handler from its completion: none without one.
  void setCurrentHandler(HXRouteCompletion completion);
  // The parameters of the request's usage event.
  std::map<std::string, std::string> loggingParameters() const;
  // The request's travel-mode text, as given.
  std::string travelMode() const;
  void setTravelMode(std::string travelMode);

  // Route part slots: `count` empty slots, laid out once per request.
  void layOutRouteSlots(std::size_t count);
  // Stores one part's answer: an error ends the request through the handler (when it has
  // not ended yet); a route fills its slot, and the merge follows once every slot is
  // filled. Answers after the end, for a filled slot or outside the layout are dropped.
  void storeRoutePart(std::size_t slot, std::shared_ptr<HXRoute> route, std::optional<HXError> error);
  // Ends the request with an error, through the handler and then the delegate (with no
  // route), unless it has ended already.
  void endWithError(const HXError& error);
  // Ends the request, unless it has ended already, with 100610 whose cause is a cancelled
  // URL loading error; the providers' answers still to come are dropped.
  void cancel();

  // Matrix slots: `count` empty slots, laid out once per request.
  void layOutMatrixSlots(std::size_t count);
  // Stores one matrix answer into its slot. The matrix was asked for with `rows` origins
  // and `elements` destinations; an error, or a result with fewer rows or elements than
  // that (or a cell without a usable duration where it is "OK") ends the request (100620
  // for the latter). Otherwise the completeness check runs.
  void storeMatrix(std::size_t slot, std::shared_ptr<HXDistanceMatrixResult> result,
                   std::optional<HXError> error, std::size_t rows, std::size_t elements);

  // The request's networks and entry points, as the work set them.
  std::optional<std::string> destinationVenueGraphId() const;
  EntryPoints originEntryPoints() const;
  EntryPoints destinationEntryPoints() const;
  EntryPoint bestOriginEntry() const;
  EntryPoint bestDestinationEntry() const;

  // The entry points ordered by travel mode and filtered by their boundary bits: for none,
  // walking and bicycling nearest to `end` first, for driving and transit nearest to
  // `start` first (no points for other modes); bicycling, driving and transit (and every
  // mode above) keep the points open to that mode, and where none is, or for none and
  // walking, the points open to walking or with the administrative bit.
  static EntryPoints prioritizePoints(const EntryPoints& points, std::uint64_t travelMode,
                                      const HXPoint& start, const HXPoint& end);
  // The travel-mode text of the part inside the destination's network that starts at the
  // entry point: "walking" at a driving or bicycling entry point, else the request's.
  std::string getTravelModeForCorvellaPart(const HXRouteNetworkEntryPoint& entryPoint) const;
  // Writes the entry point's label to the start of the route's first leg and first step.
  static void populateEntryPointLabel(HXRoute& route, const HXRouteNetworkEntryPoint& entryPoint);

  // A new step standing for the whole leg.
  static std::shared_ptr<HXRouteStep> createStepFromLeg(const HXRouteLeg& leg);
  // Replaces the step's encoded line by its coordinates; a step without one (or with one
  // that cannot be decoded) is left as it is.
  static void generateGeometry(HXRouteStep& step);
  // Thins the line of the route's first step where its sub-steps have no maneuver.
  static void fixGoogleRouteRenderingIssues(HXRoute& route);
  // Fills the missing instruction texts of every step and sub-step that has a maneuver.
  static void fixupStepInstructions(HXRoute& route);
  static void generateStepInstructionsIfNeeded(HXRouteStep& step, const HXRouteStep* previousStep);

 private:
  HXDirectionsServiceImpl() = default;
  // What the completeness check of the matrices leads to.
  enum class MatrixCheck { Waiting, Failed, Complete };
  // The request as the work reads it: the route request made at its start, its ends as
  // points and the route networks they lie in.
  struct Trip {
    HXRouteRequest request;
    std::shared_ptr<HXPoint> from, to;
    std::optional<std::string> originGraph, destinationGraph;
  };

  // Takes the request over (its roles, when it has none, the entry class's) and loads the
  // networks.
  void startRequest(std::shared_ptr<HXLocation> origin, std::shared_ptr<HXLocation> destination,
                    HXRouteRequest request);
  // The own-routing part of the trip between two points, by the travel mode.
  static HXRouteRequest partOfTrip(const Trip& trip, const HXPoint& from, const HXPoint& to,
                                   std::string travelMode);
  void scheduleTimeout();
  void analyse(const HXRouteNetworkData& networks);
  void routeOutdoors();
  void routeInsideNetwork(const std::string& graphId);
  void prioritizeOriginEntryPoints(const EntryPoints& originPoints, const EntryPoints& destinationPoints);
  void fetchRouteParts();
  void doRouting();
  // The outdoor-only and single-network answers: ends the request with the provider's
  // route and error as given.
  void deliverDirectly(std::shared_ptr<HXRoute> route, std::optional<HXError> error);
  bool hasEnded() const;
  Trip trip() const;
  // Under answersMutex_: marks the request ended; false when it had ended already.
  bool markEnded() CORVELLA_REQUIRES(answersMutex_);
  // Tells the completion and then the delegate; the request has been marked ended.
  void tell(const std::shared_ptr<HXRoute>& route, const std::optional<HXError>& error);
  // Under answersMutex_.
  MatrixCheck onDistanceMatrixesReady() CORVELLA_REQUIRES(answersMutex_);
  void onRouteResultsReady() CORVELLA_REQUIRES(answersMutex_);
  std::shared_ptr<HXRoute> mergeRouteParts() CORVELLA_REQUIRES(answersMutex_);
  void foldPreviousLeg(std::vector<std::shared_ptr<HXRouteLeg>>& legs, std::size_t& vendorIndex) const;
  void foldNextLeg(std::vector<std::shared_ptr<HXRouteLeg>>& legs, std::size_t vendorIndex) const;
  void logUsageEvent(const HXRoute& route);
  bool travelsByTransit() const;

  mutable platform::Mutex mutex_;  // the fields below up to answersMutex_
  std::shared_ptr<HXDistanceMatrixProvider> distanceMatrix_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXRoutingProvider> routingProvider_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> googleApiKey_ CORVELLA_GUARDED_BY(mutex_);
  // Made once where the request enters; its roles are always given once it has started.
  HXRouteRequest request_ CORVELLA_GUARDED_BY(mutex_);
  Handler currentHandler_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXLocation> origin_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXLocation> destination_ CORVELLA_GUARDED_BY(mutex_);
  std::map<std::string, std::string> loggingParameters_ CORVELLA_GUARDED_BY(mutex_);
  std::weak_ptr<HXRoutingProviderDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> solutionId_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> language_ CORVELLA_GUARDED_BY(mutex_);
  platform::Duration requestTimeout_ CORVELLA_GUARDED_BY(mutex_) =
      HXDirectionsService::kDefaultRequestTimeout;
  std::optional<std::string> originVenueGraphId_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> destinationVenueGraphId_ CORVELLA_GUARDED_BY(mutex_);
  EntryPoints originEntryPoints_ CORVELLA_GUARDED_BY(mutex_);
  EntryPoints destinationEntryPoints_ CORVELLA_GUARDED_BY(mutex_);
  std::vector<std::string> originEntryPointStringsGoogle_ CORVELLA_GUARDED_BY(mutex_);
  std::vector<std::string> destinationEntryPointStringsGoogle_ CORVELLA_GUARDED_BY(mutex_);
  platform::DelayedCall timeout_;

  // Serialises the answers of the request: the slots, the chosen entry points and whether
  // it has ended.
  mutable platform::Mutex answersMutex_;  // the fields below
  std::vector<std::shared_ptr<HXRoute>> routes_ CORVELLA_GUARDED_BY(answersMutex_);
  std::vector<std::shared_ptr<HXDistanceMatrixResult>> matrixResults_ CORVELLA_GUARDED_BY(answersMutex_);
  // Asked rows and elements.
  std::vector<std::pair<std::size_t, std::size_t>> matrixShapes_ CORVELLA_GUARDED_BY(answersMutex_);
  EntryPoint bestOriginEntry_ CORVELLA_GUARDED_BY(answersMutex_);
  EntryPoint bestDestinationEntry_ CORVELLA_GUARDED_BY(answersMutex_);
  bool ended_ CORVELLA_GUARDED_BY(answersMutex_) = false;
};

}  // namespace corvella
