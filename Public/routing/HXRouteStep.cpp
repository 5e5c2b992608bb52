/*
 * Turns a step's optional locations into points, works out its bearing from them, and ties its
 * fields to their JSON keys.
 */
#include "Public/routing/HXRouteStep.h"

#include "Public/data/geometry/HXGeometryHelper.h"

namespace corvella {

using platform::JsonMapping;

namespace {

// Callers need no null check: a step with neither location has both points at (0, 0), so heading()
// compares equal points and gives 0.
HXPoint pointOf(const std::shared_ptr<HXRouteCoordinate>& location) {
  return location ? location->point() : HXPoint(0, 0, 0);
}

}  // namespace

HXPoint HXRouteStep::getStartPoint() const { return pointOf(start_location_); }

HXPoint HXRouteStep::getEndPoint() const { return pointOf(end_location_); }

double HXRouteStep::heading() const {
  return HXGeometryHelper::angleFromCoordinate(getStartPoint().getCoordinate(),
                                               getEndPoint().getCoordinate());
}

const JsonMapping<HXRouteStep>& HXRouteStep::jsonMapping() {
  // Built once, on first use, and shared by all steps. Dotted keys reach into a nested object, so
  // "distance.value" reads the number inside "distance". "steps" uses this same mapping again, and
  // one unreadable sub-step makes its parent step unreadable.
  static const JsonMapping<HXRouteStep> mapping{
      {"travel_mode", &HXRouteStep::travel_mode_},
      {"end_location", &HXRouteStep::end_location_},
      {"start_location", &HXRouteStep::start_location_},
      {"distance.value", &HXRouteStep::distance_},
      {"duration.value", &HXRouteStep::duration_},
      {"maneuver", &HXRouteStep::maneuver_},
      {"polyline", &HXRouteStep::polyline_},
      {"geometry", &HXRouteStep::geometry_},
      {"html_instructions", &HXRouteStep::html_instructions_},
      {"highway", &HXRouteStep::highway_},
      {"abutters", &HXRouteStep::routeContext_},
      {"steps", &HXRouteStep::steps_},
      {"transit_details", &HXRouteStep::transit_details_},
  };
  return mapping;
}

}  // namespace corvella
