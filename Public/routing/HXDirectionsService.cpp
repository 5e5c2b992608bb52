#include "Public/routing/HXDirectionsService.h"

#include "Private/data/services/HXServices.h"
#include "Private/routing/HXDirectionsServiceImpl.h"

namespace corvella {

HXDirectionsService::HXDirectionsService()
    : solutionId_(HXServices::currentAPIKey()), googleApiKey_(HXServices::currentGoogleAPIKey()) {}

void HXDirectionsService::routingWithQuery(const HXDirectionsQuery& query) {
  routingWithQuery(query, nullptr);
}

void HXDirectionsService::routingWithQuery(const HXDirectionsQuery& query, HXRouteCompletion completion) {
  routingFrom(query.origin(), query.destination(),
              getTravelModeString(static_cast<HXTravelMode>(query.travelMode())), query.avoidWayTypes(),
              query.departure(), query.arrival(), query.userRoles(), std::move(completion));
}

void HXDirectionsService::routingFrom(const std::shared_ptr<HXLocation>& from,
                                      const std::shared_ptr<HXLocation>& to, const std::string& by,
                                      const Avoid& avoid, const Times& depart, const Times& arrive,
                                      const std::optional<HXUserRoles>& userRoles,
                                      HXRouteCompletion completion) {
  HXDirectionsServiceImpl::forService(*this)->routingFrom(from, to, by, avoid, depart, arrive, userRoles,
                                                          std::move(completion));
}

std::uint64_t HXDirectionsService::maxElementsPerGoogleDistanceMatrixRequest() {
  return HXDirectionsServiceImpl::maxElementsPerGoogleDistanceMatrixRequest();
}

void HXDirectionsService::setMaxElementsPerGoogleDistanceMatrixRequest(std::uint64_t maxElements) {
  HXDirectionsServiceImpl::setMaxElementsPerGoogleDistanceMatrixRequest(maxElements);
}

}  // namespace corvella
