// Path optimisation of a found route inside rooms: the strategy, the room of each node,
// the cutting into room stretches and the outlines with obstacle holes.
#include <gtest/gtest.h>

#include "Private/routing/network/HXRouteNetwork.h"
#include "Private/routing/offline/HXPathOptimization.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "tests/data/services/test_services.h"
#include "tests/routing/support/graph_building.h"
#include "tests/routing/support/room_locations.h"
#include "tests/support/test_platform.h"

using namespace corvella;
namespace graphs = corvella::testing::graphs;
namespace rooms = corvella::testing::rooms;

namespace {

// The id matters beyond identity: `Route` uses the node's index as its id, and the room cache test
// relies on ids to tell permanent nodes from temporary ones.
std::shared_ptr<HXGraphNode> nodeAt(std::uint64_t id, double x, double y, std::int64_t floor = 0) {
  return HXGraphNode::newWithId(
      id, {rooms::at(x, y), floor},
      HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(0, std::nullopt, std::nullopt, 0),
      std::nullopt, true);
}

// A route through the points (metres, floor 0), each edge a footway of its real length.
struct Route {
  HXGraph::NodeList nodes;
  HXGraph::EdgeList edges;
  // Each id is read from `nodes.size()` before the push, so ids run 0, 1, 2 and equal the index.
  // From the second point on, an edge joins the last two nodes: n points give n-1 edges, and a
  // single point gives none.
  explicit Route(const std::vector<std::pair<double, double>>& points) {
    for (const auto& [x, y] : points) {
      nodes.push_back(nodeAt(nodes.size(), x, y));
      if (nodes.size() > 1) edges.push_back(graphs::edge(nodes.size() - 2, nodes.size() - 1));
    }
  }
};

// The strategy for one test, the default again afterwards.
class ScopedStrategy {
 public:
  // The strategy is static state shared by the whole process, so a test that set it directly would
  // pass it on to the tests that follow.
  explicit ScopedStrategy(HXPathOptimizationStrategy strategy) {
    HXPathOptimization::setPathOptimizationStrategy(strategy);
  }
  // Restores the constant 3 and not the value found on entry, so nested scopes would not unwind to
  // the outer strategy. The 3 has to match the default that `TheStrategyMapsToTheCoresFlags`
  // expects.
  ~ScopedStrategy() { HXPathOptimization::setPathOptimizationStrategy(3); }
};

// Reduces each stretch to its number of edges, in route order, so that a whole cut can be compared
// with a list such as {2, 2, 1}.
std::vector<std::size_t> segmentSizes(const std::vector<CRCommon::RoomPathSegment>& segments) {
  std::vector<std::size_t> sizes;
  for (const auto& segment : segments) sizes.push_back(segment.path.size());
  return sizes;
}

class PathOptimization : public ::testing::Test {
 protected:
  // A fresh platform for each test; the bad input test also reads the log through it.
  corvella::testing::TestPlatform platform_;
};

}  // namespace

TEST_F(PathOptimization, TheStrategyMapsToTheCoresFlags) {
  // In each pair the flags are the strategy shifted up one bit with the lowest bit set: 3 gives
  // 2*3+1 = 7, and 5 gives 11. Strategy 0 therefore still yields 1.
  const std::vector<std::pair<HXPathOptimizationStrategy, std::uint32_t>> cases = {
      {0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 11}, {7, 15}};
  for (const auto& [strategy, flags] : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(HXPathOptimization::crPathOptimizationStrategyFromHX(strategy)),
              flags)
        << strategy;
  // Holds only while every test that changes the strategy puts it back, as `ScopedStrategy` does.
  EXPECT_EQ(HXPathOptimization::pathOptimizationStrategy(), 3u);
}

TEST_F(PathOptimization, OnlyLineOfSightOrNoOvershootOptimiseAndOnlyWhereTheNetworkAllows) {
  // A zig-zag inside one large room: line of sight straightens it.
  const auto room = rooms::rectangle("hall", 0, 0, 0, 30, 20);
  // The room lookup inside `optimizePath` goes through this service, so the replacement must stay
  // in scope for the whole loop.
  corvella::testing::ScopedServices services(
      [&](HXServices& s) { s.locations.locationsUsingFilters = rooms::searchOver({room}); });
  const Route route({{2, 10}, {8, 12}, {14, 8}, {20, 12}, {26, 10}});
  struct Case {
    HXPathOptimizationStrategy strategy;
    bool allows;
    bool optimised;
  };
  // Strategy 4 alone optimises nothing even where the network allows it, but combined with 3 (as
  // 7) it optimises although the network does not. Strategy 3 by itself needs the network's
  // permission.
  const std::vector<Case> cases = {{0, true, false}, {4, true, false}, {3, false, false},
                                   {3, true, true},  {1, true, true},  {7, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.strategy) + (c.allows ? " allowed" : " not allowed"));
    // Lives for one pass of the loop, so the default is back before the next case sets its own
    // strategy.
    ScopedStrategy strategy(c.strategy);
    const auto result = HXPathOptimization::optimizePath(route.edges, route.nodes, nullptr, c.allows);
    // `mutableEdges()` is filled only by an optimisation that took place; otherwise it stays empty
    // and `edges()` hands back the route as given.
    EXPECT_EQ(!result->mutableEdges().empty(), c.optimised);
    if (c.optimised) {
      // Asks for fewer than the four original edges, not an exact number, so the core may choose
      // its own way of straightening.
      EXPECT_LT(result->edges().size(), route.edges.size());
    } else {
      EXPECT_EQ(result->edges().size(), route.edges.size());
      for (std::size_t i = 0; i < route.edges.size(); ++i) EXPECT_EQ(result->edges()[i], route.edges[i]);
    }
  }
}

TEST_F(PathOptimization, ARouteIsCutIntoRoomStretchesByWhereTheLeavingEdgeEnds) {
  // The three rooms share walls at x = 10 and x = 20, so a node's x alone tells how far past a
  // wall it lies.
  const auto a = rooms::rectangle("A", 0, 0, 0, 10, 10);
  const auto b = rooms::rectangle("B", 0, 10, 0, 20, 10);
  const auto c = rooms::rectangle("C", 0, 20, 0, 30, 10);
  // One location without an outline stands for "no room" and is shared by all nodes outside, so
  // neighbouring outside nodes compare as being in the same place.
  const auto outside = std::make_shared<HXLocation>();
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    std::vector<std::shared_ptr<HXLocation>> rooms;
    std::vector<std::size_t> segments;
  };
  // `rooms` names one room per point, while `segments` counts edges. In the first case 6 to 10.05
  // still belongs to A, giving 2, 2, 1; in the second 6 to 12 already belongs to B, giving 1, 2,
  // 2. Together with the 1 m exit further down, the cases put the tolerance somewhere between 5 cm
  // and 1 m.
  const std::vector<Case> cases = {
      // The edge into B ends 5 cm outside A: it closes A's stretch.
      {"just over the boundary",
       {{2, 5}, {6, 5}, {10.05, 5}, {15, 5}, {20.05, 5}, {25, 5}},
       {a, a, b, b, c, c},
       {2, 2, 1}},
      // The edge into B ends 2 m outside A: it opens B's stretch.
      {"well over the boundary",
       {{2, 5}, {6, 5}, {12, 5}, {15, 5}, {22, 5}, {25, 5}},
       {a, a, b, b, c, c},
       {1, 2, 2}},
      {"inside one room", {{2, 5}, {4, 5}, {6, 5}, {8, 5}}, {a, a, a, a}, {3}},
      // The last edge leaves A for a node 1 m outside: a stretch of its own.
      {"leaving at the end", {{2, 5}, {6, 5}, {9, 5}, {11, 5}}, {a, a, a, outside}, {2, 1}},
      {"outside every room", {{-5, 5}, {-3, 5}, {-1, 5}}, {outside, outside, outside}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Route route(c.points);
    const auto segments = HXPathOptimization::roomPathSegments(route.edges, route.nodes, c.rooms, {});
    EXPECT_EQ(segmentSizes(segments), c.segments);
    std::size_t edges = 0;
    for (const auto& segment : segments) edges += segment.path.size();
    EXPECT_EQ(edges, route.edges.size()) << "every edge ends in a stretch";
  }
  // A single node has no edge to place, so the result is empty even though the node lies in a
  // room.
  const Route lone({{2, 5}});
  EXPECT_TRUE(HXPathOptimization::roomPathSegments(lone.edges, lone.nodes, {a}, {}).empty());
}

TEST_F(PathOptimization, AnObstacleListedForTwoRoomsIsAHoleInBoth) {
  const auto a = rooms::rectangle("A", 0, 0, 0, 10, 10);
  const auto b = rooms::rectangle("B", 0, 10, 0, 20, 10);
  // The pillar straddles the shared wall at x = 10, reaching 1 m into each room, and the route at
  // y = 2 passes clear of it.
  const auto pillar = HXPolygonGeometry::initWithCoordinates(
      nlohmann::json::array({rooms::ring({{9, 4}, {11, 4}, {11, 6}, {9, 6}})}));
  ASSERT_TRUE(pillar);
  const Route route({{2, 2}, {8, 2}, {12, 2}, {18, 2}});
  // Obstacles are looked up by the name each room was built with. The edge from 8 to 12 ends 2 m
  // beyond A, so the route splits into exactly two stretches.
  const auto segments = HXPathOptimization::roomPathSegments(route.edges, route.nodes, {a, a, b, b},
                                                             {{"A", {pillar}}, {"B", {pillar}}});
  ASSERT_EQ(segments.size(), 2u);
  for (const auto& segment : segments) {
    ASSERT_EQ(segment.room.innerRings.size(), 1u);
    // A hole runs the opposite way round to the obstacle's own outer ring. The whole ring is
    // expected, so the pillar is not clipped to the room's half.
    auto reversed = pillar->crPolygon().outerRing.coordinates;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(segment.room.innerRings[0].coordinates, reversed);
  }
  EXPECT_EQ(segments[0].room.outerRing, a->hx_polygon()->crPolygon().outerRing);
  EXPECT_EQ(segments[1].room.outerRing, b->hx_polygon()->crPolygon().outerRing);
}

TEST_F(PathOptimization, OutlinesKeepTheRoomsHolesBeforeTheObstacles) {
  const auto room = rooms::location("R", "room", "Office", 0,
                                    {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 3}, {3, 3}, {3, 2}}});
  const auto obstacle = HXPolygonGeometry::initWithCoordinates(
      nlohmann::json::array({rooms::ring({{5, 5}, {6, 5}, {6, 6}, {5, 6}})}));
  const auto outline = HXPathOptimization::crPolygonForRoomPolygon(room->hx_polygon(), {obstacle});
  ASSERT_EQ(outline.innerRings.size(), 2u);
  // The room's own hole keeps its direction and comes first; just the obstacle's ring is reversed
  // and appended after it.
  EXPECT_EQ(outline.innerRings[0], room->hx_polygon()->crPolygon().innerRings[0]);
  EXPECT_EQ(outline.innerRings[1].coordinates.front(), obstacle->crPolygon().outerRing.coordinates.back());
  // A missing room polygon yields the empty outline instead of failing, so callers can pass a null
  // polygon.
  EXPECT_EQ(HXPathOptimization::crPolygonForRoomPolygon(nullptr, {}), HXPathOptimization::emptyPolygon());
  EXPECT_TRUE(HXPathOptimization::emptyPolygon().outerRing.coordinates.empty());
}

TEST_F(PathOptimization, ARoomDrawnOnlyAsAMultipolygonIsOutlinedByThePartHoldingTheRoute) {
  // As a floor's location carries its outline: two wings, no polygon of its own.
  const auto wings = rooms::rectangle("wings", 0, 0, 0, 1, 1);
  // The 1 x 1 square merely serves to build a location; it has to be cleared so that the
  // multipolygon is the one outline left.
  wings->hx_setPolygon(nullptr);
  wings->hx_setMultiPolygon(HXMultiPolygonGeometry::initWithDictionary(
      {{"type", "MultiPolygon"},
       {"coordinates",
        {{rooms::ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}})},
         {rooms::ring({{20, 0}, {30, 0}, {30, 10}, {20, 10}})}}}}));
  ASSERT_TRUE(wings && wings->hx_multiPolygon() && !wings->hx_polygon());
  // Every point has x between 20 and 30, which places the route in the second wing, hence part
  // index 1 below.
  const Route route({{22, 2}, {25, 5}, {28, 8}});
  const auto segments =
      HXPathOptimization::roomPathSegments(route.edges, route.nodes, {wings, wings, wings}, {});
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].room.outerRing, wings->hx_multiPolygon()->polygons()[1]->crPolygon().outerRing);
}

TEST_F(PathOptimization, ANodesRoomIsTheSmallestRoomOnItsFloorHoldingIt) {
  // Rooms "20" and "35" are named after their areas, 5 x 4 and 7 x 5. The building covers 25, the
  // area 9 and the upstairs room 4, so a choice by size alone would pick the wrong one for node 0.
  const auto small = rooms::rectangle("20", 0, 0, 0, 5, 4);
  const auto large = rooms::rectangle("35", 0, 0, 0, 7, 5);
  const auto building = rooms::rectangle("building", 0, -1, -1, 4, 4, "building");
  const auto upstairs = rooms::rectangle("upstairs", 1, 0, 0, 2, 2);
  const auto area = rooms::rectangle("area", 0, 0, 0, 3, 3, "area");
  corvella::testing::ScopedServices services([&](HXServices& s) {
    // The larger room is listed before the smaller, so taking the first match would fail.
    s.locations.locationsUsingFilters = rooms::searchOver({large, building, upstairs, small, area});
  });
  // Node 0 lies in every floor 0 outline, node 1 just in the larger room, node 2 just in the
  // building and node 3 in none. Node 4 repeats node 0's position one floor up.
  const HXGraph::NodeList nodes = {nodeAt(0, 1, 1), nodeAt(1, 6, 4.5), nodeAt(2, -0.5, -0.5),
                                   nodeAt(3, 20, 20), nodeAt(4, 1, 1, 1)};
  const auto found = HXPathOptimization::getLocationsFromNodePath(nodes);
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0], small) << "not the smaller room upstairs, nor the area";
  EXPECT_EQ(found[1], large);
  EXPECT_NE(found[2], building) << "a building is never a node's room";
  EXPECT_EQ(found[2], found[3]) << "nodes without a room share one placeholder";
  EXPECT_EQ(found[4], upstairs);
}

TEST_F(PathOptimization, KeptRoomsHoldOnlyWhileTheLocationsStayTheSame) {
  // The location service answers the room "before" until the locations change to "after"
  // (a new revision); each answer is counted per node.
  const auto before = rooms::rectangle("before", 0, 0, 0, 10, 10);
  const auto after = rooms::rectangle("after", 0, 0, 0, 10, 10);
  std::uint64_t revision = 1;
  std::size_t nodesLookedUp = 0;
  corvella::testing::ScopedServices services([&](HXServices& s) {
    // The service receives one filter per node, so the number of filters is the number of nodes
    // looked up. `revision` is read at call time, letting the steps below switch the room.
    s.locations.locationsUsingFilters = [&](const std::vector<HXFilter>& filters) {
      nodesLookedUp += filters.size();
      return rooms::searchOver({revision == 1 ? before : after})(filters);
    };
    s.locations.locationsRevision = [&] { return revision; };
  });
  // Two permanent nodes; the node of id 2 is a request's temporary node.
  const auto cache = std::make_shared<HXNodeRoomCache>(2);
  const HXGraph::NodeList nodes = {nodeAt(0, 1, 1), nodeAt(1, 5, 5)};
  const HXGraph::NodeList withTemporary = {nodeAt(0, 1, 1), nodeAt(2, 3, 3)};
  struct Step {
    const char* what;
    std::uint64_t revision;
    const HXGraph::NodeList& nodes;
    std::shared_ptr<HXLocation> room;
    std::size_t lookedUp;
  };
  // The steps share one cache and depend on their order. Step three looks up one node because node
  // 0 is still kept from step one; step four looks up both again because the revision moved from 1
  // to 2.
  const std::vector<Step> steps = {
      {"first route: every node looked up", 1, nodes, before, 2},
      {"same locations: nothing looked up again", 1, nodes, before, 0},
      {"a temporary node is looked up every time", 1, withTemporary, before, 1},
      {"changed locations: looked up again", 2, nodes, after, 2},
      {"kept under the new revision", 2, nodes, after, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    revision = step.revision;
    nodesLookedUp = 0;
    const auto found = HXPathOptimization::getLocationsFromNodePath(step.nodes, cache);
    EXPECT_EQ(found, (std::vector<std::shared_ptr<HXLocation>>{step.room, step.room}));
    EXPECT_EQ(nodesLookedUp, step.lookedUp);
  }
}

TEST_F(PathOptimization, ARouteNetworkThatReplacesAnotherGetsRoomsOfItsOwn) {
  const auto network = [] {
    return std::make_shared<HXRouteNetwork>(
        HXGraph::newWithNodes(graphs::nodes(2), HXGraph::EdgeList{graphs::edge(0, 1)}, HXGraph::NodeList{}),
        nullptr, "test");
  };
  auto first = network();
  // Held weakly so that the test does not keep the rooms alive itself; otherwise the final check
  // could not succeed.
  const std::weak_ptr<HXNodeRoomCache> cache = HXNodeRoomCache::forNetwork(first);
  EXPECT_EQ(HXNodeRoomCache::forNetwork(first), cache.lock());
  EXPECT_NE(HXNodeRoomCache::forNetwork(network()), cache.lock());
  first.reset();
  network();
  // The check follows another `forNetwork` call, so it does not require the old rooms to vanish at
  // the very moment their network does.
  HXNodeRoomCache::forNetwork(network());
  EXPECT_TRUE(cache.expired()) << "a dropped network's rooms are let go";
}

TEST_F(PathOptimization, BadInputLeavesTheRouteAsFoundWithALoggedReason) {
  const auto room = rooms::rectangle("hall", 0, 0, 0, 30, 20);
  corvella::testing::ScopedServices services(
      [&](HXServices& s) { s.locations.locationsUsingFilters = rooms::searchOver({room}); });
  Route route({{2, 10}, {8, 12}, {14, 8}});
  // Leaves three nodes with one edge where two are needed. The default strategy and the network's
  // permission would otherwise allow optimising, so the mismatch is what stops it.
  route.edges.pop_back();
  const auto result = HXPathOptimization::optimizePath(route.edges, route.nodes, nullptr, true);
  EXPECT_TRUE(result->mutableEdges().empty());
  EXPECT_EQ(result->edges().size(), 1u);
  EXPECT_TRUE(platform_.logContains("left as found"));
}
