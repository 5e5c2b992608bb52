#pragma once
// The content lookups the other subsystems reach through the services object, answered by
// the providers. The entry class fills its services with these when it installs them
// (it keeps the memory cache itself: HXServices::Content::memoryCache).
#include "Private/data/services/HXServices.h"

namespace corvella {

// Sets `currentSolution` (the current API key's solution in the current language, as the
// solution provider last loaded it into memory), `solution` (a fetch through a new
// solution provider; none on an error), `venueAtPoint` (the venue provider's lookup in
// memory) and `appDataLoggingConfig` (the logging configuration of the current API key's
// app data in the current language, fetched through a new app-data provider; none on an
// error).
void fillContentServicesFromProviders(HXServices::Content& content);

}  // namespace corvella
