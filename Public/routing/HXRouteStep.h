#pragma once
// One instruction's worth of travel on a route: where it starts and ends, its line, its
// texts and, for a map vendor's steps, its sub-steps and transit details.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/geometry/HXPoint.h"
#include "Public/routing/HXRouteCoordinate.h"
#include "Public/routing/HXRouteRecord.h"
#include "Public/routing/HXTransitDetails.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXRouteStep : public HXRouteRecord {
 public:
  // The name of the step's travel mode; producers differ in letter case.
  const std::optional<std::string>& travel_mode() const { return travel_mode_; }
  void setTravel_mode(std::optional<std::string> v) { travel_mode_ = std::move(v); }
  const std::shared_ptr<HXRouteCoordinate>& end_location() const { return end_location_; }
  void setEnd_location(std::shared_ptr<HXRouteCoordinate> v) { end_location_ = std::move(v); }
  const std::shared_ptr<HXRouteCoordinate>& start_location() const { return start_location_; }
  void setStart_location(std::shared_ptr<HXRouteCoordinate> v) { start_location_ = std::move(v); }
  // Metres ("distance.value").
  std::optional<double> distance() const { return distance_; }
  void setDistance(std::optional<double> v) { distance_ = v; }
  // Seconds ("duration.value").
  std::optional<double> duration() const { return duration_; }
  void setDuration(std::optional<double> v) { duration_ = v; }
  const std::optional<std::string>& maneuver() const { return maneuver_; }
  void setManeuver(std::optional<std::string> v) { maneuver_ = std::move(v); }
  const std::shared_ptr<HXEncodedPolyline>& polyline() const { return polyline_; }
  void setPolyline(std::shared_ptr<HXEncodedPolyline> v) { polyline_ = std::move(v); }
  // The step's line, in travel order.
  std::vector<std::shared_ptr<HXRouteCoordinate>>& geometry() { return geometry_; }
  const std::vector<std::shared_ptr<HXRouteCoordinate>>& geometry() const { return geometry_; }
  void setGeometry(std::vector<std::shared_ptr<HXRouteCoordinate>> v) { geometry_ = std::move(v); }
  const std::optional<std::string>& html_instructions() const { return html_instructions_; }
  void setHtml_instructions(std::optional<std::string> v) { html_instructions_ = std::move(v); }
  // The way type the step follows (a highway-type text); read and written atomically.
  std::optional<std::string> highway() const { return highway_.load(); }
  void setHighway(std::optional<std::string> v) { highway_.store(std::move(v)); }
  // "InsideBuilding" or "OutsideOnVenue" (JSON "abutters").
  const std::optional<std::string>& routeContext() const { return routeContext_; }
  void setRouteContext(std::optional<std::string> v) { routeContext_ = std::move(v); }
  std::vector<std::shared_ptr<HXRouteStep>>& steps() { return steps_; }
  const std::vector<std::shared_ptr<HXRouteStep>>& steps() const { return steps_; }
  void setSteps(std::vector<std::shared_ptr<HXRouteStep>> v) { steps_ = std::move(v); }
  const std::shared_ptr<HXTransitDetails>& transit_details() const { return transit_details_; }
  void setTransit_details(std::shared_ptr<HXTransitDetails> v) { transit_details_ = std::move(v); }

  // The start location as a point on its floor (zLevel); (0, 0) on floor 0 without one.
  HXPoint getStartPoint() const;
  // The same for the end location.
  HXPoint getEndPoint() const;
  // Where the step's action happens: its start.
  HXPoint getActionPoint() const { return getStartPoint(); }
  // Steps carry no floor name of their own.
  std::optional<std::string> getStartFloorName() const { return std::nullopt; }
  // The initial bearing from the start point to the end point, in degrees clockwise from
  // north (-180 to 180); 0 when they coincide. Not part of the JSON.
  double heading() const;

  std::shared_ptr<HXRouteStep> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXRouteStep>& jsonMapping();

 private:
  std::optional<std::string> travel_mode_;
  std::shared_ptr<HXRouteCoordinate> end_location_;
  std::shared_ptr<HXRouteCoordinate> start_location_;
  std::optional<double> distance_;
  std::optional<double> duration_;
  std::optional<std::string> maneuver_;
  std::shared_ptr<HXEncodedPolyline> polyline_;
  std::vector<std::shared_ptr<HXRouteCoordinate>> geometry_;
  std::optional<std::string> html_instructions_;
  HXAtomicText highway_;
  std::optional<std::string> routeContext_;
  std::vector<std::shared_ptr<HXRouteStep>> steps_;
  std::shared_ptr<HXTransitDetails> transit_details_;
};

}  // namespace corvella
