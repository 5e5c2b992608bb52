#pragma once
// Directions from a street address outside the sample venue to one of its rooms: the
// street part comes from a stand-in for the map vendor's web services on the loopback
// interface (which also answers the backend's distance matrices), the part inside the
// venue from the SDK's own routing on its bundled route network.
#include <filesystem>

// Prints the route's legs and steps, or why there is none.
void printSampleVenueHybridRoute(const std::filesystem::path& resources);
