#pragma once
// Way types of route edges and their texts in the route network.
#include <cstdint>
#include <string_view>

namespace CRCommon {

// Any 32-bit value may arrive from a route network; values outside the list read back
// as "unclassified".
enum class HighwayType : int32_t {
  UNCLASSIFIED = 0,
  FOOTWAY = 1,
  RESIDENTIAL = 2,
  SERVICE = 3,
  RAMP = 4,
  STEPS = 5,
  ESCALATOR = 6,
  TRAVELATOR = 7,
  ELEVATOR = 8,
  WHEELCHAIRRAMP = 9,
  WHEELCHAIRLIFT = 10,
  LADDER = 11,
};

// The way-type text of a value: "footway" for FOOTWAY and so on; "unclassified" for any
// value outside 1 to 11.
std::string_view highwayTypeText(HighwayType type);

// The value of a way-type text, compared exactly; UNCLASSIFIED for a text outside the list.
HighwayType highwayTypeFromText(std::string_view text);

}  // namespace CRCommon
