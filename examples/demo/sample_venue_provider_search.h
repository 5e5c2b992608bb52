#pragma once
// Searches the SDK's current content the way an application does: through the entry
// class's locations provider, answered on the main queue by the location service, which
// loads the SDK's default location source on the first search.

// Prints each search's best hits once, with their type, building and floor in the content
// language, and the toilets nearest to the library with their distance; false when a
// search got no answer. Call on the main thread once the SDK has its key.
bool printSampleVenueProviderSearches();
