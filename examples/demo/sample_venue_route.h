#pragma once
// Computes a route on the device through the sample venue's route network, offline, and
// prints its legs and steps.

// From just outside the Nexus Hall entrance to a meeting room upstairs, through the public
// routing provider with the on-device routing service; false when no route came. Call on
// the main thread once the SDK has its key.
bool printSampleVenueOfflineRoute();
