#pragma once
// The location service's own variants of the source operations, which run on its core
// queue. Only the location service implements them.
#include <cstdint>
#include <memory>
#include <vector>

#include "Public/data/locations/HXLocationSource.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLocationSourceInternal {
 public:
  virtual ~HXLocationSourceInternal() = default;
  virtual std::vector<std::shared_ptr<HXLocation>> iGetLocations() = 0;
  virtual void iAddLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) = 0;
  virtual void iRemoveLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) = 0;
  virtual HXLocationSourceStatus iStatus() = 0;
  virtual std::int64_t iSourceId() = 0;
};

}  // namespace corvella
