#pragma once
// What a route shows beyond its positions: the maneuver and instruction of a step from the
// change of heading against the step before, the step texts of floor changes and of
// entering and leaving buildings, and the start and end texts of a leg. Words shown to
// users are English keys of the application's strings table (HXRouteTexts.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRouteStep.h"

namespace corvella {

class HXDirectionsHelper {
 public:
  // The way types that move between floors: "steps", "ladder", "elevator", "escalator",
  // "ramp", "wheelchairlift", "wheelchairramp".
  static const std::vector<std::string>& floorConnectors();

  // The sector (0 to 15, 22.5 degrees each) of a heading difference in degrees, taken
  // modulo 360 into [0, 360); 0 for a difference that is not a finite number.
  static std::int32_t getHeadingFactor(double headingDiff);

  // "straight", "turn-slight-right", "turn-right", "turn-sharp-right", "uturn-right",
  // "turn-sharp-left", "turn-left" or "turn-slight-left", by the sector.
  static std::string getManeuverWithHeadingDiff(double headingDiff);

  // Half-way along the great circle from the step's start point to its end point; no z.
  static HXPoint getAveragePointForStep(const HXRouteStep& step);

  // The step's instruction: "Enter" or "Exit" when the middle points of the previous step
  // and this one lie in and out of a building; on a floor connector that changes floor,
  // "Take <way> to level" ("steps" said as "stairs") and the name of the floor reached;
  // otherwise the turn text of the heading difference. No previous step counts as one
  // outside every building.
  static std::string generateStepInstructions(const HXRouteStep& step, const HXRouteStep* previousStep,
                                              double headingDiff);

  // Sets the leg's start and end addresses from the place at the start of its first step
  // and at the end of its last: "Level <floor>", else the building's name, else
  // "<venue>, Outside", else the empty text. A leg without steps gets two empty texts.
  static void generateLegAddresses(HXRouteLeg& leg);
};

}  // namespace corvella
