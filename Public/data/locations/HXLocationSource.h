#pragma once
// Where the location service gets locations from. A source holds a list of locations,
// reports a status and tells its observers when locations were added or changed, when
// locations left the list and when its status changed. The SDK's own source serves the
// solution's locations (HXCorvellaLocationSource); an application may add sources of
// its own. A source may call its observers on any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "platform/foundation/export.h"

namespace corvella {

// A source's status; the same numbers travel into the location core.
using HXLocationSourceStatus = std::int64_t;
// The last synchronisation ended without error and no other one runs.
inline constexpr HXLocationSourceStatus HXLocationSourceStatusReady = 0;
// The last synchronisation ended with an error.
inline constexpr HXLocationSourceStatus HXLocationSourceStatusFailed = 1;
// A synchronisation runs.
inline constexpr HXLocationSourceStatus HXLocationSourceStatusSynchronising = 2;
// Nothing was synchronised yet.
inline constexpr HXLocationSourceStatus HXLocationSourceStatusNotInitialised = 3;
// Reported only by the location service: it took in its sources' locations.
inline constexpr HXLocationSourceStatus HXLocationSourceStatusAvailable = 4;

class HXLocationsObserver;

class CORVELLA_EXPORT HXLocationSource {
 public:
  virtual ~HXLocationSource() = default;
  // The source's current locations.
  virtual std::vector<std::shared_ptr<HXLocation>> getLocations() = 0;
  // From now on the observer is told of changes (held weakly).
  virtual void addLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) = 0;
  virtual void removeLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) = 0;
  virtual HXLocationSourceStatus status() = 0;
  // Tells the source apart from other sources.
  virtual std::int32_t sourceId() = 0;
};

class CORVELLA_EXPORT HXLocationsObserver {
 public:
  virtual ~HXLocationsObserver() = default;
  // These locations are new or changed.
  virtual void onLocationsUpdate(const std::vector<std::shared_ptr<HXLocation>>& locations,
                                 const std::shared_ptr<HXLocationSource>& source) = 0;
  // The locations with these ids (`locationId`) are gone.
  virtual void onLocationsDelete(const std::vector<std::string>& locationIds,
                                 const std::shared_ptr<HXLocationSource>& source) = 0;
  virtual void onStatusChange(HXLocationSourceStatus status,
                              const std::shared_ptr<HXLocationSource>& source) = 0;
};

}  // namespace corvella
