// Turning a path through a route graph into legs and steps: merged corridors, floor
// connectors, context changes, outside travel modes, floor names and rounded legs.
#include <gtest/gtest.h>

#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/routing/HXRouteLeg.h"
#include "tests/routing/support/room_locations.h"
#include "tests/support/test_platform.h"

using namespace corvella;
namespace rooms = corvella::testing::rooms;

namespace {

// Builds short paths by hand and checks the route that HXOfflineRoutingService::assembleRoute
// makes of them, so no graph is searched here. A Path gathers nodes through to(), which also makes
// the joining edges, and input() adds the origin and destination edges, the closest node, the
// travel mode and an optional building cache. The tests then read legs and steps back, with
// expected lengths measured between the same coordinates and durations reckoned at 1.3 metres a
// second plus waits. Two helpers of the service, the choice of outside travel mode and the merging
// of steps, are also called directly.
constexpr const char* kInside = "InsideBuilding";
constexpr const char* kOutside = "OutsideOnVenue";

// The position goes through rooms::at, and the defaults give an unlabelled node on floor 0 that is
// no entrance.
std::shared_ptr<HXGraphNode> node(std::uint64_t id, double x, double y, std::int64_t floor = 0,
                                  std::uint64_t boundary = 0,
                                  std::optional<std::string> label = std::nullopt) {
  return HXGraphNode::newWithId(id, {rooms::at(x, y), floor},
                                HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(
                                    boundary, std::nullopt, std::nullopt, 0),
                                std::move(label));
}

// A node with a barrier: "gate" a door, "gateelevator" an elevator door.
std::shared_ptr<HXGraphNode> barrierNode(std::uint64_t id, double x, double y, std::int64_t floor,
                                         const char* barrier) {
  return HXGraphNode::newWithId(
      id, {rooms::at(x, y), floor},
      HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(0, barrier, std::nullopt, 0),
      std::nullopt);
}

// Edges refer to their nodes by id alone and carry no coordinates. The wait defaults to 0, so a
// duration includes an edge's wait just where a test passes one.
std::shared_ptr<HXGraphEdge> edge(const HXGraphNode& u, const HXGraphNode& v,
                                  HXHighwayType highway = HXHighwayTypeFootway, const char* context = kInside,
                                  double waittime = 0) {
  return HXGraphEdge::newGraphEdgeBetween(u.nodeId(), v.nodeId(),
                                          HXManualGraphEdgeProperties::newGraphEdgePropertiesWithContext(
                                              context, highway, 0, 1.0, waittime, false));
}

// Floors are left out of the measure, so two nodes above each other are 0 m apart and an elevator
// ride adds no walking time.
double metres(const HXGraphNode& a, const HXGraphNode& b) {
  return HXGeometryHelper::distanceFromCoordinate(a.coordinate().latLng, b.coordinate().latLng);
}

// A path as the route computation hands it over: the temporary origin node S and its
// connection node C first, the destination's connection node and node E last.
struct Path {
  HXGraph::NodeList nodes;
  // One shorter than nodes: edges[i] joins nodes[i] to nodes[i + 1].
  HXGraph::EdgeList edges;

  // Appends the node, joined to the last one by an edge of the way type and context.
  Path& to(std::shared_ptr<HXGraphNode> next, HXHighwayType highway = HXHighwayTypeFootway,
           const char* context = kInside) {
    // Has to come before the push, while nodes.back() is still the previous node and next has not
    // been moved from. The first node gets no edge.
    if (!nodes.empty()) edges.push_back(edge(*nodes.back(), *next, highway, context));
    nodes.push_back(std::move(next));
    return *this;
  }

  // Needs at least two nodes, since nodes[1] is read without a check. The path's lists are copied,
  // so a test can still measure the Path afterwards.
  HXOfflineRouteInput input(std::shared_ptr<HXGraphEdge> originEdge,
                            std::shared_ptr<HXGraphEdge> destinationEdge,
                            std::shared_ptr<HXGraphNode> originClosest,
                            const std::string& travelMode = "walking",
                            std::shared_ptr<HXBuildingInfoCache> cache = nullptr) const {
    HXOfflineRouteInput made;
    made.path =
        std::make_shared<HXRouteGraphResult>(HXRouteGraphResult::EdgeList(edges.begin(), edges.end()),
                                             HXRouteGraphResult::NodeList(nodes.begin(), nodes.end()));
    made.originEdge = std::move(originEdge);
    made.destinationEdge = std::move(destinationEdge);
    made.originClosestNode = std::move(originClosest);
    made.originConnectionNode = nodes[1];
    made.destinationNode = nodes.back();
    made.travelMode = travelMode;
    made.buildingInfoCache = std::move(cache);
    return made;
  }
};

std::vector<std::string> maneuvers(const HXRouteLeg& leg) {
  std::vector<std::string> made;
  // A step without a maneuver shows up as "-" and so fails the comparison in its place instead of
  // shifting the later entries.
  for (const auto& step : leg.steps()) made.push_back(step->maneuver().value_or("-"));
  return made;
}

class RouteAssembly : public ::testing::Test {
 protected:
  corvella::testing::TestPlatform platform_;
};

}  // namespace

// The path runs north from S to C, east along the corridor and south to E, so both changes of
// heading are right turns and the four corridor edges have none between them.
TEST_F(RouteAssembly, ACorridorCollapsesIntoOneStepWithSummedDistanceAndDuration) {
  // The origin beside the corridor's first edge (0 -> 1), the destination beside its last
  // (3 -> 4); the origin edge waits 5 s.
  const auto west = node(0, -5, 0, 0, 0, "Corridor west");
  const auto n1 = node(1, 5, 0), n2 = node(2, 10, 0), n3 = node(3, 15, 0), east = node(4, 25, 0);
  const auto S = node(10, 0, -2, 0, 0, "start"), C = node(11, 0, 0, 0, 0, "start-edge-connect");
  const auto C2 = node(13, 18, 0, 0, 0, "end-edge-connect"), E = node(12, 18, -2, 0, 0, "end");
  Path path;
  path.to(S).to(C).to(n1).to(n2).to(n3).to(C2).to(E);
  const auto route = HXOfflineRoutingService::assembleRoute(
      path.input(edge(*west, *n1, HXHighwayTypeFootway, kInside, 5), edge(*n3, *east), west));

  ASSERT_EQ(route->legs().size(), 1u);
  const auto& leg = *route->legs()[0];
  // The first step (S to S, then S to C merged in), the corridor, the turn to E, the end.
  EXPECT_EQ(maneuvers(leg), (std::vector<std::string>{"straight", "turn-right", "turn-right", "straight"}));
  const auto& first = *leg.steps()[0];
  // The name comes from the closest node handed in, west, and not from S, whose own label is
  // "start".
  EXPECT_EQ(first.start_location()->label(), "Corridor west");
  EXPECT_FALSE(first.html_instructions());
  EXPECT_NEAR(*first.distance(), metres(*S, *C), 1e-9);
  // The path's own edges have no wait. The 5 s sit on the origin edge, which is passed beside the
  // path and is charged to this step.
  EXPECT_NEAR(*first.duration(), 5 + metres(*S, *C) / 1.3, 1e-9) << "the origin edge's wait time";

  const auto& corridor = *leg.steps()[1];
  // About 5 + 5 + 5 + 3 = 18 m.
  const double corridorLength = metres(*C, *n1) + metres(*n1, *n2) + metres(*n2, *n3) + metres(*n3, *C2);
  EXPECT_NEAR(*corridor.distance(), corridorLength, 1e-9);
  EXPECT_NEAR(*corridor.duration(), corridorLength / 1.3, 1e-9);
  // Merging appends both ends of every edge without dropping repeats, so n1, n2 and n3 each appear
  // twice.
  EXPECT_EQ(corridor.geometry().size(), 8u) << "start and end of each of the four edges";
  EXPECT_EQ(corridor.end_location()->label(), "end-edge-connect");
  EXPECT_EQ(corridor.travel_mode(), "walking");
  EXPECT_EQ(corridor.highway(), "footway");
  EXPECT_EQ(corridor.routeContext(), kInside);

  const auto& end = *leg.steps()[3];
  // The closing step has no length, so it adds a maneuver but nothing to the leg's sums.
  EXPECT_EQ(end.distance(), 0.0);
  // Compared as pointers: the leg shares the coordinate objects of its first and last steps.
  EXPECT_EQ(leg.start_location(), first.start_location());
  EXPECT_EQ(leg.end_location(), end.end_location());
  EXPECT_EQ(leg.routeLegType(), HXRouteLegTypeCorvella);
  // S to C and C2 to E are both about 2 m, hence the factor 2: 18 + 4 = 22 m. The duration is 5 +
  // 22 / 1.3, about 21.9 s, taken from the unrounded length.
  EXPECT_EQ(*leg.distance(), std::round(corridorLength + 2 * metres(*S, *C)));
  EXPECT_NEAR(*leg.duration(), 5 + (corridorLength + 2 * metres(*S, *C)) / 1.3, 1e-9);
}

TEST_F(RouteAssembly, AnElevatorRideStartsALegAndItsFragmentsMergeNamingTheFloorReached) {
  // Floor names are kept per building: the later building also has a floor 3, elsewhere.
  const auto building = [](const std::string& id, double x0, std::map<int, std::string> floors) {
    // A square of 40 m from x0 eastwards, used for the building and all its floors. A spans x from
    // -10 to 30 and B from 100 to 140, so the route, between x = 0 and 12, lies in A.
    const nlohmann::json outline = {
        {"type", "Polygon"},
        {"coordinates", {rooms::ring({{x0, -20}, {x0 + 40, -20}, {x0 + 40, 20}, {x0, 20}})}}};
    nlohmann::json made = {
        {"administrativeId", id}, {"id", id}, {"geometry", outline}, {"floors", nlohmann::json::object()}};
    for (const auto& [index, name] : floors)
      made["floors"][std::to_string(index)] = {
          {"id", id + name}, {"name", name}, {"zIndex", index}, {"geometry", outline}};
    return HXBuilding::fromJson(made);
  };
  auto cache = std::make_shared<HXBuildingInfoCache>();
  // The order matters: B comes last, so its floor 3 overrides A's in the table across buildings. A
  // ride named from that table would wrongly read "B three".
  cache->setBuildings(HXBuildingInfoCache::Buildings{
      building("A", -10, {{0, "A ground"}, {1, "A one"}, {2, "A two"}, {3, "A three"}}),
      building("B", 100, {{3, "B three"}})});
  ASSERT_TRUE(cache->buildings()->front() && cache->buildings()->back());
  EXPECT_EQ(cache->floorNameFromFloorNumber().at(3), "B three") << "across buildings the later one wins";

  const auto a0 = node(1, 5, 0, 0), a1 = node(2, 5, 0, 1), a2 = node(3, 5, 0, 2), a3 = node(4, 5, 0, 3);
  const auto b = node(5, 10, 0, 3);
  Path path;
  path.to(node(10, 0, -2)).to(node(11, 0, 0)).to(a0);
  // Three elevator edges on one spot, from floor 0 to 3 one floor at a time, which must come out
  // as a single ride.
  path.to(a1, HXHighwayTypeElevator).to(a2, HXHighwayTypeElevator).to(a3, HXHighwayTypeElevator);
  path.to(b).to(node(13, 12, 0, 3)).to(node(12, 12, -2, 3));
  const auto route = HXOfflineRoutingService::assembleRoute(
      path.input(edge(*node(0, -5, 0), *a0), edge(*b, *node(6, 20, 0, 3)), node(0, -5, 0), "walking", cache));

  // One leg up to the elevator and one from the ride on. Unmerged fragments would give more.
  ASSERT_EQ(route->legs().size(), 2u);
  const auto& ride = *route->legs()[1]->steps()[0];
  EXPECT_EQ(ride.highway(), "elevator");
  EXPECT_EQ(ride.start_location()->zLevel(), 0);
  EXPECT_EQ(ride.end_location()->zLevel(), 3);
  EXPECT_EQ(ride.end_location()->floor_name(), "A three");
  EXPECT_EQ(ride.html_instructions(), "Take elevator to level A three");
  // Three merged edges with two ends each.
  EXPECT_EQ(ride.geometry().size(), 6u);
  // After the ride the heading carries over: straight, appended rather than merged.
  EXPECT_EQ(maneuvers(*route->legs()[1]),
            (std::vector<std::string>{"straight", "straight", "turn-right", "straight"}));
  EXPECT_EQ(route->legs()[1]->steps()[1]->highway(), "footway");
}

// Barriers cost time on top of the walking, and these costs must reach the durations of the steps
// and legs.
TEST_F(RouteAssembly, DurationsCountTheDoorsAndElevatorDoorsTheSearchCharges) {
  // Through a door (2 s) to the elevator door on floor 0 (20 s), up to the one on floor 1
  // (20 s) and on along the corridor there.
  const auto n1 = node(1, 5, 0), door = barrierNode(2, 10, 0, 0, "gate");
  const auto lift0 = barrierNode(3, 15, 0, 0, "gateelevator"),
             lift1 = barrierNode(4, 15, 0, 1, "gateelevator");
  const auto n5 = node(5, 25, 0, 1);
  Path path;
  path.to(node(10, 0, -2)).to(node(11, 0, 0)).to(n1).to(door).to(lift0);
  path.to(lift1, HXHighwayTypeElevator).to(n5).to(node(13, 28, 0, 1)).to(node(12, 28, -2, 1));
  const auto route = HXOfflineRoutingService::assembleRoute(
      path.input(edge(*node(0, -5, 0), *n1), edge(*n5, *node(6, 35, 0, 1)), node(0, -5, 0)));

  // About 2 + 15 + 0 + 13 + 2 = 32 m, the ride counting 0. With the waits the whole route takes 32
  // / 1.3 + 42, about 66.6 s.
  double walked = 0;
  for (std::size_t i = 1; i < path.nodes.size(); ++i) walked += metres(*path.nodes[i - 1], *path.nodes[i]);
  double duration = 0;
  // Summed over both legs, since the ride starts a second one. Leg durations are not rounded,
  // which lets the tight tolerance hold.
  for (const auto& leg : route->legs()) duration += *leg->duration();
  EXPECT_NEAR(duration, walked / 1.3 + 2 + 20 + 20, 1e-9);
  ASSERT_EQ(route->legs().size(), 2u);
  const auto& ride = *route->legs()[1]->steps()[0];
  EXPECT_EQ(ride.highway(), "elevator");
  // Both elevator doors share one spot, so the ride's whole duration is a single wait. The other
  // door's 20 s fall to another step.
  EXPECT_NEAR(*ride.duration(), 20, 1e-9) << "the wait for the elevator at the floor reached";
}

// Unlike elevator fragments, consecutive flights are not merged: the walk to a0, the flight to a1,
// and the flight to a2 with the walk after it make three legs.
TEST_F(RouteAssembly, EachFlightOfStairsStartsALeg) {
  const auto a0 = node(1, 5, 0, 0), a1 = node(2, 9, 0, 1), a2 = node(3, 13, 0, 2), b = node(4, 20, 0, 2);
  Path path;
  path.to(node(10, 0, -2)).to(node(11, 0, 0)).to(a0);
  path.to(a1, HXHighwayTypeStairs)
      .to(a2, HXHighwayTypeStairs)
      .to(b)
      .to(node(13, 22, 0, 2))
      .to(node(12, 22, -2, 2));
  const auto route = HXOfflineRoutingService::assembleRoute(
      path.input(edge(*node(0, -5, 0), *a0), edge(*b, *node(6, 30, 0, 2)), node(0, -5, 0)));
  ASSERT_EQ(route->legs().size(), 3u);
  EXPECT_EQ(route->legs()[1]->steps().size(), 1u);
  EXPECT_EQ(route->legs()[1]->steps()[0]->highway(), "steps");
  EXPECT_EQ(route->legs()[2]->steps()[0]->highway(), "steps");
  // No building cache is passed, so there is no floor name and the instruction ends after "level".
  EXPECT_EQ(route->legs()[2]->steps()[0]->html_instructions(), "Take stairs to level");
}

// The context changes at n1, where the first outside edge begins, and the second leg starts there.
TEST_F(RouteAssembly, LeavingTheBuildingStartsALegWithTheOutsideTravelMode) {
  // The origin's closest node is an entrance open to walking and driving.
  const auto entrance = node(0, -5, 0, 0, HXBoundaryTypeWalking | HXBoundaryTypeDriving, "Main entrance");
  const auto n1 = node(1, 5, 0), n2 = node(2, 15, 0), n3 = node(3, 25, 0);
  Path path;
  path.to(node(10, 0, -2)).to(node(11, 0, 0)).to(n1).to(n2, HXHighwayTypeFootway, kOutside);
  path.to(n3, HXHighwayTypeFootway, kOutside).to(node(13, 28, 0), HXHighwayTypeFootway, kOutside);
  path.to(node(12, 28, -2), HXHighwayTypeFootway, kOutside);
  const auto outsideEdge = edge(*n3, *node(4, 35, 0), HXHighwayTypeFootway, kOutside);
  const auto route = HXOfflineRoutingService::assembleRoute(
      path.input(edge(*entrance, *n1), outsideEdge, entrance, "driving"));
  ASSERT_EQ(route->legs().size(), 2u);
  // Driving was asked for, yet the inside part stays on foot, as the asked mode applies outside
  // only.
  for (const auto& step : route->legs()[0]->steps()) EXPECT_EQ(step->travel_mode(), "walking");
  for (const auto& step : route->legs()[1]->steps()) {
    EXPECT_EQ(step->routeContext(), kOutside);
    EXPECT_EQ(step->travel_mode(), "driving");
  }
}

TEST_F(RouteAssembly, TheOutsideTravelModeIsWhatTheEntranceAllowsOfTheModeAsked) {
  struct Case {
    std::uint64_t boundary;
    const char* asked;
    const char* outside;
  };
  // A mode the entrance does not allow falls back to walking. The last row shows that this holds
  // even where the entrance does not list walking itself.
  const std::vector<Case> cases = {
      {0, "driving", "walking"},                                                    // not an entrance
      {HXBoundaryTypeWalking, "driving", "walking"},                                // walking only
      {HXBoundaryTypeWalking | HXBoundaryTypeDriving, "driving", "driving"},        // 6
      {HXBoundaryTypeWalking | HXBoundaryTypeDriving, "walking", "walking"},        //
      {HXBoundaryTypeWalking | HXBoundaryTypeBicycling, "bicycling", "bicycling"},  // 10
      {HXBoundaryTypeWalking, "bicycling", "walking"},                              //
      {HXBoundaryTypeDriving, "transit", "walking"},                                //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.boundary) + " " + c.asked);
    EXPECT_EQ(HXOfflineRoutingService::getOutsideTravelMode(*node(0, 0, 0, 0, c.boundary), c.asked),
              c.outside);
  }
}

TEST_F(RouteAssembly, LegDistancesAreRoundedToWholeMetresAndDurationsAreNot) {
  // One edge of the length asked for, east of the origin.
  const auto routeOfLength = [](double length) {
    const auto S = node(10, 0, 0);
    // The metres that one unit of x really measures. Dividing by it places E at the asked length
    // instead of relying on a unit being exactly 1 m.
    const auto at = HXGeometryHelper::distanceFromCoordinate(rooms::at(0, 0), rooms::at(1, 0));
    const auto E = node(12, length / at, 0);
    Path path;
    // With two nodes, E serves as both the origin's connection node and the destination.
    path.to(S).to(E);
    const auto made = HXOfflineRoutingService::assembleRoute(path.input(edge(*S, *E), edge(*S, *E), S));
    return std::make_pair(*made->legs()[0]->distance(), *made->legs()[0]->duration());
  };
  EXPECT_EQ(routeOfLength(12.4).first, 12.0);
  // Slightly over the half, so a tiny error in the measured length cannot tip the rounding down to
  // 12.
  EXPECT_EQ(routeOfLength(12.5001).first, 13.0);
  // 12.4 / 1.3 is about 9.54 s. A duration taken from the rounded 12 m would be about 9.23 s and
  // fail.
  EXPECT_NEAR(routeOfLength(12.4).second, 12.4 / 1.3, 0.01);
}

TEST_F(RouteAssembly, MergingAStepTakesItsEndAndAddsItsValues) {
  // The target gets a distance but no duration and the source the reverse, so both sums have one
  // side missing.
  HXRouteStep target, source;
  target.setDistance(2.0);
  target.setGeometry({std::make_shared<HXRouteCoordinate>()});
  auto end = std::make_shared<HXRouteCoordinate>();
  source.setEnd_location(end);
  source.setDuration(3.0);
  source.setGeometry({std::make_shared<HXRouteCoordinate>(), end});
  // The source comes first, and the second argument is the one changed.
  HXOfflineRoutingService::addGeometryFromStep(source, target);
  EXPECT_EQ(target.end_location(), end);
  // The source's missing distance counts as nothing, and below the target's missing duration is
  // taken as 0 before the 3 s are added.
  EXPECT_EQ(target.distance(), 2.0);
  EXPECT_EQ(target.duration(), 3.0);
  ASSERT_EQ(target.geometry().size(), 3u);
  // The coordinate objects are shared with the source, not copied.
  EXPECT_EQ(target.geometry().back(), end);
}
