#pragma once
// Directions from a street address outside the sample venue to one of its rooms: the
// street part comes from the map vendor's web services (which the sample venue's loopback
// backend stands in for, with the backend's distance matrices), the part inside the venue
// from the SDK's own routing on its bundled route network. Needs the network.
#include <filesystem>
#include <string>

// Prints the route's legs and steps, or why there is none; `mapVendorUrl` is where the map
// vendor's services answer ("http://host:port/").
void printSampleVenueHybridRoute(const std::filesystem::path& resources, std::string mapVendorUrl);
