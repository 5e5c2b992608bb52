#pragma once
// The way types of route-network edges. They are the location core's highway types; their
// texts ("footway", "steps", "elevator", ...) are the core's as well
// (CRCommon::highwayTypeText), and the same texts name way types in route steps and in a
// directions query's ways to avoid.
#include <string_view>

#include "core/records/highway_type.h"
#include "platform/foundation/export.h"

namespace corvella {

using HXHighwayType = CRCommon::HighwayType;

inline constexpr HXHighwayType HXHighwayTypeUnclassified = HXHighwayType::UNCLASSIFIED;
inline constexpr HXHighwayType HXHighwayTypeFootway = HXHighwayType::FOOTWAY;
inline constexpr HXHighwayType HXHighwayTypeResidential = HXHighwayType::RESIDENTIAL;
inline constexpr HXHighwayType HXHighwayTypeService = HXHighwayType::SERVICE;
inline constexpr HXHighwayType HXHighwayTypeRamp = HXHighwayType::RAMP;
inline constexpr HXHighwayType HXHighwayTypeStairs = HXHighwayType::STEPS;  // the text "steps"
inline constexpr HXHighwayType HXHighwayTypeEscalator = HXHighwayType::ESCALATOR;
inline constexpr HXHighwayType HXHighwayTypeTravelator = HXHighwayType::TRAVELATOR;
inline constexpr HXHighwayType HXHighwayTypeElevator = HXHighwayType::ELEVATOR;
inline constexpr HXHighwayType HXHighwayTypeWheelChairRamp = HXHighwayType::WHEELCHAIRRAMP;
inline constexpr HXHighwayType HXHighwayTypeWheelChairLift = HXHighwayType::WHEELCHAIRLIFT;
inline constexpr HXHighwayType HXHighwayTypeLadder = HXHighwayType::LADDER;

// The way type a text names once lower-cased ("Footway" is a footway); unclassified for
// every other text ("stairs" included: the way type's text is "steps").
CORVELLA_EXPORT HXHighwayType as_HXHighwayType(std::string_view text);

}  // namespace corvella
