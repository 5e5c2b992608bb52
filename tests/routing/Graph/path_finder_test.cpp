// The path finder: the search entry of a route graph, Dijkstra and A* on node and edge
// lists, edge paths, and the wrappers of an optimised path. A property test holds the
// graph's kept search graph to the paths of a search graph built anew for every search.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXGraphPathFinder.h"
#include "Private/routing/Graph/HXRouteGraphResult.h"
#include "Private/routing/network/HXRouteNetworkData.h"
#include "tests/routing/support/graph_building.h"
#include "tests/support/test_platform.h"

using namespace corvella;
using namespace corvella::testing::graphs;

namespace {

// A missing path and an empty one both come out as an empty list. Where the difference matters,
// the tests check the optional itself.
std::vector<std::uint64_t> ids(const std::optional<HXGraph::NodeList>& path) {
  std::vector<std::uint64_t> list;
  if (path)
    for (const auto& node : *path) list.push_back(node->nodeId());
  return list;
}

class PathFinder : public ::testing::Test {
 protected:
  // The preferred algorithm is a static setting and outlives the test that chose it. Without this
  // reset a test that leaves A* or the number 2 behind would decide what the next one runs.
  void TearDown() override {
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
  }

  // Counts the lines that begin with the tag: find has to give position 0, so a line with the tag
  // further in adds nothing. The tests use the count to tell whether a search was started at all.
  std::size_t perfLines() const {
    std::size_t count = 0;
    for (const auto& line : platform_.logLines()) count += line.find("[PERF] ") == 0;
    return count;
  }

  corvella::testing::TestPlatform platform_;
};

}  // namespace

// The start is also the end, so there is nothing to search, yet the caller still gets a path of
// one node and not an empty optional. One node makes no pair of neighbours, hence the empty edge
// path.
TEST_F(PathFinder, StartAtTheEndGivesThatNodeAndALogLine) {
  auto graph = HXGraph::newWithNodes(nodes(3), HXGraph::EdgeList{edge(0, 1), edge(1, 2)}, std::nullopt);
  for (const auto algorithm : {HXPathfindingAlgorithmDijkstra, HXPathfindingAlgorithmAStar}) {
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(algorithm);
    const auto path =
        graph->findPathFromNode(graph->nodes()[1], graph->nodes()[1], std::nullopt, std::nullopt);
    EXPECT_EQ(ids(path), std::vector<std::uint64_t>{1});
    EXPECT_TRUE(graph->edgePathFromNodePath(*path).empty());
  }
  const auto lines = platform_.logLines();
  // One line for each of the two algorithms. The next checks compare whole lines, time included,
  // so the time logged for this case has to read as zero to four decimals.
  ASSERT_EQ(perfLines(), 2u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[PERF] Dijkstra pathFinder: 0.0000s"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[PERF] A* pathFinder: 0.0000s"), lines.end());
}

// The edge 2 -> 1 runs one way, so node 2 can be left but not entered: from 0 the search gets as
// far as 1 and stops. Unlike a refused start or end, a search that fails is still logged.
TEST_F(PathFinder, AnEndNoEdgeReachesGivesNone) {
  auto graph = HXGraph::newWithNodes(nodes(3), HXGraph::EdgeList{edge(0, 1), edge(2, 1, true)}, std::nullopt);
  for (const auto algorithm : {HXPathfindingAlgorithmDijkstra, HXPathfindingAlgorithmAStar}) {
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(algorithm);
    EXPECT_FALSE(graph->findPathFromNode(graph->nodes()[0], graph->nodes()[2], std::nullopt, std::nullopt));
  }
  EXPECT_EQ(perfLines(), 2u);
}

TEST_F(PathFinder, APathOverAClosedEdgeIsNoPath) {
  // 0 -> 1 -> 3 weighs 100; 0 -> 2 -> 3 would weigh 90, but 2 is restricted to staff.
  auto all = nodes(4);
  all[2]->setRestrictions(restrictions({"staff"}));
  // Turns a wanted weight into a footway length in whole millimetres: mm(50) is 6500 and mm(45) is
  // 5850. Two edges of each give the ways their 100 and 90.
  const auto mm = [](double tenths) { return static_cast<std::uint64_t>(std::llround(tenths * 130)); };
  auto open = edge(1, 3, true, HXHighwayTypeFootway, mm(50));
  auto graph = HXGraph::newWithNodes(all,
                                     HXGraph::EdgeList{edge(0, 1, true, HXHighwayTypeFootway, mm(50)), open,
                                                       edge(0, 2, true, HXHighwayTypeFootway, mm(45)),
                                                       edge(2, 3, true, HXHighwayTypeFootway, mm(45))},
                                     std::nullopt);
  // The empty token set stands for a user who holds no token. Node 2 is closed to that user, so
  // the dearer way through 1 has to win.
  EXPECT_EQ(
      ids(graph->findPathFromNode(graph->nodes()[0], graph->nodes()[3], std::nullopt, HXAccessTokens{})),
      (std::vector<std::uint64_t>{0, 1, 3}));
  // The same graph with the staff token gives the cheaper way. Access is worked out for the search
  // at hand, and nothing of the closed state from the search before may remain.
  EXPECT_EQ(ids(graph->findPathFromNode(graph->nodes()[0], graph->nodes()[3], std::nullopt,
                                        HXAccessTokens{"staff"})),
            (std::vector<std::uint64_t>{0, 2, 3}));

  // Without the open way only the closed one is left: the finder takes it, the search does not.
  graph->nodes()[1]->removeConnectionToNode(*graph->nodes()[3]);
  const HXGraph::EdgeList remaining = graph->edges();
  // The static finder takes ids and plain lists and is given no tokens, so it has no user to
  // refuse the way through node 2 for.
  EXPECT_EQ(ids(HXGraphPathFinder::findPathFromStartNode(0, 3, graph->nodes(), remaining)),
            (std::vector<std::uint64_t>{0, 2, 3}));
  auto fresh = nodes(4);
  fresh[2]->setRestrictions(restrictions({"staff"}));
  // Here 0 -> 2 -> 3 is the sole way, so a missing path can come from nothing but the closed node.
  // The search must answer none and not the closed way as a last resort.
  auto rebuilt =
      HXGraph::newWithNodes(fresh, HXGraph::EdgeList{edge(0, 2, true), edge(2, 3, true)}, std::nullopt);
  EXPECT_FALSE(
      rebuilt->findPathFromNode(rebuilt->nodes()[0], rebuilt->nodes()[3], std::nullopt, HXAccessTokens{}));
}

// Nodes are told apart by object and not by id. The copy has id 0 and the other graph's node has
// id 1, just like the graph's own, and both are refused.
TEST_F(PathFinder, OnlyTheGraphsOwnNodesStartOrEndASearch) {
  auto graph = HXGraph::newWithNodes(nodes(2), HXGraph::EdgeList{edge(0, 1)}, std::nullopt);
  auto other = HXGraph::newWithNodes(nodes(2), HXGraph::EdgeList{edge(0, 1)}, std::nullopt);
  EXPECT_FALSE(
      graph->findPathFromNode(graph->nodes()[0]->copy(), graph->nodes()[1], std::nullopt, std::nullopt));
  EXPECT_FALSE(graph->findPathFromNode(graph->nodes()[0], other->nodes()[1], std::nullopt, std::nullopt));
  // The refusal comes before the search starts, so no time is logged.
  EXPECT_EQ(perfLines(), 0u);
}

TEST_F(PathFinder, TheFinderRunsTheChosenAlgorithmAndNoOther) {
  const auto all = nodes(3);
  // The last edge leads to 99, an id that is not in the node list. The searches below must pass
  // over it and still find 0, 1, 2.
  const HXGraph::EdgeList edges{edge(0, 1, true), edge(1, 2, true), edge(2, 99, true)};
  EXPECT_EQ(ids(HXGraphPathFinder::findPathFromStartNode(0, 2, all, edges, 0)),
            (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(ids(HXGraphPathFinder::findPathFromStartNode(0, 2, all, edges, 1)),
            (std::vector<std::uint64_t>{0, 1, 2}));
  // A number that names neither algorithm gives no path; the finder does not fall back to one of
  // the two. In the next line it is the end id 5 that has no node.
  EXPECT_FALSE(HXGraphPathFinder::findPathFromStartNode(0, 2, all, edges, 2));
  EXPECT_FALSE(HXGraphPathFinder::findPathFromStartNode(0, 5, all, edges, 0));

  auto graph = HXGraph::newWithNodes(nodes(3), HXGraph::EdgeList{edge(0, 1), edge(1, 2)}, std::nullopt);
  // The same unknown number set as the preferred algorithm: the graph's own search finds nothing
  // either. It still writes its log line, under Dijkstra's name, so that line does not tell which
  // algorithm ran.
  HXGraphPathFinder::setPreferredPathfindingAlgorithm(2);
  EXPECT_FALSE(graph->findPathFromNode(graph->nodes()[0], graph->nodes()[2], std::nullopt, std::nullopt));
  EXPECT_TRUE(platform_.logContains("[PERF] Dijkstra pathFinder: "));
}

// No search runs here; the graph's node list 0, 1, 2 serves as the path. The two edges from 1 to 2
// are alike, so the order in which they were connected decides, and the comparison of pointers
// shows which one was taken.
TEST_F(PathFinder, EdgePathsTakeTheFirstEdgeBetweenNeighbours) {
  auto first = edge(1, 2, true);
  auto graph = HXGraph::newWithNodes(nodes(3), HXGraph::EdgeList{edge(0, 1, true), first, edge(1, 2, true)},
                                     std::nullopt);
  const auto path = graph->edgePathFromNodePath(graph->nodes());
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0]->u(), 0u);
  EXPECT_EQ(path[1], first);
  // An edge needs two neighbours, so a path of one node or of none gives an empty list.
  EXPECT_TRUE(graph->edgePathFromNodePath({graph->nodes()[0]}).empty());
  EXPECT_TRUE(graph->edgePathFromNodePath({}).empty());
}

// The edge path is worked out from nodes alone, so it has to settle on the same parallel edge as
// the search did. Otherwise the route's length would not match its cost. Together with the test
// before: the cheaper edge wins, and among equals the first.
TEST_F(PathFinder, EdgePathsHoldTheEdgesTheSearchTook) {
  // Between 1 and 2 a long edge is connected first, then a short one; a third, as short
  // again, comes last and loses the tie.
  auto longWay = edge(1, 2, true, HXHighwayTypeFootway, 5000);
  auto shortWay = edge(1, 2, true, HXHighwayTypeFootway, 1000);
  auto graph = HXGraph::newWithNodes(
      nodes(3),
      HXGraph::EdgeList{edge(0, 1, true), longWay, shortWay, edge(1, 2, true, HXHighwayTypeFootway, 1000)},
      std::nullopt);
  for (const auto algorithm : {HXPathfindingAlgorithmDijkstra, HXPathfindingAlgorithmAStar}) {
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(algorithm);
    const auto path =
        graph->findPathFromNode(graph->nodes()[0], graph->nodes()[2], std::nullopt, std::nullopt);
    ASSERT_EQ(ids(path), (std::vector<std::uint64_t>{0, 1, 2}));
    const auto edges = graph->edgePathFromNodePath(*path);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[1], shortWay);
  }

  // The first edge between two nodes is closed to the user, the one beside it is open.
  auto closed = edge(0, 1, true);
  closed->setRestrictions(restrictions({"staff"}));
  auto open = edge(0, 1, true);
  // The closed edge is connected first, so taking the first edge between the nodes would send the
  // user through it. The edge path is asked for after the search with the empty token set and must
  // give the open edge.
  auto twoWays = HXGraph::newWithNodes(nodes(2), HXGraph::EdgeList{closed, open}, std::nullopt);
  for (const auto algorithm : {HXPathfindingAlgorithmDijkstra, HXPathfindingAlgorithmAStar}) {
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(algorithm);
    const auto path =
        twoWays->findPathFromNode(twoWays->nodes()[0], twoWays->nodes()[1], std::nullopt, HXAccessTokens{});
    ASSERT_EQ(ids(path), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(twoWays->edgePathFromNodePath(*path), HXGraph::EdgeList{open});
  }
}

// The result has two sources: the path given to the constructor, and core edges added later. The
// first added edge replaces the whole given path in edges() and nodes(), while the lookup of a
// single node can still reach the given ones.
TEST(RouteGraphResult, AnswersTheGivenPathUntilCoreEdgesAreAdded) {
  const auto all = nodes(3);
  const HXRouteGraphResult::EdgeList given{edge(0, 1), edge(1, 2)};
  HXRouteGraphResult result(given, HXRouteGraphResult::NodeList(all.begin(), all.end()));
  ASSERT_EQ(result.edges().size(), 2u);
  std::vector<std::uint64_t> along;
  for (const auto& node : result.nodes()) along.push_back(node->nodeId());
  EXPECT_EQ(along, (std::vector<std::uint64_t>{0, 1, 2}));

  CRCommon::Edge straight;
  straight.u = all[0]->crNode();
  straight.v = all[2]->crNode();
  straight.highwayType = static_cast<CRCommon::HighwayType>(5);
  straight.distance = 1500;
  // One core edge 0 -> 2 is added to a path of two edges and three nodes. Afterwards there are one
  // edge and two nodes, not three edges: the sources are not mixed.
  result.addCREdge(straight);
  ASSERT_EQ(result.edges().size(), 1u);
  EXPECT_EQ(result.edges()[0]->highway(), HXHighwayTypeStairs);
  EXPECT_EQ(result.nodes().size(), 2u);
  // The lookup goes by node id. Node 2 is an end of the added edge and now comes back as a route
  // node that wraps the graph's node. Node 1 is on no added edge, so it stays the object that was
  // given.
  EXPECT_EQ(result.getNodeByIndex(2)->coordinate().floorId, 0);
  EXPECT_EQ(std::dynamic_pointer_cast<const HXRouteNode>(result.getNodeByIndex(2))->graphNode(), all[2]);
  EXPECT_EQ(result.getNodeByIndex(1), all[1]);  // not replaced: the path's own node

  // The value 5 above came out as stairs; 12 has to come out as unclassified. The description then
  // shows that name beside the ids and the distance of 1500.
  straight.highwayType = static_cast<CRCommon::HighwayType>(12);
  EXPECT_EQ(HXRouteEdge(straight).highway(), HXHighwayTypeUnclassified);
  EXPECT_NE(HXRouteEdge(straight).debugDescription().find("0 -> 2, highway=unclassified, dist=1500mm"),
            std::string::npos);
}

namespace {

// The search as a search graph built anew for the one search: every node (permanent,
// then temporary), the edge list and then the temporary edges, each as a directed edge
// of its weight, then Boost's Dijkstra or A* and the predecessors back from the end.
using ReferenceGraph = boost::adjacency_list<boost::listS, boost::vecS, boost::directedS, boost::no_property,
                                             boost::property<boost::edge_weight_t, double>>;

// Thrown to leave Boost's A* once the goal is reached, since a visitor has no return value with
// which to end the search. It means success, and running to the end means failure.
struct ReferenceFound {};
struct ReferenceGoal : boost::default_astar_visitor {
  std::size_t goal;
  explicit ReferenceGoal(std::size_t g) : goal(g) {}
  // Boost calls this when a vertex is taken off the queue, not when it is first seen. Stopping at
  // the first sight of the goal could keep a predecessor that a cheaper edge would still replace.
  void examine_vertex(std::size_t u, const ReferenceGraph&) const {
    if (u == goal) throw ReferenceFound{};
  }
};
struct ReferenceDistance : boost::astar_heuristic<ReferenceGraph, double> {
  std::vector<std::pair<double, double>> at;
  std::size_t goal;
  double operator()(std::size_t u) const {
    return std::hypot(at[goal].first - at[u].first, at[goal].second - at[u].second);
  }
};

// Vertex numbers, node ids and places in the list have to be the same here, with the temporary
// nodes following the permanent ones. The function gets neither tokens nor ways to avoid: it reads
// the weights the graph's last search left on the edges, so it must run after that search.
std::vector<std::uint64_t> referencePath(HXGraph& graph, std::size_t start, std::size_t end, bool aStar) {
  HXGraph::NodeList all = graph.nodes();
  if (graph.temporaryGraphNodes())
    all.insert(all.end(), graph.temporaryGraphNodes()->begin(), graph.temporaryGraphNodes()->end());
  HXGraph::EdgeList edges = graph.edges();
  if (graph.temporaryGraphEdges())
    edges.insert(edges.end(), graph.temporaryGraphEdges()->begin(), graph.temporaryGraphEdges()->end());
  ReferenceGraph g(all.size());
  // The order of insertion matters. The out-edge lists keep parallel edges and their order, and
  // Boost replaces a predecessor only for a strictly smaller distance. Among ways of equal cost
  // the edge order thus helps decide the path.
  for (const auto& e : edges) boost::add_edge(e->u(), e->v(), static_cast<double>(e->weight()), g);
  std::vector<std::size_t> predecessors(all.size());
  std::vector<double> distances(all.size());
  if (!aStar) {
    boost::dijkstra_shortest_paths(
        g, start, boost::predecessor_map(predecessors.data()).distance_map(distances.data()));
  } else {
    ReferenceDistance h;
    h.goal = end;
    for (const auto& node : all)
      h.at.emplace_back(node->coordinate().latLng.latitude, node->coordinate().latLng.longitude);
    try {
      boost::astar_search_tree(g, start, h,
                               boost::visitor(ReferenceGoal(end))
                                   .predecessor_map(predecessors.data())
                                   .distance_map(distances.data()));
      // The queue ran empty and the goal was never taken from it, so there is no path. The way out
      // with a path is the exception.
      return {};
    } catch (const ReferenceFound&) {
    }
  }
  // Boost first makes every vertex its own predecessor, so an end that still points to itself was
  // not reached. The start points to itself too, which is why a search from a node to itself is
  // let through.
  if (start != end && predecessors[end] == end) return {};
  std::vector<std::uint64_t> path{end};
  // Walks back until a vertex is its own predecessor, which is the start. For 0 -> 2 -> 3 the list
  // grows as 3, 2, 0 and is then reversed. With start and end the same the loop does not run and
  // one id remains.
  for (std::size_t v = end; predecessors[v] != v; v = predecessors[v]) path.push_back(predecessors[v]);
  std::reverse(path.begin(), path.end());
  return path;
}

// The cost of a node path as the search counts it: between two nodes, the cheapest of the
// edges the search had.
double cost(HXGraph& graph, const std::optional<HXGraph::NodeList>& path) {
  // A missing path costs 0, the same as a path of one node. The caller therefore has to compare
  // has_value() as well.
  if (!path) return 0;
  HXGraph::EdgeList edges = graph.edges();
  if (graph.temporaryGraphEdges())
    edges.insert(edges.end(), graph.temporaryGraphEdges()->begin(), graph.temporaryGraphEdges()->end());
  double total = 0;
  for (std::size_t i = 1; i < path->size(); ++i) {
    // If no edge joins the two nodes, the infinity stays and makes the total infinite, so a broken
    // path cannot pass for a cheap one.
    double cheapest = std::numeric_limits<double>::infinity();
    for (const auto& e : edges)
      if (e->u() == (*path)[i - 1]->nodeId() && e->v() == (*path)[i]->nodeId())
        cheapest = std::min(cheapest, static_cast<double>(e->weight()));
    total += cheapest;
  }
  return total;
}

}  // namespace

TEST_F(PathFinder, TheKeptSearchGraphFindsWhatAFreshOneFinds) {
  // The fixed seed repeats the same rounds on every run of a build, so the round and search
  // numbers in a failure message lead back to the same case.
  std::mt19937_64 random(7);
  const char* ways[] = {"footway", "steps", "elevator", "wheelchairramp", "escalator"};
  const HXHighwayType types[] = {HXHighwayTypeFootway, HXHighwayTypeStairs, HXHighwayTypeElevator,
                                 HXHighwayTypeWheelChairRamp, HXHighwayTypeEscalator};
  for (int round = 0; round < 60; ++round) {
    const std::size_t count = 5 + random() % 40;
    auto all = nodes(count);
    for (auto& node : all)
      if (random() % 8 == 0) node->setRestrictions(restrictions({"staff"}));
    HXGraph::EdgeList edges;
    for (std::size_t i = 0, m = count * 2; i < m; ++i) {
      // Coarse lengths make ties, where the two searches must still agree.
      edges.push_back(edge(random() % count, random() % count, random() % 3 == 0, types[random() % 5],
                           1000 * (1 + random() % 2)));
      if (random() % 10 == 0) edges.back()->setRestrictions(restrictions({"visitor"}));
    }
    auto graph = HXGraph::newWithNodes(all, edges, std::nullopt);
    // Six searches share one graph while tokens, avoided ways and temporary nodes change between
    // them. Anything the kept search graph carries over from an earlier search shows up as a path
    // that differs from the reference.
    for (int search = 0; search < 6; ++search) {
      if (search % 2 == 1) {
        // An origin and a destination joined to the graph, as offline routing does.
        auto temporary = nodes(count + 2);
        graph->setTemporaryGraphNodes(
            {temporary[count], temporary[count + 1]},
            {edge(count, random() % count, true), edge(random() % count, count + 1, true),
             edge(count, random() % count, true), edge(random() % count, count + 1, true),
             edge(count, random() % count, false, types[random() % 5], 2000)});
      } else {
        graph->clearTemporaryGraphNodesAndEdges();
      }
      std::vector<std::string> avoid;
      if (random() % 2) avoid.push_back(ways[random() % 5]);
      std::optional<HXAccessTokens> tokens;
      // A third of the searches passes no token set, a third the staff token alone and a third
      // both tokens. With staff alone the nodes marked staff are open while the edges marked
      // visitor stay closed.
      if (random() % 3) tokens = random() % 2 ? HXAccessTokens{"staff"} : HXAccessTokens{"visitor", "staff"};
      const std::size_t vertices = count + (graph->temporaryGraphNodes() ? 2 : 0);
      const std::size_t start = random() % vertices, end = random() % vertices;
      for (const bool aStar : {false, true}) {
        HXGraphPathFinder::setPreferredPathfindingAlgorithm(aStar ? HXPathfindingAlgorithmAStar
                                                                  : HXPathfindingAlgorithmDijkstra);
        const auto found =
            graph->findPathFromNode(graph->nodeAtIndex(start), graph->nodeAtIndex(end), avoid, tokens);
        const auto expected = referencePath(*graph, start, end, aStar);
        // The reference knows no closed edges: to it the inaccessible weight is just a high one,
        // and it takes such an edge if there is no other way. The graph must answer none in that
        // case, so the expected path is checked for such an edge first.
        bool closed = false;
        if (!expected.empty()) {
          HXGraph::NodeList expectedNodes;
          for (auto id : expected) expectedNodes.push_back(graph->nodeAtIndex(id));
          for (const auto& e : graph->edgePathFromNodePath(expectedNodes))
            closed = closed || e->weight() == HXGraphEdge::kInaccessibleWeight;
        }
        EXPECT_EQ(ids(found), closed ? std::vector<std::uint64_t>{} : expected)
            << "round " << round << " search " << search << (aStar ? " A*" : " Dijkstra");
      }
      // Both algorithms find paths of one cost.
      HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
      const auto byDijkstra =
          graph->findPathFromNode(graph->nodeAtIndex(start), graph->nodeAtIndex(end), avoid, tokens);
      HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmAStar);
      const auto byAStar =
          graph->findPathFromNode(graph->nodeAtIndex(start), graph->nodeAtIndex(end), avoid, tokens);
      // The two algorithms may choose different nodes among equally cheap ways, so the costs are
      // compared and not the ids.
      EXPECT_EQ(byDijkstra.has_value(), byAStar.has_value());
      EXPECT_EQ(cost(*graph, byDijkstra), cost(*graph, byAStar)) << "round " << round;
    }
  }
}

namespace {

// The cost of a node path: between two nodes, the cheapest edge from one to the next.
double stepCost(const std::optional<HXGraph::NodeList>& path) {
  // A missing path gives -1, which no sum of edge weights can be. One comparison of two results
  // thus also catches the case where just one algorithm finds a path.
  if (!path) return -1;
  double total = 0;
  for (std::size_t i = 1; i < path->size(); ++i) {
    double cheapest = std::numeric_limits<double>::infinity();
    for (const auto& e : (*path)[i - 1]->mutableEdges())
      if (e->v() == (*path)[i]->nodeId()) cheapest = std::min(cheapest, static_cast<double>(e->weight()));
    total += cheapest;
  }
  return total;
}

// A grid of two floors joined by steps and an elevator, whose edges' lengths stray from
// the straight line between their nodes (shorter as well as longer), with travelators,
// fast and slow ways, doors, wheelchair ramps and closed nodes among them.
std::shared_ptr<HXGraph> strayingGrid(std::mt19937_64& random) {
  // Two floors of 20 by 20 make 800 nodes.
  constexpr std::size_t kSide = 20;
  HXGraph::NodeList all;
  for (std::size_t floor = 0; floor < 2; ++floor)
    for (std::size_t j = 0; j < kSide; ++j)
      for (std::size_t i = 0; i < kSide; ++i) {
        auto properties = HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(
            0, random() % 20 == 0 ? std::optional<std::string>("gate") : std::nullopt, std::nullopt, 0);
        // The id is the size of the list before the node is added, so it equals the node's place.
        // The loops run over floor, then j, then i, and the id formula below depends on that
        // order.
        auto node = HXGraphNode::newWithId(
            all.size(),
            {{55.7856 + static_cast<double>(j) * 0.00003, 12.5195 + static_cast<double>(i) * 0.00005},
             static_cast<std::int64_t>(floor)},
            properties, std::nullopt);
        if (random() % 40 == 0) node->setRestrictions(restrictions({"staff"}));
        all.push_back(std::move(node));
      }
  const HXHighwayType types[] = {HXHighwayTypeFootway, HXHighwayTypeTravelator, HXHighwayTypeWheelChairRamp,
                                 HXHighwayTypeStairs, HXHighwayTypeEscalator};
  HXGraph::EdgeList edges;
  // Gives the id of the node at column i and row j: floor 1, column 3, row 2 is (20 + 2) * 20 + 3
  // = 443.
  const auto id = [&](std::size_t floor, std::size_t i, std::size_t j) {
    return (floor * kSide + j) * kSide + i;
  };
  for (std::size_t floor = 0; floor < 2; ++floor)
    for (std::size_t j = 0; j < kSide; ++j)
      for (std::size_t i = 0; i < kSide; ++i) {
        // About 3.3 m along a row, 3.3 m across: lengths from a third of that to twice it.
        const auto length = [&] { return 1100 + random() % 5600; };
        // Joins a node to the next one in its row, and below to the one in the next row. The last
        // column and the last row have no such neighbour, and without the checks the id would be
        // that of a wrong node or of none.
        if (i + 1 < kSide)
          edges.push_back(edge(id(floor, i, j), id(floor, i + 1, j), random() % 8 == 0, types[random() % 5],
                               length(), random() % 6 == 0 ? 1.8 : 1.0));
        if (j + 1 < kSide)
          edges.push_back(edge(id(floor, i, j), id(floor, i, j + 1), random() % 8 == 0, types[random() % 5],
                               length(), random() % 6 == 0 ? 0.6 : 1.0));
      }
  // Three stairs (even k) and three elevators (odd k) join the same spot on both floors. Two may
  // fall on one spot and then make parallel edges.
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t i = random() % kSide, j = random() % kSide;
    edges.push_back(
        edge(id(0, i, j), id(1, i, j), false, k % 2 ? HXHighwayTypeElevator : HXHighwayTypeStairs, 4000));
  }
  return HXGraph::newWithNodes(all, edges, std::nullopt);
}

// Random searches by both algorithms find paths of one cost; half of them between an
// origin and a destination joined to the graph 30 m off a node by edges of length 0, which
// weigh less than any estimate over their straight line.
void expectOneCostByBothAlgorithms(HXGraph& graph, std::mt19937_64& random, int searches,
                                   const std::optional<HXAccessTokens>& someTokens) {
  const std::uint64_t count = graph.nodes().size();
  const char* ways[] = {"steps", "elevator", "escalator"};
  for (int search = 0; search < searches; ++search) {
    std::uint64_t start = random() % count, end = random() % count;
    // Removes the origin and destination of the search before, so that the even searches run on
    // the permanent nodes alone and the ids count and count + 1 are free again.
    graph.clearTemporaryGraphNodesAndEdges();
    if (search % 2) {
      const auto off = [&](std::uint64_t id, std::uint64_t at) {
        auto position = graph.nodes()[at]->coordinate();
        position.latLng.latitude += 0.00027;
        return HXGraphNode::newWithId(id, position,
                                      HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(""),
                                      std::nullopt, false);
      };
      // The new ends hang on the drawn nodes by one-way edges, one out of the origin and one into
      // the destination. A* is sure of the cheapest path as long as its estimate does not exceed
      // the real cost, and these edges test the case where the straight line does.
      graph.setTemporaryGraphNodes({off(count, start), off(count + 1, end)},
                                   {edge(count, start, true, HXHighwayTypeFootway, 0),
                                    edge(end, count + 1, true, HXHighwayTypeFootway, 0)});
      // Moved to the temporary nodes only now, since the edges above still need the drawn ids.
      start = count;
      end = count + 1;
    }
    std::optional<std::vector<std::string>> avoid;
    if (random() % 3 == 0) avoid = std::vector<std::string>{ways[random() % 3]};
    const auto tokens = random() % 2 ? someTokens : std::nullopt;
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
    const auto byDijkstra =
        graph.findPathFromNode(graph.nodeAtIndex(start), graph.nodeAtIndex(end), avoid, tokens);
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmAStar);
    const auto byAStar =
        graph.findPathFromNode(graph.nodeAtIndex(start), graph.nodeAtIndex(end), avoid, tokens);
    // A failed ASSERT leaves this function but not the test that called it, so the grid test goes
    // on with its next grid.
    ASSERT_EQ(stepCost(byDijkstra), stepCost(byAStar))
        << "search " << search << " from " << start << " to " << end;
  }
}

}  // namespace

// The generator is handed on from grid to grid, so the three grids and their 150 searches each
// differ.
TEST_F(PathFinder, AStarFindsPathsOfDijkstrasCostOnAGrid) {
  std::mt19937_64 random(11);
  for (int grid = 0; grid < 3; ++grid) {
    const auto graph = strayingGrid(random);
    expectOneCostByBothAlgorithms(*graph, random, 150, HXAccessTokens{"staff"});
  }
}

TEST_F(PathFinder, AStarFindsPathsOfDijkstrasCostOnTheSampleVenue) {
  std::ifstream in(std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue" / "res" /
                       "cr_sync_graph.json",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto data = HXRouteNetworkData::initWithData(text.str());
  ASSERT_EQ(data->networks().size(), 1u);
  // A plain reference that owns nothing: data has to stay in scope until the searches are done.
  auto& graph = *data->networks()[0]->graph();
  HXAccessTokens tokens;
  // Gathers the tokens of all restricted nodes, so that half of the searches run as a user who
  // holds every one of them and the rest without a token set. If the venue had no restrictions,
  // both halves would be alike, which the check below rules out.
  for (const auto& node : graph.restrictedGraphNodes())
    tokens.insert(node->restrictions()->begin(), node->restrictions()->end());
  ASSERT_FALSE(tokens.empty());
  std::mt19937_64 random(5);
  expectOneCostByBothAlgorithms(graph, random, 400, tokens);
}
