#pragma once
// A location's base type and its text form ("poi", "area", "room", "floor", "building",
// "venue"), read without regard to case.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella {

enum HXLocationBaseType : std::uint64_t {
  HXLocationBaseTypePoi = 0,
  HXLocationBaseTypeArea = 1,
  HXLocationBaseTypeRoom = 2,
  HXLocationBaseTypeFloor = 3,
  HXLocationBaseTypeBuilding = 4,
  HXLocationBaseTypeVenue = 5,
};

// The base type a text names; any other text, or none, is a point of interest.
CORVELLA_EXPORT HXLocationBaseType as_HXLocationBaseType(std::optional<std::string_view> text);

}  // namespace corvella
