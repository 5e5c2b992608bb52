/*
 * Builds a complete services object from the entry class's parts and from what is already
 * installed, then installs it in a single step, so that no half-filled object becomes current.
 */
#include "Private/data/entry/HXEntryClassServices.h"

#include "Private/data/entry/HXImageLoadingServices.h"
#include "Private/data/livedata/HXLiveDataServices.h"
#include "Private/data/locations/HXLocationServiceHooks.h"
#include "Private/data/providers/HXContentServices.h"
#include "Private/routing/directions/HXRoutingServices.h"

namespace corvella {

void HXInstallEntryClassServices(HXServices::EntryClass entryClass,
                                 std::shared_ptr<HXMemoryCache> memoryCache,
                                 std::function<std::shared_ptr<HXImageProvider>()> imageProvider) {
  // Read before anything is installed, since the new object replaces this one and the parts to
  // keep are copied from it.
  const auto installed = HXServices::current();
  HXServices services;
  services.entryClass = std::move(entryClass);
  fillContentServicesFromProviders(services.content);
  services.content.memoryCache = std::move(memoryCache);
  services.locations = HXLocationServiceHooks();
  fillRoutingServicesFromRouteNetworkService(services.routing);
  // A factory installed before (a test's) stays; otherwise own routing runs on the device.
  if (installed->routing.makeOfflineRoutingService)
    services.routing.makeOfflineRoutingService = installed->routing.makeOfflineRoutingService;
  else
    fillRoutingServicesWithOfflineRouting(services.routing);
  // Hooks installed before (a test's) stay; otherwise the live-data manager's.
  services.liveData = installed->liveData;
  // updateSubscriptions alone decides: when it is unset, both hooks come from the manager, even if
  // the other one was installed.
  if (!services.liveData.updateSubscriptions) fillLiveDataServicesFromManager(services.liveData);
  services.displayRules = installed->displayRules;
  services.backend = installed->backend;
  // Must follow the copy of displayRules, which it wraps; done earlier, that copy would overwrite
  // the wrapper.
  HXInstallImageLoading(services, std::move(imageProvider));
  HXServices::install(std::move(services));
}

}  // namespace corvella
