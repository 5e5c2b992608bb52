/*
 * Derives the texts and maneuvers of a route from its geometry and from the venue lookup in the
 * current services. Heading differences go through a sector number to a row of the turn table;
 * places go from a point to venue, building and floor. Step instructions combine both, and leg
 * addresses use the places alone. The venue lookup may be unset, in which case every place is
 * empty and the texts fall back to turns, the route's own floor names or empty addresses.
 */
#include "Private/routing/directions/HXDirectionsHelper.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Private/data/services/HXServices.h"
#include "Private/routing/directions/HXRouteTexts.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXFloor.h"
#include "Public/data/records/HXVenue.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {
namespace {

constexpr double kSectorDegrees = 22.5;

struct Turn {
  std::string_view maneuver;
  std::string_view text;
};

// Sectors 1 to 14, two to a row.
constexpr std::array<Turn, 7> kTurns = {{
    {"turn-slight-right", HXRouteTexts::kTurnSlightRight},
    {"turn-right", HXRouteTexts::kTurnRight},
    {"turn-sharp-right", HXRouteTexts::kTurnSharpRight},
    {"uturn-right", HXRouteTexts::kTurnAround},
    {"turn-sharp-left", HXRouteTexts::kTurnSharpLeft},
    {"turn-left", HXRouteTexts::kTurnLeft},
    {"turn-slight-left", HXRouteTexts::kTurnSlightLeft},
}};
constexpr Turn kStraight{"straight", HXRouteTexts::kContinueStraightAhead};

// Each row covers two sectors, 45 degrees, and sectors 0 and 15 on either side of straight ahead
// fall outside the table. 90 degrees is sector 4, row 3, entry 1: "turn-right". 350 degrees is
// sector 15, row 14, which is past the end and so straight.
const Turn& turnOf(double headingDiff) {
  const std::int32_t row = HXDirectionsHelper::getHeadingFactor(headingDiff) - 1;
  if (row < 0 || row >= 2 * static_cast<std::int32_t>(kTurns.size())) return kStraight;
  return kTurns[static_cast<std::size_t>(row / 2)];
}

// What the venue provider knows of a point: its venue, its building and the building's
// floor of the point's floor index.
struct Place {
  std::shared_ptr<HXVenue> venue;
  std::shared_ptr<HXBuilding> building;
  std::shared_ptr<HXFloor> floor;
};

Place placeAt(const HXPoint& point) {
  Place place;
  const auto venueAtPoint = HXServices::current()->content.venueAtPoint;
  if (!venueAtPoint) return place;
  const auto found = venueAtPoint(point);
  place.venue = found.venue;
  place.building = found.building;
  if (place.building) {
    // Floors are only searched within a found building, and the loop runs to the end, so the last
    // floor with a matching index is the one kept.
    for (const auto& floor : place.building->getFloorArray())
      if (floor->zIndex() && *floor->zIndex() == point.zIndex()) place.floor = floor;
  }
  return place;
}

// Whether the middle of the step lies in a building; without a venue lookup no point is in
// one, and the middle (a great-circle interpolation) is not worked out.
bool middleInBuilding(const HXRouteStep& step) {
  if (!HXServices::current()->content.venueAtPoint) return false;
  return placeAt(HXDirectionsHelper::getAveragePointForStep(step)).building != nullptr;
}

std::int32_t zLevelOf(const std::shared_ptr<HXRouteCoordinate>& location) {
  return location ? location->zLevel() : 0;
}

std::string addressOf(const Place& place) {
  std::string address;
  // Each test that holds overwrites the text before it, so the order from venue to floor makes the
  // most precise place win.
  if (place.venue)
    address = place.venue->name().value_or("") + ", " + HXRouteTexts::localized(HXRouteTexts::kOutside);
  if (place.building) address = place.building->name().value_or("");
  if (place.floor) address = HXRouteTexts::localized(HXRouteTexts::kLevel) + " " + place.floor->name();
  return address;
}

}  // namespace

const std::vector<std::string>& HXDirectionsHelper::floorConnectors() {
  static const std::vector<std::string> connectors{"steps", "ladder",         "elevator",      "escalator",
                                                   "ramp",  "wheelchairlift", "wheelchairramp"};
  return connectors;
}

std::int32_t HXDirectionsHelper::getHeadingFactor(double headingDiff) {
  // Converting NaN or an infinite value to an integer is undefined, so these are answered before
  // any arithmetic.
  if (!std::isfinite(headingDiff)) return 0;
  double x = std::fmod(headingDiff, 360.0);
  // fmod keeps the sign, so -90 becomes 270, sector 12. The second fmod matters for tiny negative
  // values: adding 360 can round to exactly 360, which would otherwise give sector 16.
  if (x < 0) x = std::fmod(x + 360.0, 360.0);
  return static_cast<std::int32_t>(x / kSectorDegrees);
}

std::string HXDirectionsHelper::getManeuverWithHeadingDiff(double headingDiff) {
  return std::string(turnOf(headingDiff).maneuver);
}

HXPoint HXDirectionsHelper::getAveragePointForStep(const HXRouteStep& step) {
  const auto middle = platform::geometryInterpolate(step.getStartPoint().getCoordinate(),
                                                    step.getEndPoint().getCoordinate(), 0.5);
  return HXPoint(middle.latitude, middle.longitude);
}

std::string HXDirectionsHelper::generateStepInstructions(const HXRouteStep& step,
                                                         const HXRouteStep* previousStep,
                                                         double headingDiff) {
  // A missing previous step counts as outdoors, so a route whose first step lies in a building
  // opens with "Enter". Both steps are judged by their middle points, and crossing a wall takes
  // precedence over a floor change or a turn.
  const bool previousInBuilding = previousStep && middleInBuilding(*previousStep);
  const bool inBuilding = middleInBuilding(step);
  if (!previousInBuilding && inBuilding) return HXRouteTexts::localized(HXRouteTexts::kEnter);
  if (previousInBuilding && !inBuilding) return HXRouteTexts::localized(HXRouteTexts::kExit);

  const auto highway = step.highway();
  const auto& connectors = floorConnectors();
  // A connector that stays on its level, such as a ramp within one floor, gets a turn text
  // instead. A missing location counts as level 0.
  if (zLevelOf(step.start_location()) != zLevelOf(step.end_location()) && highway &&
      std::find(connectors.begin(), connectors.end(), *highway) != connectors.end()) {
    std::string sentence = HXRouteTexts::localized(HXRouteTexts::takeWayToLevel(*highway));
    std::optional<std::string> floorName;
    // The venue data's floor name is preferred over the one the route carries; with neither, the
    // sentence ends after "level".
    if (const auto floor = placeAt(step.getEndPoint()).floor)
      floorName = floor->name();
    else if (step.end_location())
      floorName = step.end_location()->floor_name();
    return floorName ? sentence + " " + *floorName : sentence;
  }
  return HXRouteTexts::localized(turnOf(headingDiff).text);
}

void HXDirectionsHelper::generateLegAddresses(HXRouteLeg& leg) {
  // Both addresses are emptied first, so a leg without steps, or with a null first or last step,
  // does not keep old texts.
  leg.setStart_address(std::string());
  leg.setEnd_address(std::string());
  const auto& steps = leg.steps();
  if (steps.empty() || !steps.front() || !steps.back()) return;
  leg.setStart_address(addressOf(placeAt(steps.front()->getStartPoint())));
  leg.setEnd_address(addressOf(placeAt(steps.back()->getEndPoint())));
}

}  // namespace corvella
