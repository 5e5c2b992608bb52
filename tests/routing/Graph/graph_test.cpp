// The route graph: adjacency, two-way edges, temporaries, access tests, copies and the
// contracts it keeps.
#include <gtest/gtest.h>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXManualGraphProperties.h"
#include "tests/routing/support/graph_building.h"
#include "tests/support/test_platform.h"

using namespace corvella;
using namespace corvella::testing::graphs;

namespace {

// Flattens edges to (u, v) pairs in list order, so a comparison with Ends checks the order and
// direction of the edges as well as which ones are there. Each edge is dereferenced, so the list
// must hold no null.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ends(const HXGraph::EdgeList& edges) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  for (const auto& edge : edges) pairs.emplace_back(edge->u(), edge->v());
  return pairs;
}

using Ends = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

}  // namespace

TEST(Graph, StoresTwoWayEdgesTwiceAndOneWayEdgesOnce) {
  // The third argument of edge() makes it one-way. 0-1 is two-way and so also has to appear in
  // node 1's list, while 1 -> 2 must leave node 2 with nothing.
  auto graph = HXGraph::newWithNodes(nodes(3), HXGraph::EdgeList{edge(0, 1), edge(1, 2, true)}, std::nullopt);
  ASSERT_TRUE(graph);
  EXPECT_EQ(ends(graph->nodes()[0]->edges()), (Ends{{0, 1}}));
  EXPECT_EQ(ends(graph->nodes()[1]->edges()), (Ends{{1, 0}, {1, 2}}));
  EXPECT_TRUE(graph->nodes()[2]->edges().empty());
  // The edges come out node by node in index order, reverses included. That makes three entries
  // here, while edgeCount() counts the two-way edge once and gives 2.
  EXPECT_EQ(ends(graph->edges()), (Ends{{0, 1}, {1, 0}, {1, 2}}));
  EXPECT_EQ(graph->edgeCount(), 2u);
  EXPECT_EQ(ends(*graph->edgesForNodeAtIndex(1)), (Ends{{1, 0}, {1, 2}}));
  // Index 3 is one past the last node. The answer is an empty optional, not an empty list, so
  // callers must test it before dereferencing.
  EXPECT_FALSE(graph->edgesForNodeAtIndex(3));
  // The reverse is an edge of its own.
  EXPECT_NE(graph->nodes()[1]->edgeToNode(*graph->nodes()[0]),
            graph->nodes()[0]->edgeToNode(*graph->nodes()[1]));

  // Both lists are required: leaving out either the nodes or the edges gives no graph.
  EXPECT_FALSE(HXGraph::newWithNodes(std::nullopt, HXGraph::EdgeList{}, std::nullopt));
  EXPECT_FALSE(HXGraph::newWithNodes(nodes(1), std::nullopt, std::nullopt));
}

TEST(Graph, RefusesEdgesToNodesItDoesNotHold) {
  corvella::testing::TestPlatform platform;
  // One bad edge is enough to refuse the whole graph, even though 0 -> 1 is fine. The log names
  // the ends of the edge at fault.
  EXPECT_FALSE(HXGraph::newWithNodes(nodes(6), HXGraph::EdgeList{edge(0, 1), edge(2, 99)}, std::nullopt));
  EXPECT_TRUE(platform.logContains("2 -> 99"));
  // An id beyond 32 bits names no node either: it is not cut down to one the graph holds.
  EXPECT_FALSE(HXGraph::newWithNodes(nodes(3), HXGraph::EdgeList{edge(0, (1ull << 32) + 1)}, std::nullopt));
  // A node's id has to equal its index in the list. After the swap id 1 sits at index 0, and with
  // no edges given only the numbering can be the cause of the refusal.
  auto misnumbered = nodes(2);
  std::swap(misnumbered[0], misnumbered[1]);
  EXPECT_FALSE(HXGraph::newWithNodes(misnumbered, HXGraph::EdgeList{}, std::nullopt));
}

TEST(Graph, TemporariesContinueTheIdsAndLeaveNoTraceWhenCleared) {
  auto graph = HXGraph::newWithNodes(nodes(10), HXGraph::EdgeList{edge(3, 4)}, std::nullopt);
  // Twelve nodes are made only to get two with ids 10 and 11, which continue the graph's own ids 0
  // to 9.
  const auto temporaries = nodes(12);
  const HXGraph::NodeList two{temporaries[10], temporaries[11]};
  // The three edges cover each case: one-way from a permanent node, two-way between temporaries,
  // and two-way back to a permanent node. The last one also puts 4 -> 11 into the list of
  // permanent node 4.
  graph->setTemporaryGraphNodes(two, {edge(3, 10, true), edge(10, 11), edge(11, 4)});
  EXPECT_EQ(graph->nodeIdForFirstTemporaryGraphNode(), 10u);
  EXPECT_EQ(graph->nodeAtIndex(11), temporaries[11]);
  EXPECT_FALSE(graph->nodeAtIndex(12));
  // Only the lists of permanent nodes are gathered. 3 -> 10 and 4 -> 11 show up because they start
  // at permanent nodes, while 10 -> 11, 11 -> 10 and 11 -> 4 are found only on the temporaries.
  EXPECT_EQ(ends(graph->edges()), (Ends{{3, 4}, {3, 10}, {4, 3}, {4, 11}}));
  EXPECT_EQ(ends(temporaries[10]->edges()), (Ends{{10, 11}}));
  EXPECT_EQ(ends(temporaries[11]->edges()), (Ends{{11, 10}, {11, 4}}));

  // Clearing has to reach into the permanent nodes too. If 3 -> 10 or 4 -> 11 stayed in their
  // lists, a search would follow an edge to an index that no longer holds a node.
  graph->clearTemporaryGraphNodesAndEdges();
  EXPECT_FALSE(graph->nodeAtIndex(10));
  EXPECT_FALSE(graph->temporaryGraphNodes());
  EXPECT_EQ(ends(graph->nodes()[3]->edges()), (Ends{{3, 4}}));
  EXPECT_EQ(ends(graph->edges()), (Ends{{3, 4}, {4, 3}}));

  // Without edges there are no temporaries at all.
  graph->setTemporaryGraphNodes(two, {});
  EXPECT_FALSE(graph->temporaryGraphNodes());
  EXPECT_FALSE(graph->nodeAtIndex(10));
}

TEST(Graph, AccessTestsOpenRestrictedNodesWithOneOfTheirTokens) {
  const auto node = nodes(1)[0];
  // A node without restrictions and one with an empty set are both open, even to a caller with no
  // tokens.
  EXPECT_TRUE(node->isAccessibleWithAccessTokens(std::nullopt));
  node->setRestrictions(restrictions({}));
  EXPECT_TRUE(node->isAccessibleWithAccessTokens(std::nullopt));
  node->setRestrictions(restrictions({"A"}));
  const struct {
    std::optional<HXAccessTokens> tokens;
    bool accessible;
  } cases[] = {{HXAccessTokens{"A", "B"}, true},
               {HXAccessTokens{"B"}, false},
               {HXAccessTokens{}, false},
               {std::nullopt, false}};
  // One matching token is enough, so {"A", "B"} opens a node that asks for "A". An empty token set
  // and a missing one are refused just like a wrong token.
  for (const auto& c : cases) EXPECT_EQ(node->isAccessibleWithAccessTokens(c.tokens), c.accessible);
}

TEST(Graph, CollectsEdgesThatCarryOrTouchARestriction) {
  auto all = nodes(4);
  all[2]->setRestrictions(restrictions({"staff"}));
  auto restricted = edge(0, 1);
  restricted->setRestrictions(restrictions({"staff"}));
  auto graph = HXGraph::newWithNodes(
      all, HXGraph::EdgeList{restricted, edge(1, 2), edge(2, 3, true), edge(0, 3)}, std::nullopt);
  // 0-1 carries the restriction itself, and its reverse is listed with it. The edges at node 2 are
  // listed because they touch a restricted node, whether they enter or leave it. 0-3 does neither
  // and stays out.
  EXPECT_EQ(ends(graph->restrictedGraphEdges()), (Ends{{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}}));
  EXPECT_EQ(graph->restrictedGraphNodes().size(), 1u);
  // Before the first search no tokens are applied: restricted ways weigh as closed.
  EXPECT_EQ(restricted->weight(), HXGraphEdge::kInaccessibleWeight);
  EXPECT_NE(graph->nodes()[0]->edgeToNode(*graph->nodes()[3])->weight(), HXGraphEdge::kInaccessibleWeight);
}

TEST(Graph, NodeCopiesShareEverythingButTheirEdgeList) {
  auto original = HXGraphNode::newWithId(
      7, {{55.7, 12.5}, 2}, HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(1, "gate", "", 0),
      std::string("Door"));
  ASSERT_TRUE(original);
  EXPECT_TRUE(original->allowPathOptimization());  // made without the flag
  EXPECT_TRUE(original->isEntryPoint());           // "administrative" counts
  original->setRestrictions(restrictions({"staff"}));
  // The restrictions are set before copying, so the checks below can show that they carry over to
  // the copy.
  const auto copy = original->copy();
  EXPECT_EQ(copy->nodeId(), 7u);
  EXPECT_EQ(copy->label(), "Door");
  EXPECT_EQ(copy->properties(), original->properties());
  EXPECT_EQ(copy->restrictions(), original->restrictions());
  // The barrier text "gate" is read as a door.
  EXPECT_EQ(copy->barrierType(), HXBarrierTypeDoor);
  EXPECT_TRUE(copy->isEqualToNode(original.get()));
  const auto other = HXGraphNode::newWithId(
      8, {{0, 0}, 0}, HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""), std::nullopt);
  // The edge has to run from 7 to 8 to match the two nodes. Only the copy gains it; a shared edge
  // list would show up in the original as well.
  copy->addConnectionToNode(*other, HXGraphEdge::newGraphEdgeBetween(7, 8, nullptr));
  EXPECT_EQ(copy->edges().size(), 1u);
  EXPECT_TRUE(original->edges().empty());

  // Properties are required: a null pointer gives no node.
  EXPECT_FALSE(HXGraphNode::newWithId(1, {}, nullptr, std::nullopt));
  const auto crNode = original->crNode();
  EXPECT_EQ(crNode.nodeId, 7);
  // The floor given at creation, 2, comes out as the altitude.
  EXPECT_EQ(crNode.altitude, 2.0f);
  EXPECT_EQ(crNode.position.lat, 55.7);
}

TEST(Graph, EdgesWithoutPropertiesAreTwoWayUnclassifiedWays) {
  const HXGraphEdge plain;
  EXPECT_EQ(plain.u(), 0u);
  EXPECT_FALSE(plain.directed());
  EXPECT_EQ(plain.speedFactor(), 1.0);
  EXPECT_EQ(plain.highway(), HXHighwayTypeUnclassified);
  auto unweighted = edge(1, 2);
  unweighted->setWeight(50);
  // Switching weighting off hides the stored 50, and weight() then reads 0.
  unweighted->setWeighted(false);
  EXPECT_EQ(unweighted->weight(), 0);
  EXPECT_EQ(unweighted->reversed()->u(), 2u);
  EXPECT_TRUE(unweighted->copy()->isEqualToEdge(unweighted.get()));
  // Equality takes direction into account: 1 -> 2 and its reverse 2 -> 1 differ, while a copy is
  // equal. Null is simply unequal and needs no check by the caller.
  EXPECT_FALSE(unweighted->isEqualToEdge(unweighted->reversed().get()));
  EXPECT_FALSE(unweighted->isEqualToEdge(nullptr));
}

TEST(Graph, ConnectingAnEdgeToTheWrongNodesIsABrokenContract) {
  // Has to exist before the failing call, because the fatal messages it collects are read
  // afterwards.
  corvella::testing::TestPlatform platform;
  const auto all = nodes(3);
  // The source fits, since node 0 is the edge's u, but the destination is node 2 while the edge's
  // v is 1. Both ends must match.
  EXPECT_THROW(all[0]->addConnectionToNode(*all[2], edge(0, 1)), corvella::testing::FatalError);
  ASSERT_EQ(platform.fatalMessages().size(), 1u);
  // The expected text stops at the opening bracket, so whatever the message puts after it is left
  // open.
  EXPECT_NE(platform.fatalMessages()[0].find("Invalid parameter not satisfying: (self.nodeId == edge.u) && "
                                             "(destinationNode.nodeId == edge.v) in -[HXGraphNode "
                                             "addConnectionToNode:viaEdge:] ("),
            std::string::npos);
}

TEST(Graph, DebugTextsShowNodesEdgesAndAdjacencyChanges) {
  auto all = nodes(3);
  auto graph = HXGraph::newWithNodes(all, HXGraph::EdgeList{edge(0, 1)}, std::nullopt);
  // Takes the state that later changes are measured against, so it has to run before the edge is
  // added below.
  graph->initDebugGraphAdjacentStateIfNeeded();
  all[1]->addConnectionToNode(*all[2], edge(1, 2, true));
  // Only node 1 is reported, with its whole list before and after. The new edge is one-way and
  // leaves node 2's list as it was.
  EXPECT_EQ(graph->debugGraphAdjacentStateChanges(),
            std::vector<std::string>{"1: 1 -> 0 changed to 1: 1 -> 0,1 -> 2"});
  const std::string text = graph->debugDescription();
  EXPECT_NE(text.find("3 nodes"), std::string::npos);
  EXPECT_NE(text.find("1 -> 2, weight="), std::string::npos);
  EXPECT_NE(text.find(", directed"), std::string::npos);
}
