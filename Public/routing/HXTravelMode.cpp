/*
 * Converts between travel modes and their texts through one table searched in both directions, so
 * a new mode needs a single new row.
 */
#include "Public/routing/HXTravelMode.h"

#include <array>
#include <utility>

#include "core/records/byte_text.h"

namespace corvella {
namespace {

constexpr std::array<std::pair<std::string_view, HXTravelMode>, 4> kModeTexts = {{
    {"walking", HXTravelModeWalking},
    {"bicycling", HXTravelModeBicycling},
    {"driving", HXTravelModeDriving},
    {"transit", HXTravelModeTransit},
}};

}  // namespace

HXTravelMode as_HXTravelMode(std::optional<std::string_view> text) {
  if (!text) return HXTravelModeNone;
  // Lowercased first because the table holds lowercase names: "Transit" becomes "transit" and
  // matches.
  const std::string lower = CRCommon::lowerAscii(*text);
  for (const auto& [name, mode] : kModeTexts)
    if (lower == name) return mode;
  return HXTravelModeNone;
}

std::string getTravelModeString(HXTravelMode mode) {
  // Walking is skipped, since the fallback below yields the same text.
  for (const auto& [name, named] : kModeTexts)
    if (named == mode && mode != HXTravelModeWalking) return std::string(name);
  return "walking";
}

}  // namespace corvella
