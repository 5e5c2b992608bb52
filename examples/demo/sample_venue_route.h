#pragma once
// Computes a route on the device through the sample venue's route network, offline, and
// prints its legs and steps.
#include <filesystem>
#include <string>

// Installs, unless the SDK's services have one, the location service's filter search as
// routing reaches it, over the sample venue's locations in the location core.
void provideSampleVenueRoomLookup(const std::filesystem::path& resources, const std::string& language);

// From just outside the Nexus Hall entrance to the meeting room "Genève" two floors up;
// false when no route came.
bool printSampleVenueOfflineRoute(const std::filesystem::path& resources, const std::string& language);
