// Lookups on read route networks: the network under a point, networks by graph id, entry
// points for a user's tokens, and the nearest open nodes and edge.
#include <gtest/gtest.h>

#include <limits>

#include "Private/routing/network/HXRouteNetworkData.h"
#include "tests/routing/support/graph_building.h"
#include "tests/routing/support/route_network_fixture.h"
#include "tests/support/test_environment.h"

using namespace corvella;
using namespace corvella::testing::graphs;
using nlohmann::json;
using platform::LocationCoordinate;

namespace {

// The largest floor number stands for any floor in the searches below, as opposed to a real floor,
// which limits them.
constexpr std::int64_t kAnyFloor = std::numeric_limits<std::int64_t>::max();
// A degree of latitude is about 111,320 metres. The factor holds for steps north or south only,
// since a degree of longitude is shorter at these latitudes.
constexpr double kDegreesPerMetre = 1 / 111320.0;

// 30 nodes on floor 0 a metre apart northwards from the origin; the 20 nearest restricted
// to staff; each joined to the next.
HXRouteNetwork lineNetwork() {
  HXGraph::NodeList all;
  HXGraph::EdgeList edges;
  for (std::uint64_t i = 0; i < 30; ++i) {
    all.push_back(HXGraphNode::newWithId(i, {{55.7856 + i * kDegreesPerMetre, 12.5195}, 0},
                                         HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""),
                                         std::nullopt));
    if (i < 20) all.back()->setRestrictions(restrictions({"staff"}));
    // Node 0 has no predecessor, and i is unsigned, so i - 1 would wrap round to a huge id.
    if (i > 0) edges.push_back(edge(i - 1, i));
  }
  return HXRouteNetwork(HXGraph::newWithNodes(all, edges, std::nullopt), nullptr, "line");
}

}  // namespace

TEST(NetworkLookups, RestrictedNodesNearbyDoNotHideOpenOnesFurtherOut) {
  const auto network = lineNetwork();
  const LocationCoordinate origin{55.7856, 12.5195};
  // The ten nearest nodes are all closed to a visitor. Taking the ten nearest first and filtering
  // afterwards would return nothing, so closed nodes must not use up the count, and the answer is
  // 20 to 29.
  const auto open = network.closestNodesInNetworkFromCoordinate(origin, 0, 10, HXAccessTokens{"visitor"});
  ASSERT_EQ(open.size(), 10u);
  EXPECT_EQ(open.front()->nodeId(), 20u);
  EXPECT_EQ(open.back()->nodeId(), 29u);
  EXPECT_EQ(
      network.closestNodesInNetworkFromCoordinate(origin, 0, 3, HXAccessTokens{"staff"}).front()->nodeId(),
      0u);
  // Asking for zero nodes gives an empty list.
  EXPECT_TRUE(network.closestNodesInNetworkFromCoordinate(origin, 0, 0, std::nullopt).empty());
  // Without tokens the twenty staff nodes stay closed, so even the largest count finds just the
  // ten open ones.
  EXPECT_EQ(network
                .closestNodesInNetworkFromCoordinate(origin, 0, std::numeric_limits<std::int32_t>::max(),
                                                     std::nullopt)
                .size(),
            10u);

  std::shared_ptr<HXGraphNode> node;
  HXLocationCoordinate3D at;
  // Edge 0-1 starts right at the origin, but both its ends are for staff. The edge 19-20 is the
  // nearest with an open end. Node 19 is a metre nearer than node 20 and is still passed over,
  // because it is closed.
  const auto edge = network.closestEdgeInGraphFromCoordinate(origin, 0, &node, &at, std::nullopt);
  ASSERT_TRUE(edge);
  // An open edge counts whatever its ends; the closest node is its open end.
  EXPECT_EQ(std::min(edge->u(), edge->v()), 19u);
  EXPECT_EQ(node->nodeId(), 20u);
}

TEST(NetworkLookups, FloorsLimitTheSearchAndTheClosestPointCarriesTheFloorAskedFor) {
  const auto network = lineNetwork();
  // Halfway between nodes 25 and 26, both open, and on the edge that joins them.
  const LocationCoordinate between{55.7856 + 25.5 * kDegreesPerMetre, 12.5195};
  EXPECT_TRUE(network.closestNodesInNetworkFromCoordinate(between, 1, 5, std::nullopt).empty());
  EXPECT_EQ(network.closestNodesInNetworkFromCoordinate(between, kAnyFloor, 2, std::nullopt).size(), 2u);

  std::shared_ptr<HXGraphNode> node;
  // Starts with values that no search here would produce, so the checks below show that the call
  // wrote to it.
  HXLocationCoordinate3D at{{1, 1}, 99};
  ASSERT_TRUE(network.closestEdgeInGraphFromCoordinate(between, kAnyFloor, &node, &at, std::nullopt));
  // The point takes the floor that was asked for, even this placeholder, and not floor 0 of the
  // edge's nodes. Callers that search any floor cannot read the real floor from it.
  EXPECT_EQ(at.floorId, kAnyFloor);
  // The point asked about lies on the edge, so it is its own closest point. The tolerance of 1e-9
  // degrees is about a tenth of a millimetre.
  EXPECT_NEAR(at.latLng.latitude, between.latitude, 1e-9);

  // Nothing open nearby leaves the out-parameters alone.
  std::shared_ptr<HXGraphNode> untouched = node;
  // The point still holds the any-floor value of the call before, so a failed search that wrote
  // floor 3 into it would be noticed.
  EXPECT_FALSE(network.closestEdgeInGraphFromCoordinate(between, 3, &untouched, &at, std::nullopt));
  EXPECT_EQ(untouched, node);
  EXPECT_EQ(at.floorId, kAnyFloor);
}

TEST(NetworkLookups, AtAnEdgesMiddleItsSecondNodeIsTheClosest) {
  // Along a parallel, at longitudes a binary fraction apart, both ends are equally far.
  constexpr double kStep = 1.0 / 1024;
  HXGraph::NodeList all;
  for (std::uint64_t i = 0; i < 2; ++i)
    all.push_back(HXGraphNode::newWithId(i, {{55.75, i == 0 ? 12.5 - kStep : 12.5 + kStep}, 0},
                                         HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""),
                                         std::nullopt));
  const HXRouteNetwork network(HXGraph::newWithNodes(all, HXGraph::EdgeList{edge(0, 1, true)}, std::nullopt),
                               nullptr, "n");
  std::shared_ptr<HXGraphNode> node;
  // The point's out-parameter is null here, so a caller that wants only the node may leave it out.
  ASSERT_TRUE(network.closestEdgeInGraphFromCoordinate({55.75, 12.5}, 0, &node, nullptr, std::nullopt));
  EXPECT_EQ(node->nodeId(), 1u);
}

TEST(NetworkLookups, AtEqualDistancesTheEarlierNodeComesFirst) {
  HXGraph::NodeList all;
  // Node 0 is two metres away, nodes 1 and 2 share a spot one metre away. The expected order is 1,
  // 2, 0, so sorting by distance has to keep the input order among equals. The graph has no edges,
  // which a search for nodes does not need.
  for (std::uint64_t i = 0; i < 3; ++i)
    all.push_back(HXGraphNode::newWithId(i, {{55.7856 + (i == 0 ? 2 : 1) * kDegreesPerMetre, 12.5195}, 0},
                                         HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""),
                                         std::nullopt));
  const HXRouteNetwork network(HXGraph::newWithNodes(all, HXGraph::EdgeList{}, std::nullopt), nullptr, "n");
  const auto nodes = network.closestNodesInNetworkFromCoordinate({55.7856, 12.5195}, 0, 3, std::nullopt);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0]->nodeId(), 1u);
  EXPECT_EQ(nodes[1]->nodeId(), 2u);
}

TEST(NetworkLookups, FindNetworksByPointAndByGraphId) {
  corvella::testing::TestEnvironment environment;
  json first = corvella::testing::sampleNetworkObject();
  // A full copy with another graph id, so both networks cover the same area and a point inside
  // fits either.
  json second = first;
  second["graphId"] = "Second";
  const auto data = HXRouteNetworkData::initWithData(json::array({first, second}).dump());
  ASSERT_EQ(data->networks().size(), 2u);
  EXPECT_EQ(data->getGraphIdFromPoint(HXPoint(55.786, 12.52)), "campus_main");  // both areas: the first
  EXPECT_FALSE(data->getGraphIdFromPoint(HXPoint(10, 10)));
  ASSERT_TRUE(data->networkFromGraphId());
  // The graph id was given as "Second" but the map is keyed by "second". Compared by pointer, the
  // entry is the same network as the one in the list.
  EXPECT_EQ(data->networkFromGraphId()->at("second"), data->networks()[1]);

  // The mixed-case id finds no entry points, whereas the lower-case one below does, so callers
  // should pass ids in the lower-case form of the map's keys.
  EXPECT_TRUE(data->networkEntryPointsForRoutingGraphId("Campus_Main", std::nullopt).empty());
  const auto entries = data->networkEntryPointsForRoutingGraphId("campus_main", HXAccessTokens{});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->label(), "Main entrance");
  EXPECT_EQ(entries[0]->boundaryType(), HXBoundaryTypeWalking);
  EXPECT_EQ(entries[0]->zIndex(), 0);
  EXPECT_NE(entries[0]->debugDescription().find(", walking>"), std::string::npos);
  EXPECT_TRUE(HXRouteNetworkEntryPoint::propertyIsIgnored("boundaryType"));
  EXPECT_TRUE(HXRouteNetworkData::initWithData("[]")->networkEntryPointsForRoutingGraphId("x", {}).empty());
}

TEST(NetworkLookups, EntryPointsOfCombinedBoundariesAreEntryNodesButNoEntryPointBoundary) {
  // Boundary 6 is 2 and 4 combined. The node counts as an entry point, although
  // hx_boundaryIsEntryPoint refuses the same value in the table below.
  const auto node = HXGraphNode::newWithId(
      0, {{55.7, 12.5}, 2}, HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(6, "", "", 0),
      std::nullopt);
  EXPECT_TRUE(node->isEntryPoint());
  const HXRouteNetworkEntryPoint entry(node);
  EXPECT_EQ(entry.label(), "");
  EXPECT_EQ(entry.z(), 2.0);
  // The place where a single boundary prints its name, such as "walking", stays empty for a
  // combined one.
  EXPECT_NE(entry.debugDescription().find("55.700000,12.500000, >"), std::string::npos);
  // An entry point made from no node reads as zeros instead of failing.
  const HXRouteNetworkEntryPoint none(nullptr);
  EXPECT_EQ(none.boundaryType(), 0);
  EXPECT_EQ(none.lat(), 0);

  // Exactly one of the bits 1, 2, 4, 8 and 16 must be set: 3 and 6 have two and 32 lies outside
  // the set. 0x102 passes just as its low byte 2 does, so the higher bit plays no part.
  const struct {
    std::uint64_t boundary;
    bool entryPoint;
  } cases[] = {{0, false}, {1, true},  {2, true},   {4, true},     {8, true},
               {16, true}, {6, false}, {32, false}, {0x102, true}, {3, false}};
  for (const auto& c : cases) EXPECT_EQ(hx_boundaryIsEntryPoint(c.boundary), c.entryPoint) << c.boundary;
}
