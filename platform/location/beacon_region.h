#pragma once
// A Bluetooth beacon region: the beacons of one proximity UUID, major and minor number,
// under an identifier of the monitor's choosing (the identifier names the region when the
// location manager reports it entered).
#include <cstdint>
#include <string>

#include "platform/foundation/export.h"
#include "platform/foundation/uuid.h"

namespace corvella::platform {

struct CORVELLA_EXPORT BeaconRegion {
  Uuid proximityUuid;
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::string identifier;

  bool operator==(const BeaconRegion&) const = default;
};

}  // namespace corvella::platform
