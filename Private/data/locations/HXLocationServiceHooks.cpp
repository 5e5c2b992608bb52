/*
 * Builds the location hooks by taking those of the location index and adding the filter search and
 * the revision from a location service.
 */
#include "Private/data/locations/HXLocationServiceHooks.h"

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Public/data/locations/HXLocationService.h"

namespace corvella {

HXServices::Locations HXLocationServiceHooks(std::shared_ptr<HXLocationService> service) {
  HXServices::Locations hooks = HXLocationSourceIndex::serviceHooks();
  hooks.locationsUsingFilters = [service](const std::vector<HXFilter>& filters) {
    // The shared service is looked up when the hook runs, not when the hooks are built.
    return (service ? service : HXLocationService::sharedInstance())->getLocationsUsingFilters(filters);
  };
  hooks.locationsRevision = [service] {
    return (service ? service : HXLocationService::sharedInstance())->locationsRevision();
  };
  return hooks;
}

}  // namespace corvella
