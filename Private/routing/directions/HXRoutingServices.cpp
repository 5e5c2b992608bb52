/*
 * Connects the routing hooks of HXServices to the route network service and to offline routing.
 * The graph id and cache hooks pass on to HXRouteNetworkService. The offline factory hands out one
 * shared object, which forwards each request to the service kept for its solution id.
 */
#include "Private/routing/directions/HXRoutingServices.h"

#include <map>

#include "Private/routing/network/HXRouteNetworkService.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "platform/foundation/mutex.h"

namespace corvella {
namespace {

// One offline routing service per solution, each made on the solution's first request.
class HXOfflineRoutingPerSolution : public HXRoutingServiceInterface {
 public:
  void getRoute(const HXRouteRequest& request, HXRouteCompletion completion) override {
    // The lock is released once the service is found, so a running request does not hold up
    // lookups for other solutions.
    serviceForSolution(request.solutionId)->getRoute(request, std::move(completion));
  }

 private:
  std::shared_ptr<HXOfflineRoutingService> serviceForSolution(const std::string& solutionId) {
    platform::MutexLock lock(mutex_);
    // The index operator adds a null entry for a new id, which the next line fills.
    auto& service = services_[solutionId];
    if (!service) service = std::make_shared<HXOfflineRoutingService>();
    return service;
  }

  platform::Mutex mutex_;  // services_
  std::map<std::string, std::shared_ptr<HXOfflineRoutingService>> services_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace

void fillRoutingServicesFromRouteNetworkService(HXServices::Routing& routing) {
  routing.routeNetworkGraphIds = [](std::function<void(std::optional<std::vector<std::string>>)> completion) {
    if (!completion) return;
    // Without an API key the completion hears the argument error at once: no list.
    HXRouteNetworkService::getRouteNetworkForCurrentSolutionWithCompletion(
        [completion](std::shared_ptr<HXRouteNetworkData> data, std::optional<HXError>) {
          if (!data) {
            // No list means that loading failed; an empty list means that the data holds no
            // networks.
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

void fillRoutingServicesWithOfflineRouting(HXServices::Routing& routing) {
  // Static, so the services made per solution outlive single requests and are reused by later
  // ones.
  static const auto perSolution = std::make_shared<HXOfflineRoutingPerSolution>();
  routing.makeOfflineRoutingService = []() -> std::shared_ptr<HXRoutingServiceInterface> {
    return perSolution;
  };
}

}  // namespace corvella
