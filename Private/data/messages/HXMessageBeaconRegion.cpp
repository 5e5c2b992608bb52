#include "Private/data/messages/HXMessageBeaconRegion.h"

#include <cstdint>
#include <string_view>

namespace corvella {

namespace {

constexpr std::uint32_t kLargestBeaconNumber = 65535;

// A major or minor number: decimal digits only, at most 65535.
std::optional<std::uint16_t> beaconNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > kLargestBeaconNumber) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<platform::BeaconRegion> HXBeaconRegionForBeaconId(const std::string& beaconId) {
  // The last two parts are the numbers; the UUID is everything before them.
  const auto minorDash = beaconId.rfind('-');
  if (minorDash == std::string::npos || minorDash == 0) return std::nullopt;
  const auto majorDash = beaconId.rfind('-', minorDash - 1);
  if (majorDash == std::string::npos) return std::nullopt;
  const std::string_view id = beaconId;
  auto uuid = platform::Uuid::parse(id.substr(0, majorDash));
  auto major = beaconNumber(id.substr(majorDash + 1, minorDash - majorDash - 1));
  auto minor = beaconNumber(id.substr(minorDash + 1));
  if (!uuid || !major || !minor) return std::nullopt;
  return platform::BeaconRegion{*uuid, *major, *minor, beaconId};
}

}  // namespace corvella
