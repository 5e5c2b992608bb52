#pragma once
// Computes a route on the device through the sample venue's route network, offline, and
// prints its legs and steps.
#include <memory>

#include "Public/routing/HXRoute.h"

// From just outside the Nexus Hall entrance to a meeting room upstairs, through the public
// routing provider with the on-device routing service: the route, or none when none came.
// Call on the main thread once the SDK has its key.
std::shared_ptr<corvella::HXRoute> printSampleVenueOfflineRoute();
