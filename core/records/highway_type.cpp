/*
 * Translates way types to texts and back through one table indexed by the enumeration's value, so
 * the table's order must follow the enumeration.
 */
#include "core/records/highway_type.h"

#include <array>

namespace CRCommon {
namespace {

// Indexed by the enumeration's value.
constexpr std::array<std::string_view, 12> kHighwayTypeTexts = {
    "unclassified", "footway",    "residential", "service",        "ramp",           "steps",
    "escalator",    "travelator", "elevator",    "wheelchairramp", "wheelchairlift", "ladder",
};

}  // namespace

std::string_view highwayTypeText(HighwayType type) {
  const auto value = static_cast<int32_t>(type);
  // Tested while still signed, so -1 is caught before the cast to an unsigned index; 12 is the
  // first value too high.
  if (value < 0 || value >= static_cast<int32_t>(kHighwayTypeTexts.size())) return kHighwayTypeTexts[0];
  return kHighwayTypeTexts[static_cast<std::size_t>(value)];
}

HighwayType highwayTypeFromText(std::string_view text) {
  for (std::size_t value = 0; value < kHighwayTypeTexts.size(); ++value) {
    if (kHighwayTypeTexts[value] == text) return static_cast<HighwayType>(value);
  }
  return HighwayType::UNCLASSIFIED;
}

}  // namespace CRCommon
