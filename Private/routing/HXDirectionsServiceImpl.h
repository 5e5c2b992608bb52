#pragma once
// One directions request: the engine behind HXDirectionsService. It checks the request's
// arguments, keeps the usage event's parameters, and starts the request's work on the
// shared background queue. The work stores the route parts into the request's part slots;
// once every slot holds a route, the parts are merged into one route (the vendor leg
// absorbing the own-routing legs at its ends) and delivered: the completion first, then
// the delegate, both on the main queue. Loading the route networks and choosing the parts
// is not part of the work yet: a request that passes the checks ends with 100610.
//
// Answers of one request may arrive on several threads; the slot store and everything
// that follows from it run under the request's own lock, so exactly one answer finds the
// set complete. The first error ends the request; later answers are dropped. Every
// outstanding callback keeps the request object alive.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Public/data/entry/HXError.h"
#include "Public/data/records/HXLocation.h"
#include "Public/routing/HXDirectionsService.h"
#include "Public/routing/HXDistanceMatrixProvider.h"
#include "Public/routing/HXDistanceMatrixResult.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRoutingProvider.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "platform/dispatch/clock.h"

namespace corvella {

class HXDirectionsServiceImpl : public std::enable_shared_from_this<HXDirectionsServiceImpl> {
 public:
  using Avoid = std::optional<std::vector<std::string>>;
  using Times = std::optional<platform::WallTime>;
  // Receives a route or an error and runs the request's completion with them on the main
  // queue.
  using Handler = std::function<void(std::shared_ptr<HXRoute>, std::optional<HXError>)>;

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
  // Ends the request with an error, through the handler, unless it has ended already.
  void endWithError(const HXError& error);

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
  void startRequest(std::shared_ptr<HXLocation> origin, std::shared_ptr<HXLocation> destination,
                    std::string by, Avoid avoid, Times arrive, Times depart,
                    std::optional<HXUserRoles> userRoles);
  // Under answersMutex_.
  void onRouteResultsReady();
  std::shared_ptr<HXRoute> mergeRouteParts();
  void foldPreviousLeg(std::vector<std::shared_ptr<HXRouteLeg>>& legs, std::size_t& vendorIndex) const;
  void foldNextLeg(std::vector<std::shared_ptr<HXRouteLeg>>& legs, std::size_t vendorIndex) const;
  void logUsageEvent(const HXRoute& route);
  void deliver(const std::shared_ptr<HXRoute>& route);
  bool travelsByTransit() const;

  mutable std::mutex mutex_;  // the fields below up to answersMutex_
  std::shared_ptr<HXDistanceMatrixProvider> distanceMatrix_;
  std::shared_ptr<HXRoutingProvider> routingProvider_;
  std::optional<std::string> googleApiKey_;
  std::string travelMode_;
  Avoid restrictions_;
  Times arrivalTime_;
  Times depatureTime_;
  Handler currentHandler_;
  std::shared_ptr<HXLocation> origin_;
  std::shared_ptr<HXLocation> destination_;
  HXUserRoles userRoles_;
  std::map<std::string, std::string> loggingParameters_;
  std::weak_ptr<HXRoutingProviderDelegate> delegate_;
  std::optional<std::string> solutionId_;
  std::optional<std::string> language_;

  // Serialises the answers of the request: the slots and whether it has ended.
  std::mutex answersMutex_;
  std::vector<std::shared_ptr<HXRoute>> routes_;
  bool ended_ = false;
};

}  // namespace corvella
