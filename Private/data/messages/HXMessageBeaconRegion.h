#pragma once
// The beacon region of a message's beacon id: "<uuid>-<major>-<minor>", the UUID in its
// standard form (itself joined by "-"), major and minor whole decimal numbers from 0 to
// 65535. The region's identifier is the whole beacon id, so that the region reported
// entered names the messages to show.
#include <optional>
#include <string>

#include "platform/location/beacon_region.h"

namespace corvella {

// The region, or nullopt for a beacon id of another form: fewer than four parts, a UUID
// that is not one, a major or minor that is no number or lies outside 0-65535 (such a
// number is refused, never cut to 16 bits, which would watch another beacon).
std::optional<platform::BeaconRegion> HXBeaconRegionForBeaconId(const std::string& beaconId);

}  // namespace corvella
