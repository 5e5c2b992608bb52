#pragma once
// The routing front of a directions request: routes inside one route network by the SDK's
// own routing (through the backend, or on the device when the route network is there),
// chosen by a process-wide strategy, and routes outside the route networks from the map
// vendor's web directions.
//
// Operations may be called from any thread, one at a time; the requests they start run
// side by side, each with the solution id and graph id the provider had when it was made.
// Own-routing and vendor completions run on the main queue. A successful route is told to
// the delegate, then handed to the completion; a failure only to the completion.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRoutingServiceInterface.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

// Which of the SDK's own routing services serves own-routing requests.
enum HXRoutingServiceSelection : std::uint64_t {
  // The on-device service when the solution's route network is on the device, else the backend.
  HXRoutingServiceSelectionAuto = 0,
  HXRoutingServiceSelectionOnline = 1,
  HXRoutingServiceSelectionOffline = 2,
};

// "Auto", "Online", "Offline"; none for any other value.
CORVELLA_EXPORT std::optional<std::string> HXRoutingServiceSelectionText(std::uint64_t selection);

class CORVELLA_EXPORT HXRoutingProviderDelegate {
 public:
  virtual ~HXRoutingProviderDelegate() = default;
  virtual void onRouteResultReady(const std::shared_ptr<HXRoute>& route) = 0;
};

class CORVELLA_EXPORT HXRoutingProvider : public std::enable_shared_from_this<HXRoutingProvider> {
 public:
  using Times = std::optional<platform::WallTime>;
  using Avoid = std::optional<std::vector<std::string>>;

  // A provider for the solution, with the map-vendor key for vendor directions; its
  // language is the entry class's current one.
  static std::shared_ptr<HXRoutingProvider> initWithCorvellaSolutionId(std::string solutionId,
                                                                       std::string googleApiKey);
  // A provider for the route network `area` (a graph id) of the entry class's API key.
  static std::shared_ptr<HXRoutingProvider> initWithArea(std::string area);

  // The class-wide strategy, Auto at start; the application sets it.
  static std::uint64_t globalRoutingServiceSelectionStrategy();
  static void setGlobalRoutingServiceSelectionStrategy(std::uint64_t strategy);

  std::weak_ptr<HXRoutingProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXRoutingProviderDelegate> delegate);
  std::string solutionId() const;
  void setSolutionId(std::string solutionId);
  std::string googleApiKey() const;
  void setGoogleApiKey(std::string key);
  // The graph id of the route network own routing uses.
  std::string venue() const;
  void setVenue(std::string venue);
  // Kept for callers; no request reads them.
  std::string vehicle() const;
  void setVehicle(std::string vehicle);
  std::string language() const;
  void setLanguage(std::string language);
  std::uint64_t routingServiceSelection() const;
  void setRoutingServiceSelection(std::uint64_t selection);

  // The service of the next own-routing request: the one chosen before while this
  // provider's selection equals the class-wide strategy, else chosen afresh by the
  // strategy (Auto: on the device when the solution's route network is there). None only
  // when the on-device service is chosen and the SDK has none.
  std::shared_ptr<HXRoutingServiceInterface> effectiveRoutingService();
  // The two services, each made on first use (the on-device one none when unavailable).
  std::shared_ptr<HXRoutingServiceInterface> onlineRoutingService();
  std::shared_ptr<HXRoutingServiceInterface> offlineRoutingService();

  // Own routing of the request in `venue`: the provider's solution id and `venue` take the
  // place of the request's.
  void getRoute(HXRouteRequest request, HXRouteCompletion completion);
  // Own routing from one point to another (floor index as third value) in `venue`.
  void getRoutingFrom(const std::shared_ptr<HXPoint>& from, const std::shared_ptr<HXPoint>& to,
                      const std::string& by, const Avoid& avoid, const Times& depart, const Times& arrive,
                      const std::optional<HXUserRoles>& userRoles, HXRouteCompletion completion);
  void getRoutingFrom(const std::shared_ptr<HXPoint>& from, const std::shared_ptr<HXPoint>& to,
                      const std::string& by, const Avoid& avoid, const Times& depart, const Times& arrive,
                      HXRouteCompletion completion);
  void getRoutingFrom(const std::shared_ptr<HXPoint>& from, const std::shared_ptr<HXPoint>& to,
                      const std::string& by, const Avoid& avoid, const Times& depart, const Times& arrive,
                      const std::optional<HXUserRoles>& userRoles);
  void getRoutingFrom(const std::shared_ptr<HXPoint>& from, const std::shared_ptr<HXPoint>& to,
                      const std::string& by, const Avoid& avoid, const Times& depart, const Times& arrive);
  void getRoutingFrom(const std::shared_ptr<HXPoint>& from, const std::shared_ptr<HXPoint>& to,
                      const std::string& by, const Avoid& avoid, HXRouteCompletion completion);
  // Delivers to the delegate only.
  void getRoutingFrom(const std::shared_ptr<HXPoint>& from, const std::shared_ptr<HXPoint>& to,
                      const std::string& by, const Avoid& avoid);

  // The map vendor's web directions between two location texts ("lat,lng"). Offline mode:
  // 101010, nothing sent; any failure: 100610 with its cause under the underlying-error key
  // or the answer's "status".
  void getGoogleRoutingFrom(const std::string& from, const std::string& to, const std::string& by,
                            const Avoid& avoid, const Times& depart, const Times& arrive,
                            HXRouteCompletion completion);
  void getGoogleRoutingFrom(const std::string& from, const std::string& to, const std::string& by,
                            const Avoid& avoid, HXRouteCompletion completion);
  void getGoogleRoutingFrom(const std::string& from, const std::string& to, const std::string& by,
                            const Avoid& avoid, const Times& depart, const Times& arrive);
  void getGoogleRoutingFrom(const std::string& from, const std::string& to, const std::string& by,
                            const Avoid& avoid);

  // Fills missing leg addresses as the backend's routes get them, but leaves the last
  // leg's end address alone.
  static void processRoute(HXRoute& route);
  static void setLegTypeForRoute(HXRoute& route, HXRouteLegType legType);
  // "yyyy-MM-ddTHH:mm:ssZ", in UTC.
  static std::string isoDateString(platform::WallTime time);

  // "<HXRoutingProvider 0x…: solutionId=…, routingServiceSelection=… (<service class>)>"
  std::string debugDescription();

 private:
  HXRoutingProvider() = default;
  void deliver(const std::shared_ptr<HXRoute>& route, const std::optional<HXError>& error,
               const HXRouteCompletion& completion);

  mutable platform::Mutex mutex_;  // the fields below
  std::weak_ptr<HXRoutingProviderDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  std::string solutionId_ CORVELLA_GUARDED_BY(mutex_);
  std::string googleApiKey_ CORVELLA_GUARDED_BY(mutex_);
  std::string venue_ CORVELLA_GUARDED_BY(mutex_);
  std::string vehicle_ CORVELLA_GUARDED_BY(mutex_);
  std::string language_ CORVELLA_GUARDED_BY(mutex_);
  std::uint64_t routingServiceSelection_ CORVELLA_GUARDED_BY(mutex_) = HXRoutingServiceSelectionAuto;
  std::shared_ptr<HXRoutingServiceInterface> effectiveRoutingService_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXRoutingServiceInterface> onlineRoutingService_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<HXRoutingServiceInterface> offlineRoutingService_ CORVELLA_GUARDED_BY(mutex_);
  bool offlineRoutingServiceMade_ CORVELLA_GUARDED_BY(mutex_) = false;
};

}  // namespace corvella
