#pragma once
// The routing lookups the other subsystems reach through the services object, answered
// by the route-network service. The entry class fills its services with these when it
// installs them.
#include "Private/data/services/HXServices.h"

namespace corvella {

// Sets `routeNetworkGraphIds` (the graph ids of the current solution's route networks, in
// document order; no list when the networks cannot be had) and `hasCachedRouteNetworks`
// (whether the solution's data set holds the route-network document).
void fillRoutingServicesFromRouteNetworkService(HXServices::Routing& routing);

// Sets `makeOfflineRoutingService`: every routing provider gets the one process-wide front
// that keeps an offline routing service per solution and hands each request to its
// solution's service, so a solution's networks are set up once and reused across
// directions requests.
void fillRoutingServicesWithOfflineRouting(HXServices::Routing& routing);

}  // namespace corvella
