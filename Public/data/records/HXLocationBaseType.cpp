/*
 * Turns a base type's text into its enum value by lowering its case and scanning a small constant
 * table.
 */
#include "Public/data/records/HXLocationBaseType.h"

#include <string>

#include "platform/foundation/text.h"

namespace corvella {

HXLocationBaseType as_HXLocationBaseType(std::optional<std::string_view> text) {
  if (!text) return HXLocationBaseTypePoi;
  // The table's names are lower case, so "Venue" has to become "venue" before the exact comparison
  // below can match it.
  const std::string lower = corvella::platform::lowerAscii(*text);
  static constexpr std::pair<std::string_view, HXLocationBaseType> table[] = {
      {"poi", HXLocationBaseTypePoi},           {"area", HXLocationBaseTypeArea},
      {"room", HXLocationBaseTypeRoom},         {"floor", HXLocationBaseTypeFloor},
      {"building", HXLocationBaseTypeBuilding}, {"venue", HXLocationBaseTypeVenue},
  };
  for (const auto& [name, type] : table)
    if (lower == name) return type;
  return HXLocationBaseTypePoi;
}

}  // namespace corvella
