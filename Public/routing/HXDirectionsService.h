#pragma once
// The application's door to routing: describe a trip with an HXDirectionsQuery (or loose
// arguments) and receive one route of legs and steps, indoors and out.
//
// Every request runs on its own; requests and settings may be made from any thread. Its
// outcome reaches the completion (a route, or an error of the SDK's domain) and then the
// delegate (the route, or no route after a failure), both on the main queue and never
// before the request operation returned. Missing origin, destination or either's
// position: error 101200 naming it under "msg". A request answers within its time-out
// (60 seconds unless set): one still outstanding then ends with 100610 whose cause is a
// timed-out URL loading error.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "Public/routing/HXDirectionsQuery.h"
#include "Public/routing/HXRoutingProvider.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "Public/routing/HXTravelMode.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXDirectionsServiceImpl;

class CORVELLA_EXPORT HXDirectionsService {
 public:
  using Avoid = std::optional<std::vector<std::string>>;
  using Times = std::optional<platform::WallTime>;

  static constexpr platform::Duration kDefaultRequestTimeout = std::chrono::seconds(60);

  // Takes the entry class's API key and map-vendor key as they are now. A key not given
  // yet stays unset, and each request then takes the one current at that request.
  HXDirectionsService();

  // The route reaches the delegate only.
  void routingWithQuery(const HXDirectionsQuery& query);
  void routingWithQuery(const HXDirectionsQuery& query, HXRouteCompletion completion);
  // `by` is a travel-mode text, passed on as given; `completion` may be empty.
  void routingFrom(const std::shared_ptr<HXLocation>& from, const std::shared_ptr<HXLocation>& to,
                   const std::string& by, const Avoid& avoid, const Times& depart, const Times& arrive,
                   const std::optional<HXUserRoles>& userRoles, HXRouteCompletion completion);

  static std::string getTravelModeString(HXTravelMode mode) { return corvella::getTravelModeString(mode); }

  // The class-wide limit on the elements of one map-vendor distance matrix a request asks
  // for; 25 at start, 0 for none.
  static std::uint64_t maxElementsPerGoogleDistanceMatrixRequest();
  static void setMaxElementsPerGoogleDistanceMatrixRequest(std::uint64_t maxElements);

  // Ends every request of this service that has not answered yet with 100610 whose cause
  // is a cancelled URL loading error (completion, then delegate, on the main queue).
  void cancel();

  std::weak_ptr<HXRoutingProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXRoutingProviderDelegate> delegate);
  std::optional<std::string> solutionId() const;
  void setSolutionId(std::optional<std::string> solutionId);
  std::optional<std::string> googleApiKey() const;
  void setGoogleApiKey(std::optional<std::string> key);
  // None: the entry class's language at each request.
  std::optional<std::string> language() const;
  void setLanguage(std::optional<std::string> language);
  // The time-out of the requests made from now on; zero or less sets the default.
  platform::Duration requestTimeout() const;
  void setRequestTimeout(platform::Duration timeout);

 private:
  mutable platform::Mutex mutex_;  // the fields below
  std::weak_ptr<HXRoutingProviderDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> solutionId_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> googleApiKey_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> language_ CORVELLA_GUARDED_BY(mutex_);
  platform::Duration requestTimeout_ CORVELLA_GUARDED_BY(mutex_) = kDefaultRequestTimeout;
  // The requests made, for cancel(); each stays alive only while it is outstanding.
  std::vector<std::weak_ptr<HXDirectionsServiceImpl>> requests_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
