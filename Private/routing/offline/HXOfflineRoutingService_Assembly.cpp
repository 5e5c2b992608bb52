// Turning a smoothed path through a route graph into a route of legs and steps: one step
// per edge, merged along straight runs of one way type, a new leg where the route changes
// floor on a floor connector or changes its context.
#include <algorithm>
#include <cmath>

#include "Private/routing/Graph/HXRoutingConstants.h"
#include "Private/routing/directions/HXDirectionsHelper.h"
#include "Private/routing/directions/HXRouteTexts.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXTravelMode.h"
#include "core/records/highway_type.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {
namespace {

constexpr const char* kOutsideOnVenue = "OutsideOnVenue";
// Compared with the maneuver text that getManeuverWithHeadingDiff gave the step, so the two
// spellings must agree: place() merges a step into the one before on this value only.
constexpr const char* kStraight = "straight";
// Steps shorter than this on floor connectors are fragments of one ride.
constexpr double kFloorConnectorFragmentMetres = 0.5;
// Below this a step has no heading of its own.
constexpr double kHeadingMinimumMetres = 0.001;

using Step = std::shared_ptr<HXRouteStep>;
using Position = std::shared_ptr<HXRouteCoordinate>;

std::string highwayText(HXHighwayType highway) { return std::string(CRCommon::highwayTypeText(highway)); }

// Equal texts; an absent text on either side is different from everything.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && *a == *b;
}

// Direction plays no part: an edge from 4 to 7 equals one from 7 to 4. Only the node indices
// count, so two parallel edges between the same nodes are the same here as well.
bool sameEdge(const HXRouteEdgeProtocol& a, const HXRouteEdgeProtocol& b) {
  return (a.u() == b.u() && a.v() == b.v()) || (a.u() == b.v() && a.v() == b.u());
}

// A step without a highway text counts as not being on a connector. The comparison is on text, so
// the strings from highwayText() and floorConnectors() have to match exactly.
bool onFloorConnector(const HXRouteStep& step) {
  const auto highway = step.highway();
  const auto& connectors = HXDirectionsHelper::floorConnectors();
  return highway && std::find(connectors.begin(), connectors.end(), *highway) != connectors.end();
}

// Compares the two ends only, with a missing location counted as level 0. After a merge the target
// has a new end, so the answer for it can change: a step from 0 to 1 that takes over one from 1 to
// 2 runs from 0 to 2.
bool changesFloor(const HXRouteStep& step) {
  const auto start = step.start_location() ? step.start_location()->zLevel() : 0;
  const auto end = step.end_location() ? step.end_location()->zLevel() : 0;
  return start != end;
}

double value(std::optional<double> v) { return v.value_or(0); }

// Builds the route in one pass, for a single build() call. last_ is the step that the next one is
// compared with or merged into, leg_ the leg being filled and heading_ the direction of travel so
// far. last_ and heading_ outlive the end of a leg, so the first turn of a new leg is still
// measured against the leg before. addFirstStep() has to run first, because the later steps
// dereference last_ and leg_ without a check.
class RouteBuilder {
 public:
  explicit RouteBuilder(const HXOfflineRouteInput& input) : input_(input) {
    // Decided once, from where the route starts, and then used for each step whose context is
    // outside on the venue, including those near the destination.
    outsideTravelMode_ = input.originClosestNode ? HXOfflineRoutingService::getOutsideTravelMode(
                                                       *input.originClosestNode, input.travelMode)
                                                 : getTravelModeString(HXTravelModeWalking);
  }

  std::shared_ptr<HXRoute> build() {
    auto edges = input_.path->edges();
    // The first and the last step already cover the stretch along the edges the ends were attached
    // to, so a path edge that repeats one of them is dropped. The size checks keep at least one
    // edge: with two edges that both match, the first goes and the second stays, and the first
    // step still has an edge to lead to.
    if (edges.size() > 1 && input_.originEdge && sameEdge(*edges.front(), *input_.originEdge))
      edges.erase(edges.begin());
    if (edges.size() > 1 && input_.destinationEdge && sameEdge(*edges.back(), *input_.destinationEdge))
      edges.pop_back();

    addFirstStep(edges.empty() ? nullptr : edges.front());
    for (const auto& edge : edges) addEdgeStep(*edge);
    addEndStep();
    // Rounded once per leg, after all steps are summed: three steps of 1.4 m give 4.2 and so 4,
    // where rounding each step first would give 3. The steps keep their unrounded distances, and
    // durations are not rounded.
    for (const auto& leg : route_->legs()) leg->setDistance(std::round(value(leg->distance())));
    return route_;
  }

 private:
  // A new position at the node (latitude 0, longitude 0 without one).
  Position position(const std::shared_ptr<const HXRouteNodeProtocol>& node, std::int64_t zLevel,
                    std::optional<std::string> label) const {
    const auto latLng = node ? node->coordinate().latLng : platform::LocationCoordinate{0, 0};
    return position(latLng, zLevel, std::move(label));
  }
  Position position(const platform::LocationCoordinate& latLng, std::int64_t zLevel,
                    std::optional<std::string> label) const {
    auto made = std::make_shared<HXRouteCoordinate>();
    made->setLat(latLng.latitude);
    made->setLng(latLng.longitude);
    made->setZLevel(static_cast<double>(zLevel));
    if (input_.buildingInfoCache) made->setFloor_name(floorNameAt(latLng, zLevel));
    made->setLabel(std::move(label));
    return made;
  }

  // The building-info cache's floor name; a step starts where the one before ended, so the
  // name of the last position asked for is kept and given again for the same position.
  std::optional<std::string> floorNameAt(const platform::LocationCoordinate& latLng,
                                         std::int64_t zLevel) const {
    // Coordinates are compared exactly, which works because a following step repeats the same
    // values rather than computing them anew. A missing name is remembered too, so it is not
    // looked up again for the same position. The caller has checked that there is a building-info
    // cache.
    if (!lastFloorName_ || lastFloorName_->latLng.latitude != latLng.latitude ||
        lastFloorName_->latLng.longitude != latLng.longitude || lastFloorName_->zLevel != zLevel)
      lastFloorName_ = FloorNameAt{latLng, zLevel, input_.buildingInfoCache->floorNameAt(latLng, zLevel)};
    return lastFloorName_->name;
  }

  std::string travelModeFor(const std::optional<std::string>& context) const {
    // An absent context compares unequal to the constant, so such a step is walked.
    return context == kOutsideOnVenue ? outsideTravelMode_ : getTravelModeString(HXTravelModeWalking);
  }

  Step makeStep(HXHighwayType highway, std::optional<std::string> context, Position start,
                Position end) const {
    auto step = std::make_shared<HXRouteStep>();
    step->setHighway(highwayText(highway));
    step->setTravel_mode(travelModeFor(context));
    step->setRouteContext(std::move(context));
    // Measured on latitude and longitude alone, so a purely vertical edge, such as a lift between
    // two floors, has a distance of about 0 whatever its height.
    const double distance =
        HXGeometryHelper::distanceFromCoordinate({start->lat(), start->lng()}, {end->lat(), end->lng()});
    step->setDistance(distance);
    // The geometry shares the position objects with the start and end locations. It has to be set
    // before the two lines below, which move the pointers away.
    step->setGeometry({start, end});
    step->setStart_location(std::move(start));
    step->setEnd_location(std::move(end));
    return step;
  }

  // The kit's initial heading of the step, or the previous heading for a step too short to
  // have one of its own.
  double headingOf(const HXRouteStep& step) const {
    const platform::LocationCoordinate start{step.start_location()->lat(), step.start_location()->lng()};
    const platform::LocationCoordinate end{step.end_location()->lat(), step.end_location()->lng()};
    return platform::geometryDistance(start, end) > kHeadingMinimumMetres
               ? platform::geometryHeading(start, end)
               : heading_;
  }

  // Leads from the path's first node to the start of the first kept edge. Both ends take the
  // connection node's floor, so this step never changes floor. It has no predecessor to turn from:
  // the maneuver is the one for a difference of 0, and its own angle becomes the heading the next
  // step is compared with.
  void addFirstStep(const std::shared_ptr<const HXRouteEdgeProtocol>& firstEdge) {
    const auto& originEdge = input_.originEdge;
    const std::int64_t zLevel =
        input_.originConnectionNode ? input_.originConnectionNode->coordinate().floorId : 0;
    const auto nodes = input_.path->nodes();
    auto start = position(nodes.empty() ? nullptr : nodes.front(), zLevel,
                          input_.originClosestNode ? input_.originClosestNode->label() : std::nullopt);
    auto end = position(firstEdge ? input_.path->getNodeByIndex(firstEdge->u()) : nullptr, zLevel,
                        input_.originConnectionNode ? input_.originConnectionNode->label() : std::nullopt);
    auto step = makeStep(originEdge ? originEdge->highway() : HXHighwayTypeUnclassified,
                         originEdge ? originEdge->context() : std::nullopt, start, end);
    step->setDuration(value(step->distance()) / HXRoutingConstants::walkingSpeedMetersPerSecond() +
                      (originEdge ? originEdge->waittime() : 0));
    step->setManeuver(HXDirectionsHelper::getManeuverWithHeadingDiff(0));
    heading_ = HXGeometryHelper::angleFromCoordinate({start->lat(), start->lng()}, {end->lat(), end->lng()});
    startLeg(step);
  }

  // Edges are read from u to v as the direction of travel. A node's wait time is charged by the
  // edge that leaves it and its barrier time by the edge that reaches it, so an inner node is not
  // charged twice. For example, 12 m at 1.5 m/s take 8 s; with 5 s of waiting and a 3 s barrier
  // the step lasts 16 s.
  void addEdgeStep(const HXRouteEdgeProtocol& edge) {
    const auto u = input_.path->getNodeByIndex(edge.u());
    const auto v = input_.path->getNodeByIndex(edge.v());
    auto step = makeStep(edge.highway(), edge.context(),
                         position(u, u ? u->coordinate().floorId : 0, u ? u->label() : std::nullopt),
                         position(v, v ? v->coordinate().floorId : 0, v ? v->label() : std::nullopt));
    // The door or elevator the edge reaches costs what the search charged for it.
    step->setDuration(value(step->distance()) / HXRoutingConstants::speedForHighwayType(edge.highway()) +
                      (u ? u->waittime() : 0) + edge.waittime() +
                      (v ? HXRoutingConstants::barrierTime(v->barrierType()) : 0));
    const auto& previous = last_;
    // Coming off a floor connector the old heading is kept, so the difference is 0 and no turn is
    // announced for leaving it.
    const double heading = onFloorConnector(*previous) ? heading_ : headingOf(*step);
    const double difference = heading - heading_;
    heading_ = heading;
    step->setManeuver(HXDirectionsHelper::getManeuverWithHeadingDiff(difference));
    step->setHtml_instructions(
        HXDirectionsHelper::generateStepInstructions(*step, previous.get(), difference));
    place(step);
  }

  // Chooses between merging the step, appending it to the leg and opening a new leg. An absent
  // context equals nothing, so it rules out the first two branches. A lift from floor 0 to 2 shows
  // the rest: the edge 0 to 1 follows a corridor and opens a leg, the edge 1 to 2 is a fragment
  // after a fragment and merges into it, and a corridor on floor 2 with the same context joins
  // that leg as a step of its own.
  void place(const Step& step) {
    const auto& previous = last_;
    const bool floorChangeOnConnector = changesFloor(*step) && onFloorConnector(*step);
    const bool sameContext = sameText(step->routeContext(), previous->routeContext());
    if (!floorChangeOnConnector && sameContext && step->maneuver() == kStraight &&
        !onFloorConnector(*previous) && sameText(step->highway(), previous->highway())) {
      HXOfflineRoutingService::addGeometryFromStep(*step, *previous);
    } else if (!floorChangeOnConnector && sameContext) {
      leg_->steps().push_back(step);
      last_ = step;
    } else if ((changesFloor(*step) || changesFloor(*previous)) && isFragment(*step) &&
               isFragment(*previous)) {
      HXOfflineRoutingService::addGeometryFromStep(*step, *previous);
      // The merged step keeps its context, highway and maneuver but takes its instructions from
      // the newest fragment, so the text follows the ride as it grows.
      previous->setHtml_instructions(HXDirectionsHelper::generateStepInstructions(*step, previous.get(), 0));
    } else {
      closeLeg();
      startLeg(step);
      // startLeg() has already added the step to the new leg's totals; going on to addToLeg()
      // would count it twice. The merging branches do need that call, since a merge changes the
      // step but not the leg.
      return;
    }
    addToLeg(*step);
  }

  // Both conditions matter: a stair edge with 6 m of horizontal run is no fragment, so each such
  // floor change gets a leg of its own.
  static bool isFragment(const HXRouteStep& step) {
    return onFloorConnector(step) && value(step.distance()) < kFloorConnectorFragmentMetres;
  }

  // Goes from where the last step ended to the path's last node. It bypasses place(), so it stays
  // a separate step in the current leg even when it runs straight on or has another context, and
  // it closes that leg.
  void addEndStep() {
    const auto& destinationEdge = input_.destinationEdge;
    const auto& before = last_->end_location();
    auto start = position({before->lat(), before->lng()}, before->zLevel(), before->label());
    const auto nodes = input_.path->nodes();
    const std::int64_t zLevel = input_.destinationNode ? input_.destinationNode->coordinate().floorId : 0;
    auto end =
        position(nodes.empty() ? nullptr : nodes.back(), zLevel,
                 input_.destinationClosestNode ? input_.destinationClosestNode->label() : std::nullopt);
    const auto highway = destinationEdge ? destinationEdge->highway() : HXHighwayTypeUnclassified;
    auto step = makeStep(highway, destinationEdge ? destinationEdge->context() : std::nullopt, start, end);
    step->setDuration(value(step->distance()) / HXRoutingConstants::speedForHighwayType(highway) +
                      (destinationEdge ? destinationEdge->waittime() : 0));
    const double heading = headingOf(*step);
    const double difference = heading - heading_;
    heading_ = heading;
    step->setManeuver(HXDirectionsHelper::getManeuverWithHeadingDiff(difference));
    step->setHtml_instructions(HXDirectionsHelper::generateStepInstructions(*step, last_.get(), difference));
    leg_->steps().push_back(step);
    last_ = step;
    addToLeg(*step);
    closeLeg();
  }

  void startLeg(const Step& step) {
    leg_ = std::make_shared<HXRouteLeg>();
    leg_->steps().push_back(step);
    leg_->setDistance(0.0);
    leg_->setDuration(0.0);
    last_ = step;
    addToLeg(*step);
  }

  void addToLeg(const HXRouteStep& step) {
    leg_->setDistance(value(leg_->distance()) + value(step.distance()));
    leg_->setDuration(value(leg_->duration()) + value(step.duration()));
  }

  // Dropping leg_ after handing it to the route makes a second call do nothing. The leg's ends are
  // read from its steps, so this has to wait until the last step is in place.
  void closeLeg() {
    if (!leg_ || leg_->steps().empty()) return;
    leg_->setStart_location(leg_->steps().front()->start_location());
    leg_->setEnd_location(leg_->steps().back()->end_location());
    HXDirectionsHelper::generateLegAddresses(*leg_);
    route_->legs().push_back(leg_);
    leg_.reset();
  }

  struct FloorNameAt {
    platform::LocationCoordinate latLng;
    std::int64_t zLevel;
    std::optional<std::string> name;
  };

  // Held by reference: the input must outlive the builder.
  const HXOfflineRouteInput& input_;
  std::string outsideTravelMode_;
  mutable std::optional<FloorNameAt> lastFloorName_;
  std::shared_ptr<HXRoute> route_ = std::make_shared<HXRoute>();
  std::shared_ptr<HXRouteLeg> leg_;
  Step last_;
  double heading_ = 0;
};

}  // namespace

// Without a path the answer is a route with no legs added, not a null pointer.
std::shared_ptr<HXRoute> HXOfflineRoutingService::assembleRoute(const HXOfflineRouteInput& input) {
  if (!input.path) return std::make_shared<HXRoute>();
  const HXRouteTexts::Scope texts;  // the bundle and languages looked up once for all steps
  return RouteBuilder(input).build();
}

// The source's start is expected to be the target's old end. That point is kept from both lines:
// A, B merged with B, C gives A, B, B, C. The two must be different steps, since a vector's own
// range cannot be inserted into itself. The target's maneuver and instructions stay as they are.
void HXOfflineRoutingService::addGeometryFromStep(const HXRouteStep& source, HXRouteStep& target) {
  target.setEnd_location(source.end_location());
  target.setDistance(value(target.distance()) + value(source.distance()));
  target.setDuration(value(target.duration()) + value(source.duration()));
  auto& geometry = target.geometry();
  geometry.insert(geometry.end(), source.geometry().begin(), source.geometry().end());
}

std::string HXOfflineRoutingService::getOutsideTravelMode(const HXGraphNode& node,
                                                          const std::string& travelMode) {
  // What the entry point's boundary allows of the requested mode; walking otherwise.
  if (!node.isEntryPoint()) return getTravelModeString(HXTravelModeWalking);
  // The boundary is a set of flags, tested only for the mode requested: a request to drive to an
  // entry point open to bicycles alone gives walking, not bicycling.
  const auto boundary = node.boundaryType();
  const auto mode = as_HXTravelMode(travelMode);
  if (mode == HXTravelModeDriving && (boundary & HXBoundaryTypeDriving))
    return getTravelModeString(HXTravelModeDriving);
  if (mode == HXTravelModeBicycling && (boundary & HXBoundaryTypeBicycling))
    return getTravelModeString(HXTravelModeBicycling);
  return getTravelModeString(HXTravelModeWalking);
}

}  // namespace corvella
