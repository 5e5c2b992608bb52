#pragma once
// Reads the sample venue from the application's offline resources through the SDK's
// records and prints what it holds.
#include <filesystem>
#include <string>

// Prints venues, buildings with their floors, and locations by type; false when the
// resources cannot be read.
bool printSampleVenueSummary(const std::filesystem::path& resources, const std::string& language);
