/*
 * Maps barrier and boundary texts to their values and tests whether a boundary number stands for a
 * single mode. Both text lookups share classify and differ only in their tables, whose names must
 * be lower case to match in any letter case.
 */
#include "Public/routing/HXPropertyClassification.h"

#include <array>
#include <string>
#include <utility>

#include "core/records/byte_text.h"

namespace corvella {
namespace {

// The text as it stands, else lower-cased.
template <class Value, std::size_t N>
Value classify(std::string_view text, const std::array<std::pair<std::string_view, Value>, N>& table) {
  const std::string lower = CRCommon::lowerAscii(text);
  // "Gate" misses in the first pass and matches "gate" in the second. The second candidate is only
  // a view, so lower has to outlive the loop.
  for (const std::string_view candidate : {text, std::string_view(lower)}) {
    for (const auto& [name, value] : table)
      if (candidate == name) return value;
  }
  return Value{};
}

}  // namespace

bool hx_boundaryIsEntryPoint(std::uint64_t boundaryType) {
  // 260 keeps 4 in its low 8 bits and passes; 6 fails because 6 & 5 leaves 4, and 32 fails the
  // upper limit.
  const std::uint64_t bits = boundaryType & 0xff;
  return bits != 0 && bits <= HXBoundaryTypeTransit && (bits & (bits - 1)) == 0;
}

HXBarrierType as_HXBarrierType(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, HXBarrierType>, 2> kBarriers{{
      {"gate", HXBarrierTypeDoor},
      {"gateelevator", HXBarrierTypeElevatorDoor},
  }};
  return classify(text, kBarriers);
}

HXBoundaryType as_HXBoundaryType(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, HXBoundaryType>, 5> kBoundaries{{
      {"administrative", HXBoundaryTypeAdministrative},
      {"walking", HXBoundaryTypeWalking},
      {"driving", HXBoundaryTypeDriving},
      {"bicycling", HXBoundaryTypeBicycling},
      {"transit", HXBoundaryTypeTransit},
  }};
  return classify(text, kBoundaries);
}

}  // namespace corvella
