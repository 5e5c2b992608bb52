/*
 * Fills entries of the routing services table with functions that forward to the route network
 * service, so users of the table need not know that service.
 */
#include "Private/routing/HXRoutingServices.h"

#include "Private/routing/HXRouteNetworkService.h"

namespace corvella {

void fillRoutingServicesFromRouteNetworkService(HXServices::Routing& routing) {
  routing.routeNetworkGraphIds = [](std::function<void(std::optional<std::vector<std::string>>)> completion) {
    if (!completion) return;
    // Without an API key the completion hears the argument error at once: no list.
    HXRouteNetworkService::getRouteNetworkForCurrentSolutionWithCompletion(
        [completion](std::shared_ptr<HXRouteNetworkData> data, std::optional<HXError>) {
          // No data is reported as no list at all, which differs from the empty list given for a
          // document that holds no networks.
          if (!data) {
            completion(std::nullopt);
            return;
          }
          std::vector<std::string> graphIds;
          for (const auto& network : data->networks()) graphIds.push_back(network->graphId());
          completion(std::move(graphIds));
        });
  };
  routing.hasCachedRouteNetworks = [](const std::string& solutionId) {
    return HXRouteNetworkService::isCachedDataAvailableForSolutionId(solutionId);
  };
}

}  // namespace corvella
