#pragma once
// The sample venue's offline resources as the demo reads them, and what the SDK serves of
// the current key's content.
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

// Prints the current solution, its venues, buildings with their floors and locations by
// type, as the SDK's providers and default location source serve them; false when they
// cannot. Call on the main thread once the SDK has the key.
bool printContentSummary();
