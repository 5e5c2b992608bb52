#pragma once
// Searches the sample venue the way an application does: through the locations provider,
// answered on the main queue by the location service, which loads the SDK's default
// location source from the application's offline resources on the first search.
#include <filesystem>
#include <string>

// Gives the SDK the sample venue's own API key (its offline resources belong to it),
// offline, and prints the best hits of a few searches; false when a search got no answer.
bool printSampleVenueProviderSearches(const std::filesystem::path& resources, const std::string& language);
