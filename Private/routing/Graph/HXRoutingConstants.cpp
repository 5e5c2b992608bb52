/*
 * Picks a way type's travel speed from fixed values; a missing type is treated as unclassified,
 * which has no case here and so falls through to the walking speed.
 */
#include "Private/routing/Graph/HXRoutingConstants.h"

namespace corvella {

double HXRoutingConstants::speedForHighwayType(std::optional<HXHighwayType> highway) {
  switch (highway.value_or(HXHighwayTypeUnclassified)) {
    case HXHighwayTypeRamp:
      return 1.0;
    case HXHighwayTypeStairs:
      return 0.7;
    case HXHighwayTypeEscalator:
      return 1.5;
    case HXHighwayTypeTravelator:
      return 2.0;
    case HXHighwayTypeWheelChairRamp:
    case HXHighwayTypeWheelChairLift:
      return 0.5;
    case HXHighwayTypeLadder:
      return 0.25;
    default:
      return walkingSpeedMetersPerSecond();
  }
}

}  // namespace corvella
