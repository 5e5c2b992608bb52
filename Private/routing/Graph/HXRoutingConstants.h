#pragma once
// The travel speeds of the way types and the fixed times that route weights and step
// durations are made of.
#include <optional>

#include "Public/routing/HXHighwayType.h"
#include "Public/routing/HXPropertyClassification.h"

namespace corvella {

class HXRoutingConstants {
 public:
  // Metres per second of plain walking ways and of every way type without a speed of its own.
  static double walkingSpeedMetersPerSecond() { return 1.3; }
  // Seconds added when an edge reaches a door.
  static double doorOpeningTime() { return 2.0; }
  // Seconds added when an edge reaches an elevator door.
  static double elevatorWaitingTime() { return 20.0; }
  // Seconds added when an edge reaches a node with the barrier: the door opening time,
  // the elevator waiting time, else 0. Weights and step durations both count it.
  static double barrierTime(HXBarrierType barrier) {
    return barrier == HXBarrierTypeDoor           ? doorOpeningTime()
           : barrier == HXBarrierTypeElevatorDoor ? elevatorWaitingTime()
                                                  : 0.0;
  }
  // Seconds added to an edge whose way type the user avoids.
  static double avoidStairsPenaltyTime() { return 300.0; }
  // Seconds added to wheelchair lifts and ramps while the user avoids nothing.
  static double avoidWheelChairLiftsAndRampsPenaltyTime() { return 300.0; }

  // Metres per second: ramp 1.0, steps 0.7, escalator 1.5, travelator 2.0, wheelchair
  // ramp and lift 0.5, ladder 0.25, any other way type and none the walking speed.
  static double speedForHighwayType(std::optional<HXHighwayType> highway);
};

}  // namespace corvella
