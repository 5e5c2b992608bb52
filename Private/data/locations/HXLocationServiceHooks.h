#pragma once
// The location hooks of the services object as the entry class installs them: the
// location index's (readable keys, clearing per API key) and the location service's
// synchronous filter search.
#include <memory>

#include "Private/data/services/HXServices.h"

namespace corvella {

class HXLocationService;

// The hooks, the filter search answered by `service`, or by the shared location service
// when none is given.
HXServices::Locations HXLocationServiceHooks(std::shared_ptr<HXLocationService> service = nullptr);

}  // namespace corvella
