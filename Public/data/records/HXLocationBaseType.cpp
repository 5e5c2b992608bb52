#include "Public/data/records/HXLocationBaseType.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvella {

HXLocationBaseType as_HXLocationBaseType(std::optional<std::string_view> text) {
  if (!text) return HXLocationBaseTypePoi;
  std::string lower(*text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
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
