/*
 * Computes a route's totals, finds the part of it nearest to a point, and writes it as JSON or
 * GeoJSON, in each case by walking the legs. The totals are summed anew on every call, so a change
 * to a leg shows at once in description() and toJson() too. Null legs and null steps are passed
 * over in these walks, but they still count in the indexes, which therefore refer to positions in
 * legs() and steps().
 */
#include "Public/routing/HXRoute.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "Public/data/geometry/HXGeometryHelper.h"

namespace corvella {

using platform::JsonMapping;
using platform::LocationCoordinate;

namespace {

template <class Value>
float sumOverLegs(const std::vector<std::shared_ptr<HXRouteLeg>>& legs, Value value) {
  // Each value is narrowed to float before it is added, so long sums carry single-precision
  // rounding. Legs of 120.5, absent and 30 give 150.5.
  float total = 0;
  for (const auto& leg : legs)
    if (leg) total += static_cast<float>(value(*leg).value_or(0));
  return total;
}

// A coordinate in a plane where a degree of longitude measures what it does at the
// reference latitude, so that plane distances compare as distances on the ground do.
LocationCoordinate scaled(const LocationCoordinate& c, double longitudeScale) {
  // At latitude 60 the scale is 0.5, so 2 degrees of longitude count as 1.
  return {c.latitude, c.longitude * longitudeScale};
}

}  // namespace

float HXRoute::distance() const {
  return sumOverLegs(legs_, [](const HXRouteLeg& leg) { return leg.distance(); });
}

float HXRoute::duration() const {
  return sumOverLegs(legs_, [](const HXRouteLeg& leg) { return leg.duration(); });
}

HXRouteSegmentPath HXRoute::findNearestRouteSegmentPathFromPoint(const HXPoint& point,
                                                                 std::optional<double> floor) const {
  HXRouteSegmentPath nearest;
  // The scale comes from the query point alone and is applied to it and to both ends of every
  // segment; distances measured with different scales could not be compared.
  const double longitudeScale = std::cos(point.lat() * std::numbers::pi / 180);
  const LocationCoordinate p = scaled(point.getCoordinate(), longitudeScale);
  double best = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < legs_.size(); ++i) {
    if (!legs_[i]) continue;
    const auto& steps = legs_[i]->steps();
    for (std::size_t j = 0; j < steps.size(); ++j) {
      if (!steps[j]) continue;
      const auto& end = steps[j]->end_location();
      // The floor test looks only at where a step ends, so a step that climbs from floor 0 to
      // floor 1 counts for floor 1 and is skipped for floor 0.
      if (floor && end && *floor != end->zLevel()) continue;
      const auto& line = steps[j]->geometry();
      // Segments join consecutive positions, so k starts at 1 and a line with fewer than two
      // positions adds no candidate. A null position drops both segments that touch it; the
      // neighbours are not joined across the gap.
      for (std::size_t k = 1; k < line.size(); ++k) {
        if (!line[k - 1] || !line[k]) continue;
        const double d = HXGeometryHelper::coordinateToLineDistance(
            p, scaled({line[k - 1]->lat(), line[k - 1]->lng()}, longitudeScale),
            scaled({line[k]->lat(), line[k]->lng()}, longitudeScale));
        // The strict comparison keeps the earliest segment on a tie, such as a position shared by
        // two consecutive steps or legs.
        if (d < best) {
          best = d;
          nearest.legIndex = static_cast<std::int64_t>(i);
          // The step index is rewritten together with the leg index, so a nearer leg of the SDK's
          // own routing resets an earlier map vendor step to -1.
          nearest.stepIndex =
              legs_[i]->routeLegType() == HXRouteLegTypeMapVendor ? static_cast<std::int64_t>(j) : -1;
        }
      }
    }
  }
  return nearest;
}

// The leg count includes null legs, although they add nothing to the metres and seconds.
std::string HXRoute::description() const {
  return "<HXRoute " + hxGeometryAddressText(this) + ": " + std::to_string(legs_.size()) + " legs, " +
         hxGeometryNumberText(distance()) + " m, " + hxGeometryNumberText(duration()) + " s>";
}

std::string HXRoute::debugDescription() const {
  nlohmann::json coordinates = nlohmann::json::array();
  // The bounds start inverted, so the first finite position sets all four of them. With no
  // position they stay infinite, which the check before writing turns into "{}".
  double west = std::numeric_limits<double>::infinity(), south = west;
  double east = -west, north = -west;
  const auto add = [&](const HXPoint& p) {
    // GeoJSON puts longitude before latitude, the reverse of the order LocationCoordinate uses
    // here.
    coordinates.push_back({p.lng(), p.lat()});
    west = std::min(west, p.lng());
    east = std::max(east, p.lng());
    south = std::min(south, p.lat());
    north = std::max(north, p.lat());
  };
  for (const auto& leg : legs_) {
    if (!leg) continue;
    for (const auto& step : leg->steps()) {
      if (!step) continue;
      // Only one level of sub-steps is expanded. Consecutive parts that meet add their shared
      // position twice, once as an end and once as a start.
      std::vector<std::shared_ptr<HXRouteStep>> parts{step};
      if (!step->steps().empty()) parts = step->steps();
      for (const auto& part : parts) {
        if (!part) continue;
        add(part->getStartPoint());
        add(part->getEndPoint());
      }
    }
  }
  // Without a position, or with one that is not a number, the box cannot be written.
  for (double bound : {west, south, east, north})
    if (!std::isfinite(bound)) return "{}";
  const nlohmann::json feature = {
      {"type", "Feature"},
      {"geometry", {{"type", "LineString"}, {"coordinates", coordinates}}},
      {"bbox", {west, south, east, north}},
      {"properties", description()},
  };
  return feature.dump(2);
}

const JsonMapping<HXRoute>& HXRoute::jsonMapping() {
  static const JsonMapping<HXRoute> mapping{
      {"copyrights", &HXRoute::copyrights_},
      {"legs", &HXRoute::legs_},
      {"overview_polyline", &HXRoute::overview_polyline_},
      {"summary", &HXRoute::summary_},
      {"warnings", &HXRoute::warnings_},
      {"bounds", &HXRoute::bounds_},
      {"distance.value", &HXRoute::distance_},
      {"duration.value", &HXRoute::duration_},
      {"restrictions", &HXRoute::restrictions_},
  };
  return mapping;
}

nlohmann::json HXRoute::toJson() const {
  nlohmann::json object = jsonMapping().write(*this);
  // Must follow write(), which works from the stored members; the sums then replace whatever was
  // read or set for these two keys.
  platform::setJsonValueAtKeyPath(object, "distance.value", distance());
  platform::setJsonValueAtKeyPath(object, "duration.value", duration());
  return object;
}

// Neither key is marked required, so callers have to check for a missing status or an empty route
// list themselves.
const JsonMapping<HXRouteResult>& HXRouteResult::jsonMapping() {
  static const JsonMapping<HXRouteResult> mapping{
      {"routes", &HXRouteResult::routes_},
      {"status", &HXRouteResult::status_},
  };
  return mapping;
}

}  // namespace corvella
