#pragma once
// Tests install the SDK's services as the entry class will: the whole object at once,
// and the built-in one again when they are done.
#include <functional>

#include "Private/data/services/HXServices.h"

namespace corvella::testing {

// Installs the services in place now, with `change` made to them.
inline void installServices(const std::function<void(HXServices&)>& change) {
  HXServices services = *HXServices::current();
  change(services);
  HXServices::install(std::move(services));
}

// Installs services for one test and resets them when it goes.
class ScopedServices {
 public:
  explicit ScopedServices(const std::function<void(HXServices&)>& change) { installServices(change); }
  ~ScopedServices() { HXServices::reset(); }
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;
};

}  // namespace corvella::testing
