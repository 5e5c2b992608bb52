#pragma once
// One route: legs in travel order, each of steps, with the answer's free texts; and the
// answer of a directions request that holds routes.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXRouteCoordinate.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRouteRecord.h"
#include "platform/foundation/export.h"

namespace corvella {

// A leg of a route and a step of that leg, by index; -1 stands for none.
struct CORVELLA_EXPORT HXRouteSegmentPath {
  std::int64_t legIndex = -1;
  std::int64_t stepIndex = -1;
  bool operator==(const HXRouteSegmentPath&) const = default;
};

class CORVELLA_EXPORT HXRoute : public HXRouteRecord {
 public:
  const std::optional<std::string>& copyrights() const { return copyrights_; }
  void setCopyrights(std::optional<std::string> v) { copyrights_ = std::move(v); }
  std::vector<std::shared_ptr<HXRouteLeg>>& legs() { return legs_; }
  const std::vector<std::shared_ptr<HXRouteLeg>>& legs() const { return legs_; }
  void setLegs(std::vector<std::shared_ptr<HXRouteLeg>> v) { legs_ = std::move(v); }
  const std::shared_ptr<HXEncodedPolyline>& overview_polyline() const { return overview_polyline_; }
  void setOverview_polyline(std::shared_ptr<HXEncodedPolyline> v) { overview_polyline_ = std::move(v); }
  const std::optional<std::string>& summary() const { return summary_; }
  void setSummary(std::optional<std::string> v) { summary_ = std::move(v); }
  // As the answer gives them.
  const std::optional<nlohmann::json>& warnings() const { return warnings_; }
  void setWarnings(std::optional<nlohmann::json> v) { warnings_ = std::move(v); }
  const std::shared_ptr<HXRouteBounds>& bounds() const { return bounds_; }
  void setBounds(std::shared_ptr<HXRouteBounds> v) { bounds_ = std::move(v); }
  // Metres: the sum over the legs in single precision (an absent leg value adds 0),
  // whatever JSON or the setter gave.
  float distance() const;
  void setDistance(std::optional<double> v) { distance_ = v; }
  // Seconds, summed the same way.
  float duration() const;
  void setDuration(std::optional<double> v) { duration_ = v; }
  // The ways to avoid of the request that produced the route.
  const std::optional<std::vector<std::string>>& restrictions() const { return restrictions_; }
  void setRestrictions(std::optional<std::vector<std::string>> v) { restrictions_ = std::move(v); }

  // The leg, and for a map vendor's leg the step, whose line passes nearest to the point,
  // only counting steps that end on `floor` when one is given (a step without an end
  // location is always counted). Distances are measured in degrees with the longitudes
  // scaled to the point's latitude, so that they compare as metres do. A step index is
  // given only for a map vendor's leg, whose steps are resolved; an answer on a leg of
  // the SDK's own routing carries step -1. (-1, -1) when no step has two positions.
  HXRouteSegmentPath findNearestRouteSegmentPathFromPoint(const HXPoint& point,
                                                          std::optional<double> floor) const;

  // A GeoJSON "Feature" with a "LineString" through the start and end of every step
  // (sub-steps in place of a step that has them), its "bbox" and the route's description
  // under "properties"; "{}" when there is nothing to write.
  std::string debugDescription() const;
  // "<HXRoute 0x...: N legs, D m, T s>"
  std::string description() const;

  std::shared_ptr<HXRoute> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXRoute>& jsonMapping();
  // The table's values, with the sums as "distance" and "duration".
  nlohmann::json toJson() const;

 private:
  std::optional<std::string> copyrights_;
  std::vector<std::shared_ptr<HXRouteLeg>> legs_;
  std::shared_ptr<HXEncodedPolyline> overview_polyline_;
  std::optional<std::string> summary_;
  std::optional<nlohmann::json> warnings_;
  std::shared_ptr<HXRouteBounds> bounds_;
  std::optional<double> distance_;
  std::optional<double> duration_;
  std::optional<std::vector<std::string>> restrictions_;
};

// The answer of a directions request; producers use the first route.
class CORVELLA_EXPORT HXRouteResult : public HXRouteRecord {
 public:
  std::vector<std::shared_ptr<HXRoute>>& routes() { return routes_; }
  const std::vector<std::shared_ptr<HXRoute>>& routes() const { return routes_; }
  void setRoutes(std::vector<std::shared_ptr<HXRoute>> v) { routes_ = std::move(v); }
  // "OK" when the answer holds routes.
  const std::optional<std::string>& status() const { return status_; }
  void setStatus(std::optional<std::string> v) { status_ = std::move(v); }

  std::shared_ptr<HXRouteResult> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXRouteResult>& jsonMapping();

 private:
  std::vector<std::shared_ptr<HXRoute>> routes_;
  std::optional<std::string> status_;
};

}  // namespace corvella
