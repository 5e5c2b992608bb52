/*
 * Runs one directions request from argument check to delivery. routingFrom stores the handler,
 * starts the timeout and queues startRequest, which resets the slots, loads the route networks and
 * hands them to analyse on a background queue. The request ends through markEnded, which lets only
 * the first caller through, so a timeout, a cancel and a late failure cannot each report a result.
 * Two mutexes split the state: answersMutex_ guards the slots and the ended flag, mutex_ the
 * request's settings, handler and timer. Neither is recursive, which is why the methods below
 * close one locked block before calling others that lock again.
 */
#include "Private/routing/directions/HXDirectionsServiceImpl.h"

#include <atomic>
#include <utility>

#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/services/HXServices.h"
#include "Private/routing/network/HXRouteNetworkService.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/parameter_check.h"

namespace corvella {

namespace {

using platform::DispatchQueue;

constexpr char kEntryOperation[] = "routingFrom";

std::atomic<std::uint64_t>& maxElements() {
  // A function-local static is set up on first use, whatever the order of static initialisation.
  // It is atomic because the limit is shared by all requests and may change while some are
  // running.
  static std::atomic<std::uint64_t> limit{
      HXDirectionsServiceImpl::kDefaultMaxElementsPerGoogleDistanceMatrixRequest};
  return limit;
}

template <class Items, class Text>
std::string joined(const Items& items, Text text) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ",";
    out += text(item);
  }
  return out;
}

// The first failed argument condition, or none.
const char* failedCondition(const std::shared_ptr<HXLocation>& origin,
                            const std::shared_ptr<HXLocation>& destination) {
  // The order matters: both pointers must be known to be set before their geometry is read.
  if (!origin) return "origin";
  if (!destination) return "destination";
  if (!origin->geometry()) return "origin.geometry";
  if (!destination->geometry()) return "destination.geometry";
  return nullptr;
}

}  // namespace

std::shared_ptr<HXDirectionsServiceImpl> HXDirectionsServiceImpl::init() {
  return initWithCorvellaSolutionId(HXServices::currentAPIKey(), HXServices::currentGoogleAPIKey());
}

std::shared_ptr<HXDirectionsServiceImpl> HXDirectionsServiceImpl::initWithCorvellaSolutionId(
    std::optional<std::string> solutionId, std::optional<std::string> googleApiKey) {
  // The constructor is private, out of reach for make_shared, so the object is created with new.
  std::shared_ptr<HXDirectionsServiceImpl> engine(new HXDirectionsServiceImpl());
  engine->setSolutionId(std::move(solutionId));
  engine->setGoogleApiKey(std::move(googleApiKey));
  engine->setLanguage(HXServices::currentLanguage());
  auto distanceMatrix = std::make_shared<HXDistanceMatrixProvider>();
  // The setters above ran before the engine had providers and could not pass anything on, so the
  // providers get their values here by hand.
  distanceMatrix->setSolutionId(engine->solutionId());
  distanceMatrix->setGoogleApiKey(engine->googleApiKey());
  auto routingProvider = HXRoutingProvider::initWithCorvellaSolutionId(engine->solutionId().value_or(""),
                                                                       engine->googleApiKey().value_or(""));
  routingProvider->setLanguage(engine->language().value_or(""));
  platform::MutexLock lock(engine->mutex_);
  engine->distanceMatrix_ = std::move(distanceMatrix);
  engine->routingProvider_ = std::move(routingProvider);
  return engine;
}

std::shared_ptr<HXDirectionsServiceImpl> HXDirectionsServiceImpl::forService(
    const HXDirectionsService& service) {
  auto engine = init();
  auto solutionId = service.solutionId();
  // Setting the values again, rather than only in init, passes the service's own id and key on to
  // the two providers that init has already attached.
  engine->setSolutionId(solutionId ? std::move(solutionId) : HXServices::currentAPIKey());
  auto language = service.language();
  engine->setLanguage(language ? std::move(language) : HXServices::currentLanguage());
  auto googleApiKey = service.googleApiKey();
  engine->setGoogleApiKey(googleApiKey ? std::move(googleApiKey) : HXServices::currentGoogleAPIKey());
  engine->setDelegate(service.delegate());
  engine->setRequestTimeout(service.requestTimeout());
  return engine;
}

std::uint64_t HXDirectionsServiceImpl::maxElementsPerGoogleDistanceMatrixRequest() {
  return maxElements().load();
}

void HXDirectionsServiceImpl::setMaxElementsPerGoogleDistanceMatrixRequest(std::uint64_t limit) {
  maxElements().store(limit);
}

std::pair<std::uint64_t, std::uint64_t> HXDirectionsServiceImpl::matrixSize(
    std::uint64_t originEntryPoints, std::uint64_t destinationEntryPoints) {
  return HXDistanceMatrixProvider::matrixSizeWithinLimit(originEntryPoints, destinationEntryPoints,
                                                         maxElementsPerGoogleDistanceMatrixRequest());
}

void HXDirectionsServiceImpl::setSolutionId(std::optional<std::string> solutionId) {
  platform::MutexLock lock(mutex_);
  solutionId_ = std::move(solutionId);
  // The providers are still null while initWithCorvellaSolutionId makes its first calls. The
  // routing provider takes a plain string, so a missing id reaches it as empty text.
  if (distanceMatrix_) distanceMatrix_->setSolutionId(solutionId_);
  if (routingProvider_) routingProvider_->setSolutionId(solutionId_.value_or(""));
}

std::optional<std::string> HXDirectionsServiceImpl::solutionId() const {
  platform::MutexLock lock(mutex_);
  return solutionId_;
}

void HXDirectionsServiceImpl::setGoogleApiKey(std::optional<std::string> key) {
  platform::MutexLock lock(mutex_);
  googleApiKey_ = std::move(key);
  if (distanceMatrix_) distanceMatrix_->setGoogleApiKey(googleApiKey_);
  if (routingProvider_) routingProvider_->setGoogleApiKey(googleApiKey_.value_or(""));
}

std::optional<std::string> HXDirectionsServiceImpl::googleApiKey() const {
  platform::MutexLock lock(mutex_);
  return googleApiKey_;
}

void HXDirectionsServiceImpl::setLanguage(std::optional<std::string> language) {
  platform::MutexLock lock(mutex_);
  // Unlike the id and the key, the language is not passed on: the routing provider keeps the one
  // it got at construction.
  language_ = std::move(language);
}

std::optional<std::string> HXDirectionsServiceImpl::language() const {
  platform::MutexLock lock(mutex_);
  return language_;
}

void HXDirectionsServiceImpl::setDelegate(std::weak_ptr<HXRoutingProviderDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

std::weak_ptr<HXRoutingProviderDelegate> HXDirectionsServiceImpl::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_;
}

void HXDirectionsServiceImpl::setRequestTimeout(platform::Duration timeout) {
  platform::MutexLock lock(mutex_);
  requestTimeout_ = timeout;
}

platform::Duration HXDirectionsServiceImpl::requestTimeout() const {
  platform::MutexLock lock(mutex_);
  return requestTimeout_;
}

std::map<std::string, std::string> HXDirectionsServiceImpl::loggingParameters() const {
  platform::MutexLock lock(mutex_);
  // Returns a copy made under the lock, so the caller can read it while the request goes on
  // writing its own map.
  return loggingParameters_;
}

std::string HXDirectionsServiceImpl::travelMode() const {
  platform::MutexLock lock(mutex_);
  return request_.travelMode;
}

void HXDirectionsServiceImpl::setTravelMode(std::string travelMode) {
  platform::MutexLock lock(mutex_);
  request_.travelMode = std::move(travelMode);
}

void HXDirectionsServiceImpl::setCurrentHandler(HXRouteCompletion completion) {
  // The completion is wrapped so that tell may run on whichever thread ends the request while the
  // completion runs on the main queue. With an empty completion the handler stays empty too,
  // replacing an earlier one, and tell skips it.
  Handler handler;
  if (completion) {
    handler = [completion = std::move(completion)](std::shared_ptr<HXRoute> route,
                                                   std::optional<HXError> error) {
      DispatchQueue::main().async(
          [completion, route = std::move(route), error = std::move(error)] { completion(route, error); });
    };
  }
  platform::MutexLock lock(mutex_);
  currentHandler_ = std::move(handler);
}

void HXDirectionsServiceImpl::routingFrom(const std::shared_ptr<HXLocation>& origin,
                                          const std::shared_ptr<HXLocation>& destination,
                                          const std::string& by, const Avoid& avoid, const Times& depart,
                                          const Times& arrive, const std::optional<HXUserRoles>& userRoles,
                                          HXRouteCompletion completion) {
  if (const char* condition = failedCondition(origin, destination)) {
    const auto message = platform::invalidParameterMessage(condition, kEntryOperation, __FILE__, __LINE__);
    platform::devLog(message, platform::LogLevel::Error);
    if (completion) {
      const auto error = HXSDKError(HXErrorCode::InvalidParameter, {{"msg", message}});
      DispatchQueue::main().async(
          [completion = std::move(completion), error] { completion(nullptr, error); });
    }
    // Leaves before the handler is stored or the timer started, so a refused request has nothing
    // to end later and its delegate hears nothing.
    return;
  }
  // Must come before scheduleTimeout: a timer that fired first would end the request with no
  // handler to tell.
  setCurrentHandler(std::move(completion));
  {
    platform::MutexLock lock(mutex_);
    // Missing and empty lists add no parameter; two avoid entries "steps" and "ladder" are kept as
    // "steps,ladder".
    if (userRoles && !userRoles->empty())
      loggingParameters_["user_roles"] =
          joined(*userRoles, [](const auto& role) { return role ? role->userRoleName() : std::string(); });
    if (avoid && !avoid->empty())
      loggingParameters_["avoid"] = joined(*avoid, [](const std::string& entry) { return entry; });
  }
  HXRouteRequest request;
  // Coordinates and floors are read here, on the caller's thread, so the request carries its own
  // values into the background work.
  request.from = origin->geometry()->getCoordinate();
  request.fromFloor = origin->geometry()->zIndex();
  request.to = destination->geometry()->getCoordinate();
  request.toFloor = destination->geometry()->zIndex();
  request.travelMode = by;
  request.avoid = avoid;
  request.departureTime = depart;
  request.arrivalTime = arrive;
  request.userRoles = userRoles;
  // The clock starts before the work is queued, so time spent waiting for a background thread
  // counts towards the timeout.
  scheduleTimeout();
  DispatchQueue::global().async(
      [self = shared_from_this(), origin, destination, request = std::move(request)]() mutable {
        self->startRequest(std::move(origin), std::move(destination), std::move(request));
      });
}

void HXDirectionsServiceImpl::scheduleTimeout() {
  const auto call =
      platform::DelayedCall::schedule(DispatchQueue::global(), requestTimeout(), [self = shared_from_this()] {
        self->endWithError(HXSDKError(
            HXErrorCode::NoRoute,
            {{"msg", std::string("The directions request timed out")},
             {HXUnderlyingErrorKey,
              std::make_shared<const HXError>(platform::HXURLErrorDomain, platform::HXURLError::TimedOut)}}));
      });
  // Locked only now because requestTimeout() above takes mutex_ itself.
  platform::MutexLock lock(mutex_);
  timeout_ = call;
}

void HXDirectionsServiceImpl::cancel() {
  // Shares the NoRoute code with the timeout; the underlying error tells the two apart. Work
  // already under way is not stopped, but its answers find the request ended and are dropped.
  endWithError(HXSDKError(
      HXErrorCode::NoRoute,
      {{"msg", std::string("The directions request was cancelled")},
       {HXUnderlyingErrorKey,
        std::make_shared<const HXError>(platform::HXURLErrorDomain, platform::HXURLError::Cancelled)}}));
}

void HXDirectionsServiceImpl::startRequest(std::shared_ptr<HXLocation> origin,
                                           std::shared_ptr<HXLocation> destination, HXRouteRequest request) {
  {
    platform::MutexLock answers(answersMutex_);
    // Only the slots are reset. The ended flag stays as it is, so a cancel or timeout that came
    // before this work started still holds.
    routes_.clear();
    matrixResults_.clear();
  }
  // Only missing roles are replaced by the entry class's; an empty list from the caller is kept as
  // a deliberate choice of no roles.
  if (!request.userRoles) {
    const auto entryRoles = HXServices::current()->entryClass.userRoles;
    request.userRoles = entryRoles ? entryRoles() : HXUserRoles{};
  }
  {
    platform::MutexLock lock(mutex_);
    origin_ = std::move(origin);
    destination_ = std::move(destination);
    request_ = std::move(request);
    originEntryPointStringsGoogle_.clear();
    destinationEntryPointStringsGoogle_.clear();
  }
  // solutionId() locks mutex_, so this call has to stay outside the block above.
  HXRouteNetworkService::getRouteNetworkForSolution(
      solutionId(), [self = shared_from_this()](std::shared_ptr<HXRouteNetworkData> networks,
                                                std::optional<HXError> error) {
        // A load failure ends the request as NoRoute, with the loader's error as its cause when
        // there is one.
        if (!networks) {
          HXUserInfo cause;
          if (error) cause[HXUnderlyingErrorKey] = std::make_shared<const HXError>(std::move(*error));
          self->endWithError(HXSDKError(HXErrorCode::NoRoute, std::move(cause)));
          return;
        }
        // Moves the analysis off the thread that delivered the networks. The captured pointer
        // keeps the data alive while analyse works on a reference to it.
        DispatchQueue::global().async([self, networks] { self->analyse(*networks); });
      });
}

void HXDirectionsServiceImpl::layOutRouteSlots(std::size_t count) {
  platform::MutexLock answers(answersMutex_);
  // A null slot means that no answer has come yet. Assigning replaces the whole layout, so it must
  // be done before the parts' answers arrive, or these fall outside it and are dropped.
  routes_.assign(count, nullptr);
}

void HXDirectionsServiceImpl::layOutMatrixSlots(std::size_t count) {
  platform::MutexLock answers(answersMutex_);
  matrixResults_.assign(count, nullptr);
  // Results and shapes are sized together so that one slot number is valid in both lists.
  matrixShapes_.assign(count, {0, 0});
}

// The caller must hold answersMutex_; otherwise two threads could both see the flag unset and both
// go on to deliver.
bool HXDirectionsServiceImpl::markEnded() {
  if (ended_) return false;
  ended_ = true;
  return true;
}

void HXDirectionsServiceImpl::tell(const std::shared_ptr<HXRoute>& route,
                                   const std::optional<HXError>& error) {
  Handler handler;
  std::weak_ptr<HXRoutingProviderDelegate> delegate;
  platform::DelayedCall timeout;
  {
    // Handler, delegate and timer are copied under the lock and used after its release, so code
    // they run can call the accessors without blocking on mutex_.
    platform::MutexLock lock(mutex_);
    handler = currentHandler_;
    delegate = delegate_;
    timeout = timeout_;
  }
  timeout.cancel();
  // The handler queues its block on the main queue before the delegate's block is queued below; as
  // that queue is serial, the completion runs first.
  if (handler) handler(route, error);
  // This test only saves queueing a block nobody would hear. The block holds a weak pointer and
  // locks it again, because the delegate may be gone by then. After an error the delegate receives
  // a null route.
  if (delegate.lock()) {
    DispatchQueue::main().async([delegate, route] {
      if (auto listener = delegate.lock()) listener->onRouteResultReady(route);
    });
  }
}

// Must not be called with answersMutex_ held, since it takes that lock itself. The lock is
// released again before tell runs.
void HXDirectionsServiceImpl::endWithError(const HXError& error) {
  {
    platform::MutexLock answers(answersMutex_);
    if (!markEnded()) return;
  }
  tell(nullptr, error);
}

void HXDirectionsServiceImpl::deliverDirectly(std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
  {
    platform::MutexLock answers(answersMutex_);
    if (!markEnded()) return;
  }
  // An answer with neither route nor error becomes NoRoute, so the completion is not left with two
  // empty values.
  if (!route && !error) error = HXSDKError(HXErrorCode::NoRoute);
  tell(route, error);
}

void HXDirectionsServiceImpl::storeRoutePart(std::size_t slot, std::shared_ptr<HXRoute> route,
                                             std::optional<HXError> error) {
  // One failed part ends the whole request, and an error counts even when a route came with it.
  // This happens before the lock below because endWithError takes the same one.
  if (error || !route) {
    endWithError(error.value_or(HXSDKError(HXErrorCode::NoRoute)));
    return;
  }
  platform::MutexLock answers(answersMutex_);
  // The first answer for a slot stays. With 3 slots, an answer for slot 3 or a second one for slot
  // 0 is dropped.
  if (ended_ || slot >= routes_.size() || routes_[slot]) return;
  routes_[slot] = std::move(route);
  // Runs with answersMutex_ still held, so it must not call endWithError or deliverDirectly, which
  // would wait for that lock forever.
  onRouteResultsReady();
}

}  // namespace corvella
