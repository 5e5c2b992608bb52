// Attaching a route's ends to a route graph: the room at a point, the edge chosen in the
// room or on the floor, and the temporary nodes and edges that lead onto it.
#include <gtest/gtest.h>

#include "Private/routing/network/HXRouteNetwork.h"
#include "Private/routing/offline/HXOfflineRoutingService.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "tests/data/services/test_services.h"
#include "tests/routing/support/graph_building.h"
#include "tests/routing/support/room_locations.h"
#include "tests/support/test_platform.h"

using namespace corvella;
namespace graphs = corvella::testing::graphs;
namespace rooms = corvella::testing::rooms;

namespace {

std::shared_ptr<HXGraphNode> nodeAt(std::uint64_t id, double x, double y, std::int64_t floor = 0,
                                    bool allowPathOptimization = true) {
  return HXGraphNode::newWithId(id, {rooms::at(x, y), floor},
                                HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(
                                    0, std::nullopt, "Floor " + std::to_string(floor), 0),
                                "n" + std::to_string(id), allowPathOptimization);
}

std::shared_ptr<HXRouteNetwork> networkOf(HXGraph::NodeList nodes, HXGraph::EdgeList edges) {
  auto graph = HXGraph::newWithNodes(std::move(nodes), std::move(edges), HXGraph::NodeList{});
  EXPECT_TRUE(graph);
  return std::make_shared<HXRouteNetwork>(graph, nullptr, "test");
}

// An L-shaped room on floor 0: the square (0,0)-(10,10) without its upper right quarter
// (4,4)-(10,10), so the inner corner is at (4,4).
std::shared_ptr<HXLocation> lShapedRoom() {
  return rooms::location("L", "room", "Office", 0, {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}});
}

const HXAccessTokens kNoTokens;

// An edge's two node ids, in either direction.
std::pair<std::uint64_t, std::uint64_t> ends(std::uint64_t a, std::uint64_t b) {
  return {std::min(a, b), std::max(a, b)};
}
std::pair<std::uint64_t, std::uint64_t> ends(const HXGraphEdge& edge) { return ends(edge.u(), edge.v()); }

class Attachment : public ::testing::Test {
 protected:
  corvella::testing::TestPlatform platform_;
};

}  // namespace

TEST_F(Attachment, ARoomEdgeMustBeVisibleFromThePointAlongAStraightLineInsideTheRoom) {
  // Node 0 lies in the upper arm, node 1 in the notch outside the room: the edge passes
  // nearest the point at node 1, behind the inner corner. Nodes 2-3 run along the far wall
  // of the lower arm, in plain sight but further away.
  auto network = networkOf({nodeAt(0, 2, 8), nodeAt(1, 7, 7), nodeAt(2, 1, 1), nodeAt(3, 1, 3)},
                           {graphs::edge(0, 1), graphs::edge(2, 3)});
  const auto point = rooms::at(8, 2);
  const auto room = lShapedRoom();

  const auto chosen =
      HXOfflineRoutingService::getClosestGraphEdgeInRoom(room, network->graph(), point, 0, kNoTokens);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ends(*chosen), ends(2, 3));

  const auto attached = HXOfflineRoutingService::attachmentForPoint(room, *network, point, 0, kNoTokens);
  ASSERT_TRUE(attached);
  EXPECT_EQ(attached->point, (HXLocationCoordinate3D{point, 0})) << "a room edge keeps the point where it is";

  // Without the visible edge the network's nearest edge is taken and the point moves onto it.
  auto hidden = networkOf({nodeAt(0, 2, 8), nodeAt(1, 7, 7)}, {graphs::edge(0, 1)});
  EXPECT_FALSE(
      HXOfflineRoutingService::getClosestGraphEdgeInRoom(room, hidden->graph(), point, 0, kNoTokens));
  const auto moved = HXOfflineRoutingService::attachmentForPoint(room, *hidden, point, 0, kNoTokens);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(HXGeometryHelper::distanceFromCoordinate(moved->point.latLng, rooms::at(7, 7)), 0, 0.05);

  // The moved point lies on the edge: the origin's first temporary edge has length 0.
  std::shared_ptr<HXGraphNode> closestStart, closestEnd;
  const auto ends = HXOfflineRoutingService::connectStartPoint(
      moved->point, moved->edge, moved->point, moved->edge, *hidden->graph(), closestStart, closestEnd);
  ASSERT_TRUE(ends);
  EXPECT_EQ(hidden->graph()->temporaryGraphEdges()->front()->distance(), 0u);
}

TEST_F(Attachment, RoomEdgesMustBeOpenAndHaveAnEndInTheRoom) {
  const auto room = rooms::rectangle("R", 0, 0, 0, 10, 10);
  const auto point = rooms::at(5, 5);
  auto restricted = graphs::edge(0, 1);
  restricted->setRestrictions(graphs::restrictions({"staff"}));
  // 0-1 restricted, right by the point; 2-3 crosses the room with both ends outside; 4-5 open.
  auto network = networkOf({nodeAt(0, 4, 5), nodeAt(1, 6, 5), nodeAt(2, -2, 6), nodeAt(3, 12, 6),
                            nodeAt(4, 2, 2), nodeAt(5, 2, 8)},
                           {restricted, graphs::edge(2, 3), graphs::edge(4, 5)});
  auto chosen =
      HXOfflineRoutingService::getClosestGraphEdgeInRoom(room, network->graph(), point, 0, kNoTokens);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ends(*chosen), ends(4, 5));
  // The graph's weights follow the request's tokens, as the route computation sets them.
  const HXAccessTokens staff = {"staff"};
  network->graph()->setAccessTokens(staff);
  network->graph()->updateGraphEdgeWeights();
  chosen = HXOfflineRoutingService::getClosestGraphEdgeInRoom(room, network->graph(), point, 0, staff);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ends(*chosen), ends(0, 1));
  EXPECT_FALSE(
      HXOfflineRoutingService::getClosestGraphEdgeInRoom(nullptr, network->graph(), point, 0, kNoTokens));
}

TEST_F(Attachment, TemporaryNodesAndEdgesFollowTheAttachedEdgesDirection) {
  struct Case {
    const char* name;
    bool oneWay;
    double originX;  // along the edge from u (0 m) to v (10 m), 2.5 m beside it
    std::uint64_t closestStart;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;  // temporaries, in order
  };
  // Node ids: 0 u, 1 v; temporaries 2 start, 3 start-edge-connect, 4 end, 5 end-edge-connect.
  // Both ends lie by the one edge, so the connection nodes are also joined along it, where
  // its direction allows.
  const std::vector<Case> cases = {
      {"two-way, nearer v", false, 7, 1, {{2, 3}, {3, 0}, {3, 1}, {5, 4}, {0, 5}, {1, 5}, {3, 5}}},
      {"two-way, nearer u", false, 3, 0, {{2, 3}, {3, 0}, {3, 1}, {5, 4}, {0, 5}, {1, 5}, {3, 5}}},
      {"one-way u to v, the destination behind", true, 7, 0, {{2, 3}, {3, 0}, {5, 4}, {0, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = nodeAt(0, 0, 0, 0, false);
    auto v = nodeAt(1, 10, 0, 0, true);
    auto network = networkOf({u, v}, {graphs::edge(0, 1, c.oneWay, HXHighwayTypeRamp)});
    auto& graph = *network->graph();
    const auto edge = graph.edges().front();
    const HXLocationCoordinate3D origin{rooms::at(c.originX, 2.5), 0};
    const HXLocationCoordinate3D destination{rooms::at(3, -2.5), 0};

    std::shared_ptr<HXGraphNode> closestStart, closestEnd;
    const auto ends = HXOfflineRoutingService::connectStartPoint(origin, edge, destination, edge, graph,
                                                                 closestStart, closestEnd);
    ASSERT_TRUE(ends);
    ASSERT_EQ(ends->size(), 2u);
    EXPECT_EQ((*ends)[0]->nodeId(), 2u);
    EXPECT_EQ((*ends)[1]->nodeId(), 4u);
    EXPECT_EQ(closestStart->nodeId(), c.closestStart);
    EXPECT_EQ(closestEnd->nodeId(), 0u);

    const auto& nodes = *graph.temporaryGraphNodes();
    ASSERT_EQ(nodes.size(), 4u);
    const std::vector<std::string> labels = {"start", "start-edge-connect", "end", "end-edge-connect"};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(nodes[i]->label(), labels[i]);
      EXPECT_EQ(nodes[i]->allowPathOptimization(), i % 2 == 1) << "connection nodes follow u or v";
      EXPECT_EQ(nodes[i]->floorname(), "Floor 0");
    }
    EXPECT_EQ(nodes[0]->coordinate(), origin);
    EXPECT_EQ(nodes[1]->coordinate().floorId, 0);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> made;
    for (const auto& temporary : *graph.temporaryGraphEdges()) {
      made.emplace_back(temporary->u(), temporary->v());
      EXPECT_TRUE(temporary->directed());
      EXPECT_EQ(temporary->highway(), HXHighwayTypeRamp);
      EXPECT_EQ(temporary->context(), "InsideBuilding");
      const auto a = graph.nodeAtIndex(temporary->u())->coordinate().latLng;
      const auto b = graph.nodeAtIndex(temporary->v())->coordinate().latLng;
      EXPECT_EQ(temporary->distance(),
                static_cast<std::uint64_t>(HXGeometryHelper::distanceFromCoordinate(a, b) * 1000.0));
    }
    EXPECT_EQ(made, c.edges);
    // The point 2.5 m beside the edge: a temporary edge of 2.5 m is 2500 mm long.
    EXPECT_NEAR(static_cast<double>(graph.temporaryGraphEdges()->front()->distance()), 2500.0, 10.0);
  }
}

TEST_F(Attachment, ASideWithoutAnEdgeAttachesNothing) {
  auto network = networkOf({nodeAt(0, 0, 0), nodeAt(1, 10, 0)}, {graphs::edge(0, 1)});
  auto& graph = *network->graph();
  const HXLocationCoordinate3D point{rooms::at(5, 2), 0};
  const auto edge = graph.edges().front();  // a copy: the attachment rebuilds the edge list
  std::shared_ptr<HXGraphNode> closestStart, closestEnd;
  ASSERT_TRUE(
      HXOfflineRoutingService::connectStartPoint(point, edge, point, edge, graph, closestStart, closestEnd));
  // A second request whose destination has no edge clears the first one's temporaries.
  EXPECT_FALSE(HXOfflineRoutingService::connectStartPoint(point, edge, point, nullptr, graph, closestStart,
                                                          closestEnd));
  EXPECT_FALSE(graph.temporaryGraphNodes());
  EXPECT_FALSE(graph.temporaryGraphEdges());
  // A floor without an open edge gives no attachment at all.
  EXPECT_FALSE(HXOfflineRoutingService::attachmentForPoint(nullptr, *network, point.latLng, 1, kNoTokens));
}

TEST_F(Attachment, TheLocationsAtAPointAreItsRoomsAndFloorsSmallestFirst) {
  const auto point = rooms::at(3, 3);
  const auto small = rooms::rectangle("small 20", 0, 1, 1, 6, 5);  // 20 m²
  const auto large = rooms::rectangle("large 35", 0, 0, 0, 7, 5);  // 35 m²
  const auto floor = rooms::rectangle("floor", 0, -50, -50, 50, 50, "floor");
  const auto notch = lShapedRoom();  // its box holds (8, 8), its outline does not
  const std::vector<std::shared_ptr<HXLocation>> all = {
      large,
      floor,
      small,
      rooms::rectangle("area", 0, 0, 0, 10, 10, "area"),
      rooms::rectangle("poi", 0, 0, 0, 10, 10, "poi"),
      rooms::location("named building", "room", "Building", 0, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}),
      rooms::location("named venue", "room", "VENUE", 0, {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}),
      rooms::rectangle("upstairs", 1, 0, 0, 10, 10),
      notch,
  };
  corvella::testing::ScopedServices services(
      [&](HXServices& s) { s.locations.locationsUsingFilters = rooms::searchOver(all); });

  const auto ids = [](const std::vector<std::shared_ptr<HXLocation>>& found) {
    std::vector<std::string> made;
    for (const auto& location : found) made.push_back(location->locationId().value_or(""));
    return made;
  };
  EXPECT_EQ(ids(HXOfflineRoutingService::findLocationsAtCoordinate(point, 0)),
            (std::vector<std::string>{"small 20", "large 35", "L", "floor"}));
  EXPECT_EQ(ids(HXOfflineRoutingService::findLocationsAtCoordinate(rooms::at(8, 8), 0)),
            (std::vector<std::string>{"floor"}));
  EXPECT_EQ(ids(HXOfflineRoutingService::findLocationsAtCoordinate(point, 1)),
            (std::vector<std::string>{"upstairs"}));
}

TEST_F(Attachment, AnEmptyLocationHookFindsNoRoom) {
  corvella::testing::ScopedServices services(
      [](HXServices& s) { s.locations.locationsUsingFilters = nullptr; });
  EXPECT_TRUE(HXOfflineRoutingService::findLocationsAtCoordinate(rooms::at(0, 0), 0).empty());
}

TEST_F(Attachment, EndsByOneWayAreJoinedAlongItAndTheRouteIsAsShortAsTheyLieApart) {
  struct Case {
    const char* name;
    bool oneWay;
    bool reverseForDestination;    // the destination joins the edge's other direction
    double originX, destinationX;  // along the edge from u (0 m) to v (10 m), 1 m beside it
    double metres;                 // the cheapest way from origin to destination
  };
  const Case cases[] = {
      {"two-way", false, false, 4, 6.3, 1 + 2.3 + 1},
      {"two-way, the other direction", false, true, 6.3, 4, 1 + 2.3 + 1},
      {"one-way, the destination ahead", true, false, 4, 6.3, 1 + 2.3 + 1},
      // Only the way back to u and forth again leads there, as the edge is one-way.
      {"one-way, the destination behind", true, false, 6.3, 4, 1 + 6.3 + 4 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto network = networkOf({nodeAt(0, 0, 0), nodeAt(1, 10, 0)},
                             {graphs::edge(0, 1, c.oneWay, HXHighwayTypeFootway, 10000)});
    auto& graph = *network->graph();
    const auto forward = graph.nodes()[0]->edges().front();
    const auto destinationEdge = c.reverseForDestination ? graph.nodes()[1]->edges().front() : forward;
    std::shared_ptr<HXGraphNode> closestStart, closestEnd;
    const auto ends = HXOfflineRoutingService::connectStartPoint(
        {rooms::at(c.originX, 1), 0}, forward, {rooms::at(c.destinationX, 1), 0}, destinationEdge, graph,
        closestStart, closestEnd);
    ASSERT_TRUE(ends);
    const auto path = graph.findPathFromNode(ends->front(), ends->back(), std::nullopt, std::nullopt);
    ASSERT_TRUE(path);
    double millimetres = 0;
    for (const auto& edge : graph.edgePathFromNodePath(*path))
      millimetres += static_cast<double>(edge->distance());
    EXPECT_NEAR(millimetres / 1000, c.metres, 0.05);
  }
}
