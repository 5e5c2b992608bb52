// Where positions meet a route graph: nearest nodes and edges (the index against a plain
// pass written from the rules), per-floor edge hit testers and edges in a rectangle.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "Private/routing/Graph/HXGraph.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "tests/routing/support/graph_building.h"

using namespace corvella;
using namespace corvella::testing::graphs;
using platform::LocationCoordinate;

namespace {

// As the floor of a query this switches the floor filter off.
constexpr std::int64_t kAnyFloor = std::numeric_limits<std::int64_t>::max();
constexpr LocationCoordinate kHere{55.7856, 12.5195};
// Turns metres north into degrees of latitude, taking 111320 metres to a degree. It does not hold
// for longitude, where a degree is shorter at this latitude.
constexpr double kDegreesPerMetre = 1 / 111320.0;

// Places the nodes on one meridian, so the given metres are also their distances from kHere. A
// node's id is its position in the list. Without floors all are on floor 0; otherwise there must
// be a floor for each distance.
HXGraph::NodeList nodesNorthOfHere(std::vector<double> metres, std::vector<std::int64_t> floors = {}) {
  HXGraph::NodeList made;
  for (std::size_t i = 0; i < metres.size(); ++i)
    made.push_back(HXGraphNode::newWithId(
        i, {{kHere.latitude + metres[i] * kDegreesPerMetre, kHere.longitude}, floors.empty() ? 0 : floors[i]},
        HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""), std::nullopt));
  return made;
}

std::vector<std::uint64_t> ids(const HXGraph::NodeList& nodes) {
  std::vector<std::uint64_t> list;
  for (const auto& node : nodes) list.push_back(node->nodeId());
  return list;
}

// The rule, one node after the other in id order: keep those on the floor nearer than the
// radius in a list sorted by distance, inserting before the first farther one, never
// longer than the maximum.
std::vector<std::uint64_t> expectedNearest(const HXGraph::NodeList& nodes, const HXLocationCoordinate3D& at,
                                           double radius, std::uint64_t max) {
  std::vector<std::pair<double, std::uint64_t>> kept;
  for (const auto& node : nodes) {
    if (at.floorId != kAnyFloor && node->coordinate().floorId != at.floorId) continue;
    const double d = HXGeometryHelper::distanceFromCoordinate(at.latLng, node->coordinate().latLng);
    // A radius of 0 means no limit. The limit itself is excluded, so a node exactly at the radius
    // is dropped.
    if (radius > 0 && !(d < radius)) continue;
    // Looking for a strictly farther entry puts a node behind those at the same distance, which
    // keeps ties in id order.
    auto before = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first > d; });
    // A full list with nothing farther in it has no place for this node. A maximum of 0 means no
    // maximum.
    if (before == kept.end() && max != 0 && kept.size() >= max) continue;
    kept.insert(before, {d, node->nodeId()});
    // With a maximum of 2 and distances 3 and 5 kept, a node at 4 goes in between and the 5 is
    // dropped here.
    if (max != 0 && kept.size() > max) kept.pop_back();
  }
  std::vector<std::uint64_t> list;
  for (const auto& [d, id] : kept) list.push_back(id);
  return list;
}

}  // namespace

TEST(NearestNodes, AreTheNearestWithinTheRadiusUpToTheMaximum) {
  auto graph = HXGraph::newWithNodes(nodesNorthOfHere({5, 3, 8}), HXGraph::EdgeList{}, std::nullopt);
  const HXLocationCoordinate3D here{kHere, kAnyFloor};
  EXPECT_EQ(ids(graph->closestNodesToCoordinate(here, 10, 2)), (std::vector<std::uint64_t>{1, 0}));
  EXPECT_EQ(ids(graph->closestNodesToCoordinate(here, 10, 0)), (std::vector<std::uint64_t>{1, 0, 2}));
  EXPECT_EQ(ids(graph->closestNodesToCoordinate(here, 0, 0)), (std::vector<std::uint64_t>{1, 0, 2}));
  // The radius is taken from the same distance function the search is checked against, so node 0
  // lies exactly on the limit and must be left out.
  const double toFive =
      HXGeometryHelper::distanceFromCoordinate(kHere, graph->nodes()[0]->coordinate().latLng);
  EXPECT_EQ(ids(graph->closestNodesToCoordinate(here, toFive, 0)), (std::vector<std::uint64_t>{1}));
}

TEST(NearestNodes, KeepIdOrderAtEqualDistancesAndFollowTheFloor) {
  auto graph =
      HXGraph::newWithNodes(nodesNorthOfHere({4, 2, 2, 4}, {2, 1, 2, 2}), HXGraph::EdgeList{}, std::nullopt);
  EXPECT_EQ(ids(graph->closestNodesToCoordinate({kHere, kAnyFloor}, 0, 0)),
            (std::vector<std::uint64_t>{1, 2, 0, 3}));
  // On floor 2 the nodes are 2 at two metres, then 0 and 3 at four. The maximum of 2 cuts through
  // the tie, and the lower id stays.
  EXPECT_EQ(ids(graph->closestNodesToCoordinate({kHere, 2}, 0, 2)), (std::vector<std::uint64_t>{2, 0}));
  EXPECT_TRUE(graph->closestNodesToCoordinate({kHere, 7}, 0, 0).empty());
}

TEST(NearestNodes, TheIndexAnswersWhatThePlainRuleAnswers) {
  // The fixed seed repeats the same number sequence on each run, so a failing query number can be
  // looked up again.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> spread(-0.004, 0.004);
  HXGraph::NodeList all;
  for (std::uint64_t i = 0; i < 3000; ++i)
    all.push_back(HXGraphNode::newWithId(i,
                                         {{kHere.latitude + spread(random), kHere.longitude + spread(random)},
                                          static_cast<std::int64_t>(random() % 3)},
                                         HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""),
                                         std::nullopt));
  // Some nodes share a place: ties.
  for (std::uint64_t i = 100; i < 110; ++i) all[i]->setCoordinate(all[50]->coordinate());
  // The graph is made after the nodes were moved, so it sees the eleven nodes that share one place
  // and floor.
  auto graph = HXGraph::newWithNodes(all, HXGraph::EdgeList{}, std::nullopt);
  for (int query = 0; query < 300; ++query) {
    // Queries spread 1.5 times as wide as the nodes, so some of them lie outside the area the
    // nodes cover.
    LocationCoordinate at{kHere.latitude + spread(random) * 1.5, kHere.longitude + spread(random) * 1.5};
    // Querying the shared place itself puts eleven nodes at equal distance. For query 0 the next
    // line replaces this position.
    if (query % 50 == 0) at = all[50]->coordinate().latLng;
    if (query % 97 == 0) at = {kHere.latitude + 3, kHere.longitude};  // far away: the plain pass
    const std::int64_t floor = query % 4 == 3 ? kAnyFloor : query % 3;
    const double radius = query % 5 == 0 ? 0 : 20 + static_cast<double>(random() % 300);
    const std::uint64_t max = query % 7 == 0 ? 0 : 1 + random() % 30;
    EXPECT_EQ(ids(graph->closestNodesToCoordinate({at, floor}, radius, max)),
              expectedNearest(all, {at, floor}, radius, max))
        << "query " << query;
  }
}

TEST(NearestEdges, MeasureToTheEdgesNearestPointAndListBothDirections) {
  auto all = nodesNorthOfHere({10, 20, 40});
  auto graph = HXGraph::newWithNodes(all, HXGraph::EdgeList{edge(0, 1), edge(1, 2, true)}, std::nullopt);
  const auto edges = graph->closestEdgesToCoordinate({kHere, kAnyFloor}, 0, 0);
  // The undirected edge counts as two, one for each direction, and the directed one as one.
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges[0]->u(), 0u);  // 0 -> 1 and its reverse, in edge-list order
  EXPECT_EQ(edges[1]->u(), 1u);
  EXPECT_EQ(edges[1]->v(), 0u);
  EXPECT_EQ(edges[2]->v(), 2u);
  // The maximum counts directions, not pairs of nodes, so the reverse of the nearest edge is cut
  // off.
  EXPECT_EQ(graph->closestEdgesToCoordinate({kHere, kAnyFloor}, 0, 1).size(), 1u);
  const LocationCoordinate between{kHere.latitude + 15 * kDegreesPerMetre, kHere.longitude + 0.0001};
  // The point is level with the middle of edge 0-1 and about 6 metres beside it. All three edges
  // are within 20 metres, so it is the maximum that leaves two.
  EXPECT_EQ(graph->closestEdgesToCoordinate({between, 0}, 20, 2).size(), 2u);
  // The nearest point of any edge is node 0 at 10 metres, outside the radius of 5.
  EXPECT_TRUE(graph->closestEdgesToCoordinate({kHere, 0}, 5, 0).empty());
}

TEST(EdgeHitTesters, HoldEveryFloorsEdgesAndAnswerUsableEdgesOnce) {
  auto all = nodesNorthOfHere({0, 10, 20, 30, 40}, {1, 1, 2, 1, 1});
  all[4]->setRestrictions(restrictions({"staff"}));
  auto graph = HXGraph::newWithNodes(
      all, HXGraph::EdgeList{edge(0, 1), edge(1, 2), edge(1, 3, true), edge(3, 4)}, std::nullopt);
  const auto& testers = graph->edgeHitTester();
  ASSERT_TRUE(testers);
  // Floors 1 and 2 have a tester each, made from the floors that the nodes of the edges are on.
  EXPECT_EQ(testers->size(), 2u);
  // The edge between floors 1 and 2 is in both floors' testers (both directions: the
  // reverse was not entered right after it), but the rectangle query of a floor answers
  // only edges with both nodes on it.
  const LocationCoordinate north{kHere.latitude + 50 * kDegreesPerMetre, kHere.longitude + 0.001};
  const LocationCoordinate south{kHere.latitude - kDegreesPerMetre, kHere.longitude - 0.001};
  EXPECT_EQ(testers->at(2)
                ->objectsOverlappingRect(north.latitude, north.longitude, south.latitude, south.longitude)
                .size(),
            2u);
  EXPECT_TRUE(graph->edgesWithBoundingBoxOverlappingNorthEast(north, south, 2).empty());
  // Floor 1: 0-1 once for both directions, 1 -> 3; 3-4 weighs as closed before any tokens.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
  // The corners are passed the other way round here, and the answer must not depend on it. Either
  // direction of an edge may be returned, hence the smaller id first, and the sort removes any
  // dependence on the order.
  for (const auto& edge : graph->edgesWithBoundingBoxOverlappingNorthEast(south, north, 1))
    found.emplace_back(std::min(edge->u(), edge->v()), std::max(edge->u(), edge->v()));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}, {1, 3}}));
  EXPECT_TRUE(graph->edgesWithBoundingBoxOverlappingNorthEast(north, south, 5).empty());

  auto empty = HXGraph::newWithNodes(nodesNorthOfHere({0}), HXGraph::EdgeList{}, std::nullopt);
  // A graph without edges has no testers at all, and the rectangle query has to cope with that.
  EXPECT_FALSE(empty->edgeHitTester());
  EXPECT_TRUE(empty->edgesWithBoundingBoxOverlappingNorthEast(north, south, 0).empty());
}

TEST(EdgeHitTesters, AreTheSameWhetherTemporariesWerePresentOrNot) {
  auto all = nodesNorthOfHere({0, 10, 20, 30});
  auto graph =
      HXGraph::newWithNodes(all, HXGraph::EdgeList{edge(0, 1), edge(1, 2), edge(2, 3)}, std::nullopt);
  // Five nodes are made just to give the last one the id 4, the first that the graph does not use
  // yet.
  auto temporary = nodesNorthOfHere({0, 10, 20, 30, 5});
  graph->setTemporaryGraphNodes({temporary[4]}, {edge(4, 0), edge(1, 4)});
  graph->edgeHitTester();  // made while the temporaries shift the edge list
  graph->clearTemporaryGraphNodesAndEdges();
  // The rectangle spans 21 to 25 metres north, inside edge 2-3 and clear of edge 1-2, which ends
  // at 20. A tester that kept positions from the longer edge list would answer with the wrong edge
  // or none.
  const LocationCoordinate north{kHere.latitude + 25 * kDegreesPerMetre, kHere.longitude + 0.001};
  const LocationCoordinate south{kHere.latitude + 21 * kDegreesPerMetre, kHere.longitude - 0.001};
  const auto edges = graph->edgesWithBoundingBoxOverlappingNorthEast(north, south, 0);
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(std::min(edges[0]->u(), edges[0]->v()), 2u);
  EXPECT_EQ(std::max(edges[0]->u(), edges[0]->v()), 3u);
}
