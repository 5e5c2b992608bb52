/*
 * Starts one HXDirectionsServiceImpl per routing call and keeps the settings shared by those
 * calls. The query forms unpack their fields into routingFrom, which creates the request, records
 * it for cancel() and then starts it. One mutex guards the settings and the list of requests, and
 * it is released before a request is started or cancelled.
 */
#include "Public/routing/HXDirectionsService.h"

#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXDirectionsServiceImpl.h"
#include "platform/foundation/mutex.h"

namespace corvella {

HXDirectionsService::HXDirectionsService()
    : solutionId_(HXServices::currentAPIKey()), googleApiKey_(HXServices::currentGoogleAPIKey()) {}

void HXDirectionsService::routingWithQuery(const HXDirectionsQuery& query) {
  routingWithQuery(query, nullptr);
}

void HXDirectionsService::routingWithQuery(const HXDirectionsQuery& query, HXRouteCompletion completion) {
  // The query keeps its mode as a plain integer, so it is cast back to the enumeration before
  // being turned into text.
  routingFrom(query.origin(), query.destination(),
              getTravelModeString(static_cast<HXTravelMode>(query.travelMode())), query.avoidWayTypes(),
              query.departure(), query.arrival(), query.userRoles(), std::move(completion));
}

void HXDirectionsService::routingFrom(const std::shared_ptr<HXLocation>& from,
                                      const std::shared_ptr<HXLocation>& to, const std::string& by,
                                      const Avoid& avoid, const Times& depart, const Times& arrive,
                                      const std::optional<HXUserRoles>& userRoles,
                                      HXRouteCompletion completion) {
  // The request is given this service, whose getters take mutex_, so it is created before the lock
  // is held.
  auto request = HXDirectionsServiceImpl::forService(*this);
  {
    platform::MutexLock lock(mutex_);
    // Finished requests leave expired entries behind. Dropping them on each call keeps the list
    // from growing with every route ever asked for.
    std::erase_if(requests_, [](const auto& made) { return made.expired(); });
    requests_.push_back(request);
  }
  // The request is already listed when it starts, so a cancel() from another thread can find it.
  // The local pointer keeps it alive during this call.
  request->routingFrom(from, to, by, avoid, depart, arrive, userRoles, std::move(completion));
}

void HXDirectionsService::cancel() {
  std::vector<std::weak_ptr<HXDirectionsServiceImpl>> requests;
  {
    platform::MutexLock lock(mutex_);
    // Taking the whole list lets the requests be cancelled outside the lock, so code they run may
    // use this service again. A second cancel() does not see these requests again.
    requests.swap(requests_);
  }
  for (const auto& made : requests)
    if (auto request = made.lock()) request->cancel();
}

platform::Duration HXDirectionsService::requestTimeout() const {
  platform::MutexLock lock(mutex_);
  return requestTimeout_;
}

void HXDirectionsService::setRequestTimeout(platform::Duration timeout) {
  platform::MutexLock lock(mutex_);
  // A time-out of -5 seconds or of zero becomes 60 seconds; one millisecond is kept.
  requestTimeout_ = timeout > platform::Duration::zero() ? timeout : kDefaultRequestTimeout;
}

std::weak_ptr<HXRoutingProviderDelegate> HXDirectionsService::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_;
}

void HXDirectionsService::setDelegate(std::weak_ptr<HXRoutingProviderDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

std::optional<std::string> HXDirectionsService::solutionId() const {
  platform::MutexLock lock(mutex_);
  return solutionId_;
}

void HXDirectionsService::setSolutionId(std::optional<std::string> solutionId) {
  platform::MutexLock lock(mutex_);
  solutionId_ = std::move(solutionId);
}

std::optional<std::string> HXDirectionsService::googleApiKey() const {
  platform::MutexLock lock(mutex_);
  return googleApiKey_;
}

void HXDirectionsService::setGoogleApiKey(std::optional<std::string> key) {
  platform::MutexLock lock(mutex_);
  googleApiKey_ = std::move(key);
}

std::optional<std::string> HXDirectionsService::language() const {
  platform::MutexLock lock(mutex_);
  return language_;
}

void HXDirectionsService::setLanguage(std::optional<std::string> language) {
  platform::MutexLock lock(mutex_);
  language_ = std::move(language);
}

std::uint64_t HXDirectionsService::maxElementsPerGoogleDistanceMatrixRequest() {
  return HXDirectionsServiceImpl::maxElementsPerGoogleDistanceMatrixRequest();
}

void HXDirectionsService::setMaxElementsPerGoogleDistanceMatrixRequest(std::uint64_t maxElements) {
  HXDirectionsServiceImpl::setMaxElementsPerGoogleDistanceMatrixRequest(maxElements);
}

}  // namespace corvella
