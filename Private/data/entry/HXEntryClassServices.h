#pragma once
// The services object as the entry class installs it: its own state, the providers'
// content lookups, the location index and location service hooks, the route-network
// lookups and on-device routing, image loading through the entry class's image provider
// and the memory cache. What map display and the deployment put in place before
// (display-rule services, backend endpoints, live-data hooks, an on-device routing
// factory of their own) is kept.
#include <functional>
#include <memory>

#include "Private/data/services/HXServices.h"

namespace corvella {

class HXImageProvider;

void HXInstallEntryClassServices(HXServices::EntryClass entryClass,
                                 std::shared_ptr<HXMemoryCache> memoryCache,
                                 std::function<std::shared_ptr<HXImageProvider>()> imageProvider);

}  // namespace corvella
