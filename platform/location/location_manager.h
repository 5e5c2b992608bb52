#pragma once
// The application's location manager, as the SDK asks it for beacon regions. Linux has no
// Bluetooth region monitoring of its own: an application that has beacon ranging (its own
// Bluetooth scanner, a companion device) implements this interface and reports the
// regions it finds entered to the SDK itself (HXNotificationsHelper locationManager).
// The SDK calls it from any thread.
#include "platform/foundation/export.h"
#include "platform/location/beacon_region.h"

namespace corvella::platform {

class CORVELLA_EXPORT LocationManager {
 public:
  virtual ~LocationManager() = default;
  // Starts watching the region; a region with the identifier of one already watched takes
  // its place.
  virtual void startMonitoring(const BeaconRegion& region) = 0;
  // Stops watching the region (by its identifier); one not watched is ignored.
  virtual void stopMonitoring(const BeaconRegion& region) = 0;
  // Asks the user to allow positions while the application is in the background too. A
  // manager that has no such permission leaves this as it is: it does nothing.
  virtual void requestAlwaysAuthorization() {}
};

}  // namespace corvella::platform
