#pragma once
// The travel modes of routing and the texts with which requests, answers and route steps
// name them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella {

enum HXTravelMode : std::uint64_t {
  HXTravelModeNone = 0,  // only produced for a text that names no mode
  HXTravelModeWalking = 1,
  HXTravelModeBicycling = 2,
  HXTravelModeDriving = 3,
  HXTravelModeTransit = 4,
};

// The mode a text names, in any letter case ("walking", "bicycling", "driving",
// "transit"); HXTravelModeNone for any other text, the empty text and no text.
CORVELLA_EXPORT HXTravelMode as_HXTravelMode(std::optional<std::string_view> text);

// The text a request carries for a mode: "bicycling", "driving" or "transit" for those
// modes, "walking" for every other value (none and values beyond transit included).
CORVELLA_EXPORT std::string getTravelModeString(HXTravelMode mode);

}  // namespace corvella
