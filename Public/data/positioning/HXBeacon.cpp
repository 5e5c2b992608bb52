/*
 * Supplies the JSON tables through which beacons and the beacon list are read. The time stamp goes
 * through a strict reader defined here, the other fields through the mapping's own conversions.
 * Each table is built on first use and shared by later calls.
 */
#include "Public/data/positioning/HXBeacon.h"

#include "Public/data/text/HXDateText.h"

namespace corvella {

using namespace corvella::platform;

namespace {

// A UTC ISO-8601 text; any other value fails the beacon. Read only: beacons are not written.
JsonConversion<std::optional<WallTime>> utcDateConversion() {
  return {[](const nlohmann::json& value, std::optional<WallTime>& out) {
            if (!value.is_string()) return false;
            out = hx_fromUtcIso8601(value.get<std::string>());
            // A text that is no valid date leaves `out` empty, so its state doubles as the success
            // flag.
            return out.has_value();
          },
          {}};
}

}  // namespace

const JsonMapping<HXBeacon>& HXBeacon::jsonMapping() {
  static const JsonMapping<HXBeacon> mapping{
      {"id", &HXBeacon::beaconId_},
      {"maxTxPower", &HXBeacon::maxTxPower_},
      {"maxTxDistance", &HXBeacon::maxTxDistance_},
      {"floor", &HXBeacon::floor_},
      {"building", &HXBeacon::building_},
      {"venue", &HXBeacon::venue_},
      {"RSSI", &HXBeacon::RSSI_},
      {"latestTimeStamp", &HXBeacon::latestTimeStamp_, JsonOptional, utcDateConversion()},
      {"geometry", &HXBeacon::geometry_},
  };
  return mapping;
}

const JsonMapping<HXBeaconCollection>& HXBeaconCollection::jsonMapping() {
  static const JsonMapping<HXBeaconCollection> mapping{{"list", &HXBeaconCollection::list_, JsonRequired}};
  return mapping;
}

}  // namespace corvella
