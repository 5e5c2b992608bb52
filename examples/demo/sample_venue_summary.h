#pragma once
// Reads the sample venue from the application's offline resources through the SDK's
// records and prints what it holds.
#include <cstddef>
#include <filesystem>
#include <string>

// The language of the sample venue's content: the wanted one when the resources offer
// it, else English.
std::string sampleVenueLanguage(const std::filesystem::path& resources, const std::string& wantedLanguage);

// The text of one offline file, named after the sync endpoint and the language; "" when
// it cannot be read.
std::string readSampleVenueFile(const std::filesystem::path& resources, const std::string& endpoint,
                                const std::string& language);

// The text followed by spaces up to `width` characters, counted as characters rather than
// bytes so that accented names line up in columns.
std::string padded(const std::string& text, std::size_t width);

// Prints venues, buildings with their floors, and locations by type; false when the
// resources cannot be read.
bool printSampleVenueSummary(const std::filesystem::path& resources, const std::string& language);
