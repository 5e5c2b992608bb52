#pragma once
// Directions from a street address outside the sample venue to one of its rooms: the
// street part comes from the map vendor's web services (which the sample venue's loopback
// backend stands in for, with the backend's distance matrices, when CORVELLA_MAP_VENDOR_API
// names it), the part inside the venue from the SDK's own routing on its bundled route
// network. Needs the network.

// Prints the route's legs and steps, or why there is none. Call on the main thread once
// the SDK has its key.
void printSampleVenueHybridRoute();
