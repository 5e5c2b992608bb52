/*
 * Answers route requests either through one of the SDK's own routing services or by a web request
 * to the map vendor, and brings both kinds of answer back to the main queue. An own-routing
 * request passes down the overloads to getRoute, which picks the service, puts in the provider's
 * ids and waits for the answer; a vendor request builds a URL and reads the reply itself. Both end
 * in deliver, which tells the delegate and the completion. Fields are guarded by mutex_, which is
 * released before a delegate or completion is called; the class-wide strategy is a separate
 * atomic.
 */
#include "Public/routing/HXRoutingProvider.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXRoutingQuery.h"
#include "Private/routing/online/HXGoogleApiDataProvider.h"
#include "Private/routing/online/HXOnlineRoutingService.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_mapping.h"

namespace corvella {

namespace {

using platform::DispatchQueue;

// A function-local static, so it is ready whenever it is first asked for, even during the start-up
// of other statics. Being atomic, it needs no provider's mutex_.
std::atomic<std::uint64_t>& globalStrategy() {
  static std::atomic<std::uint64_t> strategy{HXRoutingServiceSelectionAuto};
  return strategy;
}

HXError noRoute(HXUserInfo userInfo = {}) { return HXSDKError(HXErrorCode::NoRoute, std::move(userInfo)); }

// The cause is copied into shared ownership, so it outlives the callback that reported it.
HXError noRouteCausedBy(const HXError& cause) {
  return noRoute({{HXUnderlyingErrorKey, std::make_shared<const HXError>(cause)}});
}

// On the main thread the work runs in place, before this returns; from other threads it is queued.
// Code that must not call back before its caller returns has to queue the work itself.
void onMain(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    DispatchQueue::main().async(std::move(work));
  }
}

// The class name without its namespace, "(null)" for no service.
std::string classNameOf(const std::shared_ptr<HXRoutingServiceInterface>& service) {
  if (!service) return "(null)";
  const auto& object = *service;
  const char* mangled = typeid(object).name();
  int status = 0;
  // The demangled text is allocated with malloc and belongs to this function. It is copied into
  // name before being freed; when demangling fails the pointer is null, which free accepts, and
  // the mangled name is used.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  // For "corvella::HXOnlineRoutingService" the last "::" is at 8, so 10 characters go and
  // "HXOnlineRoutingService" stays.
  if (auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
  return name;
}

// Trailing slashes are dropped first, so a configured base with or without them gives a single
// slash before "maps".
std::string vendorDirectionsBase() {
  std::string base = HXServices::current()->backend.endpoints.mapVendorUrl;
  while (base.ends_with('/')) base.pop_back();
  return base + "/maps/api/directions/json";
}

}  // namespace

std::optional<std::string> HXRoutingServiceSelectionText(std::uint64_t selection) {
  switch (selection) {
    case HXRoutingServiceSelectionAuto:
      return "Auto";
    case HXRoutingServiceSelectionOnline:
      return "Online";
    case HXRoutingServiceSelectionOffline:
      return "Offline";
    default:
      return std::nullopt;
  }
}

std::shared_ptr<HXRoutingProvider> HXRoutingProvider::initWithCorvellaSolutionId(std::string solutionId,
                                                                                 std::string googleApiKey) {
  // The constructor is private, so std::make_shared cannot reach it. Creating providers only as
  // shared pointers also keeps shared_from_this valid in the request methods.
  std::shared_ptr<HXRoutingProvider> provider(new HXRoutingProvider());
  platform::MutexLock lock(provider->mutex_);
  provider->solutionId_ = std::move(solutionId);
  provider->googleApiKey_ = std::move(googleApiKey);
  provider->language_ = HXServices::currentLanguage();
  // Starts equal to the strategy, but no service is chosen yet; effectiveRoutingService makes the
  // choice on first use.
  provider->routingServiceSelection_ = globalRoutingServiceSelectionStrategy();
  return provider;
}

// The map-vendor key and the language stay empty here. Without a current API key the solution id
// is empty too.
std::shared_ptr<HXRoutingProvider> HXRoutingProvider::initWithArea(std::string area) {
  std::shared_ptr<HXRoutingProvider> provider(new HXRoutingProvider());
  platform::MutexLock lock(provider->mutex_);
  provider->solutionId_ = HXServices::currentAPIKey().value_or("");
  provider->venue_ = std::move(area);
  provider->routingServiceSelection_ = globalRoutingServiceSelectionStrategy();
  return provider;
}

std::uint64_t HXRoutingProvider::globalRoutingServiceSelectionStrategy() { return globalStrategy().load(); }

// Existing providers notice the change at their next effectiveRoutingService call, where their
// stored selection no longer matches.
void HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(std::uint64_t strategy) {
  globalStrategy().store(strategy);
}

// Getters return copies made under the lock, so no caller holds a reference to a field that
// another thread may replace.
#define HX_PROVIDER_PROPERTY(type, getter, setter, member) \
  type HXRoutingProvider::getter() const {                 \
    platform::MutexLock lock(mutex_);                      \
    return member;                                         \
  }                                                        \
  void HXRoutingProvider::setter(type value) {             \
    platform::MutexLock lock(mutex_);                      \
    member = std::move(value);                             \
  }

// Setting routingServiceSelection does not pin a service: a value that differs from the class-wide
// strategy makes the next request choose again, and the strategy then overwrites it.
HX_PROVIDER_PROPERTY(std::weak_ptr<HXRoutingProviderDelegate>, delegate, setDelegate, delegate_)
HX_PROVIDER_PROPERTY(std::string, solutionId, setSolutionId, solutionId_)
HX_PROVIDER_PROPERTY(std::string, googleApiKey, setGoogleApiKey, googleApiKey_)
HX_PROVIDER_PROPERTY(std::string, venue, setVenue, venue_)
HX_PROVIDER_PROPERTY(std::string, vehicle, setVehicle, vehicle_)
HX_PROVIDER_PROPERTY(std::string, language, setLanguage, language_)
HX_PROVIDER_PROPERTY(std::uint64_t, routingServiceSelection, setRoutingServiceSelection,
                     routingServiceSelection_)

#undef HX_PROVIDER_PROPERTY

std::shared_ptr<HXRoutingServiceInterface> HXRoutingProvider::onlineRoutingService() {
  // The check and the creation share one lock, so threads asking at the same moment get the same
  // service.
  platform::MutexLock lock(mutex_);
  if (!onlineRoutingService_) onlineRoutingService_ = std::make_shared<HXOnlineRoutingService>();
  return onlineRoutingService_;
}

std::shared_ptr<HXRoutingServiceInterface> HXRoutingProvider::offlineRoutingService() {
  platform::MutexLock lock(mutex_);
  // A flag, not a null check, records the attempt: a missing maker, or one that returns nothing,
  // is then not tried again. The maker runs with mutex_ held.
  if (!offlineRoutingServiceMade_) {
    offlineRoutingServiceMade_ = true;
    const auto make = HXServices::current()->routing.makeOfflineRoutingService;
    if (make) offlineRoutingService_ = make();
  }
  return offlineRoutingService_;
}

std::shared_ptr<HXRoutingServiceInterface> HXRoutingProvider::effectiveRoutingService() {
  const std::uint64_t strategy = globalRoutingServiceSelectionStrategy();
  std::string solution;
  {
    // The lock covers only this look at the fields. It must be released before the service getters
    // below, which take mutex_ themselves, and the search for offline data also runs without it.
    platform::MutexLock lock(mutex_);
    // A null choice is not reused: with Offline selected and no on-device service, each call goes
    // through the choice again, though the maker is not asked twice.
    if (effectiveRoutingService_ && routingServiceSelection_ == strategy) return effectiveRoutingService_;
    solution = solutionId_;
  }
  std::shared_ptr<HXRoutingServiceInterface> chosen;
  // Offline has no fallback and may give null. Auto falls back to the online service when there
  // are no graphs or no on-device service. Any other value, such as 7, counts as Online.
  if (strategy == HXRoutingServiceSelectionOffline) {
    chosen = offlineRoutingService();
  } else if (strategy == HXRoutingServiceSelectionAuto) {
    if (HXOfflineBundleHelper::offlineDataHaveDirectionGraphsForSolution(solution))
      chosen = offlineRoutingService();
    if (!chosen) chosen = onlineRoutingService();
  } else {
    chosen = onlineRoutingService();
  }
  platform::MutexLock lock(mutex_);
  // Stores the strategy read at the start, not a fresh one. If it changed meanwhile, the two
  // differ and the next call chooses again.
  routingServiceSelection_ = strategy;
  effectiveRoutingService_ = chosen;
  return chosen;
}

void HXRoutingProvider::deliver(const std::shared_ptr<HXRoute>& route, const std::optional<HXError>& error,
                                const HXRouteCompletion& completion) {
  // A route that comes together with an error is kept from the delegate, but the completion still
  // receives both.
  if (route && !error) {
    // Locking the weak pointer keeps the listener alive during the call. delegate() has already
    // released mutex_, so the listener may use the provider's getters and setters.
    if (auto listener = delegate().lock()) listener->onRouteResultReady(route);
  }
  // Overloads without a completion pass an empty function, and calling one would throw.
  if (completion) completion(route, error);
}

void HXRoutingProvider::getRoute(HXRouteRequest request, HXRouteCompletion completion) {
  // The captured pointer keeps the provider alive until the answer arrives, even if the caller
  // drops it right after asking.
  auto self = shared_from_this();
  // The service may call this from any thread; onMain moves the delivery to the main thread.
  auto finish = [self, completion = std::move(completion)](std::shared_ptr<HXRoute> route,
                                                           std::optional<HXError> error) {
    onMain([self, completion, route = std::move(route), error = std::move(error)] {
      self->deliver(route, error, completion);
    });
  };
  auto service = effectiveRoutingService();
  if (!service) {
    // Queued even when already on the main thread, where finish alone would run in place and call
    // the completion before getRoute returned.
    DispatchQueue::main().async([finish] { finish(nullptr, noRoute()); });
    return;
  }
  // Both ids are read now and travel in the request, so later changes to the provider do not
  // affect a request already under way.
  request.solutionId = solutionId();
  request.graphId = venue();
  service->getRoute(request, std::move(finish));
}

void HXRoutingProvider::getRoutingFrom(const std::shared_ptr<HXPoint>& from,
                                       const std::shared_ptr<HXPoint>& to, const std::string& by,
                                       const Avoid& avoid, const Times& depart, const Times& arrive,
                                       const std::optional<HXUserRoles>& userRoles,
                                       HXRouteCompletion completion) {
  if (!from || !to) {
    // The request cannot be made; it is answered as one no service could serve.
    auto self = shared_from_this();
    DispatchQueue::main().async(
        [self, completion = std::move(completion)] { self->deliver(nullptr, noRoute(), completion); });
    return;
  }
  // The values follow the field order of HXRouteRequest, so a new or moved field there must be
  // matched here. The two empty strings stand where getRoute puts the solution and graph ids.
  getRoute({std::string(), std::string(), from->getCoordinate(), from->zIndex(), to->getCoordinate(),
            to->zIndex(), by, avoid, depart, arrive, userRoles},
           std::move(completion));
}

void HXRoutingProvider::getRoutingFrom(const std::shared_ptr<HXPoint>& from,
                                       const std::shared_ptr<HXPoint>& to, const std::string& by,
                                       const Avoid& avoid, const Times& depart, const Times& arrive,
                                       HXRouteCompletion completion) {
  getRoutingFrom(from, to, by, avoid, depart, arrive, std::nullopt, std::move(completion));
}

void HXRoutingProvider::getRoutingFrom(const std::shared_ptr<HXPoint>& from,
                                       const std::shared_ptr<HXPoint>& to, const std::string& by,
                                       const Avoid& avoid, const Times& depart, const Times& arrive,
                                       const std::optional<HXUserRoles>& userRoles) {
  getRoutingFrom(from, to, by, avoid, depart, arrive, userRoles, HXRouteCompletion());
}

void HXRoutingProvider::getRoutingFrom(const std::shared_ptr<HXPoint>& from,
                                       const std::shared_ptr<HXPoint>& to, const std::string& by,
                                       const Avoid& avoid, const Times& depart, const Times& arrive) {
  // The empty completion is written with its type because a bare {} would also fit the overload
  // that takes user roles.
  getRoutingFrom(from, to, by, avoid, depart, arrive, HXRouteCompletion());
}

void HXRoutingProvider::getRoutingFrom(const std::shared_ptr<HXPoint>& from,
                                       const std::shared_ptr<HXPoint>& to, const std::string& by,
                                       const Avoid& avoid, HXRouteCompletion completion) {
  getRoutingFrom(from, to, by, avoid, std::nullopt, std::nullopt, std::move(completion));
}

void HXRoutingProvider::getRoutingFrom(const std::shared_ptr<HXPoint>& from,
                                       const std::shared_ptr<HXPoint>& to, const std::string& by,
                                       const Avoid& avoid) {
  // Passes through the overload with times, then the one with a completion, then the one with user
  // roles, which builds the request.
  getRoutingFrom(from, to, by, avoid, std::nullopt, std::nullopt);
}

void HXRoutingProvider::getGoogleRoutingFrom(const std::string& from, const std::string& to,
                                             const std::string& by, const Avoid& avoid, const Times& depart,
                                             const Times& arrive, HXRouteCompletion completion) {
  auto self = shared_from_this();
  // Failures are always queued, so the completion never runs inside the call that started the
  // request. The copied completion lets this be used from both the checks here and the reply
  // handler.
  auto fail = [self, completion](HXError error) {
    DispatchQueue::main().async([self, completion, error] { self->deliver(nullptr, error, completion); });
  };
  // Checked before the URL is built, so offline mode ends here without a request.
  if (HXServices::currentOfflineMode()) {
    fail(HXSDKError(HXErrorCode::OfflineNothingCached));
    return;
  }
  std::string url = vendorDirectionsBase() + "?key=" + HXRoutingQuery::value(googleApiKey()) +
                    "&origin=" + HXRoutingQuery::value(from) + "&destination=" + HXRoutingQuery::value(to) +
                    "&mode=" + HXRoutingQuery::value(by);
  if (avoid && !avoid->empty()) url += "&avoid=" + HXRoutingQuery::list(*avoid, '|');
  // Only one time is sent: when both are given the departure wins and the arrival is ignored.
  if (depart) {
    url += "&departure_time=" + HXRoutingQuery::value(isoDateString(*depart));
  } else if (arrive) {
    url += "&arrival_time=" + HXRoutingQuery::value(isoDateString(*arrive));
  }
  // Taken from the entry class at the time of the request, not from the provider's own language.
  url += "&lr=" + HXRoutingQuery::value(HXServices::currentLanguage());

  // An empty list counts as none, both in the URL and here, so the route's restrictions are left
  // unset, not set to an empty list.
  auto restrictions = avoid && !avoid->empty() ? avoid : std::nullopt;
  HXGoogleApiDataProvider::dataWithContentsOfURL(
      url, [self, completion, fail, restrictions](auto object, auto error, auto) {
        if (error) return fail(noRouteCausedBy(*error));
        HXError readError;
        // With no object in the reply there is nothing to read, so result is null and the failure
        // below carries readError as it was constructed.
        auto result = object ? platform::readJsonRecord<HXRouteResult>(*object, &readError) : nullptr;
        if (!result) return fail(noRouteCausedBy(readError));
        // A missing status is let through. A status such as "ZERO_RESULTS" fails with that text
        // under "status", even if the reply also holds routes.
        if (result->status() && *result->status() != "OK")
          return fail(noRoute({{"status", *result->status()}}));
        // The rest runs on the main queue, so the route is altered and handed over on one thread.
        // The shared result keeps its routes alive until then.
        DispatchQueue::main().async([self, completion, result, restrictions] {
          if (result->routes().empty() || !result->routes().front()) {
            self->deliver(nullptr, noRoute(), completion);
            return;
          }
          // Only the first route is used; alternatives in the reply are dropped. Leg type and
          // restrictions are set before deliver, so the delegate and the completion see the
          // finished route.
          auto route = result->routes().front();
          setLegTypeForRoute(*route, HXRouteLegTypeMapVendor);
          route->setRestrictions(restrictions);
          self->deliver(route, std::nullopt, completion);
        });
      });
}

void HXRoutingProvider::getGoogleRoutingFrom(const std::string& from, const std::string& to,
                                             const std::string& by, const Avoid& avoid,
                                             HXRouteCompletion completion) {
  // Without times, neither the departure nor the arrival parameter appears in the URL.
  getGoogleRoutingFrom(from, to, by, avoid, std::nullopt, std::nullopt, std::move(completion));
}

void HXRoutingProvider::getGoogleRoutingFrom(const std::string& from, const std::string& to,
                                             const std::string& by, const Avoid& avoid, const Times& depart,
                                             const Times& arrive) {
  getGoogleRoutingFrom(from, to, by, avoid, depart, arrive, HXRouteCompletion());
}

void HXRoutingProvider::getGoogleRoutingFrom(const std::string& from, const std::string& to,
                                             const std::string& by, const Avoid& avoid) {
  getGoogleRoutingFrom(from, to, by, avoid, std::nullopt, std::nullopt);
}

void HXRoutingProvider::processRoute(HXRoute& route) { HXOnlineRoutingService::labelLegs(route, false); }

void HXRoutingProvider::setLegTypeForRoute(HXRoute& route, HXRouteLegType legType) {
  HXOnlineRoutingService::setLegTypeForRoute(route, legType);
}

std::string HXRoutingProvider::isoDateString(platform::WallTime time) {
  return HXRoutingQuery::isoDateString(time);
}

std::string HXRoutingProvider::debugDescription() {
  // Must come first: it may choose a service and update the selection printed below. A provider
  // set to Online under the Auto strategy therefore prints "Auto". Describing a provider can thus
  // create a service, which is why this method is not const.
  auto service = effectiveRoutingService();
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<HXRoutingProvider ") + address + ": solutionId=" + solutionId() +
         ", routingServiceSelection=" +
         HXRoutingServiceSelectionText(routingServiceSelection()).value_or("(null)") + " (" +
         classNameOf(service) + ")>";
}

}  // namespace corvella
