// The path finder's costs against a plain Dijkstra written here from the weight rules
// (travel time in tenths of a second by way type and speed factor, door and elevator
// times at the node reached, the avoid and wheelchair penalties, wait times, and no
// passage where the user's roles may not go), for every avoid list and several sets of
// access tokens, with Dijkstra and with A*: on the sample venue's network and on a small
// network with parallel edges, doors, elevators, waits, one-way ways and restrictions.
// Travel modes play no part in the weights, so one search per avoid list covers them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <queue>
#include <random>
#include <sstream>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXGraphPathFinder.h"
#include "Private/routing/network/HXRouteNetworkData.h"
#include "tests/routing/support/graph_building.h"
#include "tests/support/sample_venue_files.h"
#include "tests/support/test_platform.h"

using namespace corvella;
namespace graphs = corvella::testing::graphs;

namespace {

using Cost = std::int64_t;
constexpr Cost kClosed = std::numeric_limits<Cost>::max();
using Avoid = std::optional<std::vector<std::string>>;
using Tokens = std::optional<HXAccessTokens>;

// The way types with their texts and speeds in metres per second.
struct WayType {
  const char* text;
  double speed;
};
const std::map<HXHighwayType, WayType> kWayTypes = {
    {HXHighwayTypeUnclassified, {"unclassified", 1.3}},
    {HXHighwayTypeFootway, {"footway", 1.3}},
    {HXHighwayTypeResidential, {"residential", 1.3}},
    {HXHighwayTypeService, {"service", 1.3}},
    {HXHighwayTypeRamp, {"ramp", 1.0}},
    {HXHighwayTypeStairs, {"steps", 0.7}},
    {HXHighwayTypeEscalator, {"escalator", 1.5}},
    {HXHighwayTypeTravelator, {"travelator", 2.0}},
    {HXHighwayTypeElevator, {"elevator", 1.3}},
    {HXHighwayTypeWheelChairRamp, {"wheelchairramp", 0.5}},
    {HXHighwayTypeWheelChairLift, {"wheelchairlift", 0.5}},
    {HXHighwayTypeLadder, {"ladder", 0.25}},
};

// Every way type alone, a few together (in either order), none, an empty list and a text
// that names no way type.
std::vector<Avoid> avoidLists() {
  std::vector<Avoid> lists = {std::nullopt, std::vector<std::string>{}};
  for (const auto& [type, way] : kWayTypes) lists.push_back(std::vector<std::string>{way.text});
  lists.push_back(std::vector<std::string>{"steps", "escalator"});
  lists.push_back(std::vector<std::string>{"escalator", "steps"});
  lists.push_back(std::vector<std::string>{"elevator", "steps", "wheelchairramp", "ladder"});
  lists.push_back(std::vector<std::string>{"revolvingdoor"});
  lists.push_back(std::nullopt);
  return lists;
}

bool opens(const HXRestrictions& restrictions, const Tokens& tokens) {
  if (!restrictions || restrictions->empty()) return true;
  if (!tokens) return false;
  for (const auto& restriction : *restrictions)
    if (tokens->count(restriction)) return true;
  return false;
}

// The weight of the edge from `from` to `to` for the avoid list and the tokens.
Cost weight(const HXGraphNode& from, const HXGraphEdge& edge, const HXGraphNode& to, const Avoid& avoid,
            const Tokens& tokens) {
  if (!opens(from.restrictions(), tokens) || !opens(to.restrictions(), tokens) ||
      !opens(edge.restrictions(), tokens))
    return kClosed;
  const auto way = kWayTypes.count(edge.highway()) ? kWayTypes.at(edge.highway())
                                                   : kWayTypes.at(HXHighwayTypeUnclassified);
  double seconds = static_cast<double>(edge.distance()) / 1000.0 / (way.speed * edge.speedFactor());
  if (to.barrierType() == HXBarrierTypeDoor) seconds += 2;
  if (to.barrierType() == HXBarrierTypeElevatorDoor) seconds += 20;
  const bool avoiding = avoid && !avoid->empty();
  if (avoiding && std::find(avoid->begin(), avoid->end(), way.text) != avoid->end()) seconds += 300;
  if (!avoiding &&
      (edge.highway() == HXHighwayTypeWheelChairLift || edge.highway() == HXHighwayTypeWheelChairRamp))
    seconds += 300;
  if (to.waittime() > 0) seconds += to.waittime();
  if (edge.waittime() > 0) seconds += edge.waittime();
  return static_cast<Cost>(seconds * 10.0);
}

// The cheapest cost from `start` to every node, kClosed where no open way leads.
std::vector<Cost> dijkstra(const HXGraph& graph, std::size_t start, const Avoid& avoid,
                           const Tokens& tokens) {
  const auto& nodes = graph.nodes();
  std::vector<Cost> cost(nodes.size(), kClosed);
  using Entry = std::pair<Cost, std::size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  cost[start] = 0;
  queue.push({0, start});
  while (!queue.empty()) {
    const auto [c, at] = queue.top();
    queue.pop();
    if (c > cost[at]) continue;
    for (const auto& edge : nodes[at]->edges()) {
      const Cost w = weight(*nodes[at], *edge, *nodes[edge->v()], avoid, tokens);
      if (w == kClosed || c + w >= cost[edge->v()]) continue;
      cost[edge->v()] = c + w;
      queue.push({c + w, edge->v()});
    }
  }
  return cost;
}

// What the finder's node path costs: between two nodes the cheapest open edge from one to
// the next (the one the search can have used); kClosed for none, or no path.
Cost costOf(const std::optional<HXGraph::NodeList>& path, const Avoid& avoid, const Tokens& tokens) {
  if (!path) return kClosed;
  Cost total = 0;
  for (std::size_t i = 1; i < path->size(); ++i) {
    const auto& a = *(*path)[i - 1];
    const auto& b = *(*path)[i];
    Cost best = kClosed;
    for (const auto& edge : a.edges())
      if (edge->v() == b.nodeId()) best = std::min(best, weight(a, *edge, b, avoid, tokens));
    if (best == kClosed) return kClosed;
    total += best;
  }
  return total;
}

// Every restriction text of the graph, to open it whole.
HXAccessTokens everyRestriction(const HXGraph& graph) {
  HXAccessTokens all;
  for (const auto& node : graph.nodes()) {
    if (node->restrictions()) all.insert(node->restrictions()->begin(), node->restrictions()->end());
    for (const auto& edge : node->edges())
      if (edge->restrictions()) all.insert(edge->restrictions()->begin(), edge->restrictions()->end());
  }
  return all;
}

class PathFinderReference : public ::testing::Test {
 protected:
  void TearDown() override {
    HXGraphPathFinder::setPreferredPathfindingAlgorithm(HXPathfindingAlgorithmDijkstra);
  }

  // For every algorithm, avoid list and token set: the finder's path from each start to
  // each of its targets costs what the reference gives, or there is none for both.
  void compare(HXGraph& graph, const std::vector<std::pair<std::size_t, std::vector<std::size_t>>>& pairs) {
    const std::vector<Tokens> tokenSets = {std::nullopt, HXAccessTokens{}, HXAccessTokens{"visitor"},
                                           everyRestriction(graph)};
    std::size_t compared = 0, unreachable = 0;
    for (const auto algorithm : {HXPathfindingAlgorithmDijkstra, HXPathfindingAlgorithmAStar}) {
      HXGraphPathFinder::setPreferredPathfindingAlgorithm(algorithm);
      for (const auto& avoid : avoidLists()) {
        for (const auto& tokens : tokenSets) {
          for (const auto& [start, targets] : pairs) {
            const auto reference = dijkstra(graph, start, avoid, tokens);
            for (const auto target : targets) {
              const auto path =
                  graph.findPathFromNode(graph.nodes()[start], graph.nodes()[target], avoid, tokens);
              if (path) {
                ASSERT_EQ(path->front()->nodeId(), start);
                ASSERT_EQ(path->back()->nodeId(), target);
              }
              ASSERT_EQ(costOf(path, avoid, tokens), reference[target])
                  << (algorithm == HXPathfindingAlgorithmAStar ? "A*" : "Dijkstra") << " from " << start
                  << " to " << target << ", avoiding "
                  << (avoid ? std::to_string(avoid->size()) + " way types" : "none") << ", "
                  << (tokens ? std::to_string(tokens->size()) + " tokens" : "no tokens");
              ++compared;
              unreachable += reference[target] == kClosed;
            }
          }
        }
      }
    }
    // The comparisons cover found paths and missing ones alike.
    EXPECT_GT(unreachable, 0u);
    EXPECT_LT(unreachable, compared);
  }

  corvella::testing::TestPlatform platform_;
};

std::shared_ptr<HXGraphNode> node(std::uint64_t id, std::int64_t floor,
                                  std::optional<std::string> barrier = {}, double waittime = 0,
                                  std::initializer_list<const char*> restrictions = {}) {
  auto made = HXGraphNode::newWithId(
      id, {{55.7856 + (id % 3) * 0.00005, 12.5195 + static_cast<double>(id) * 0.00012}, floor},
      HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(0, std::move(barrier), std::nullopt,
                                                                      waittime),
      std::nullopt);
  if (restrictions.size()) made->setRestrictions(graphs::restrictions(restrictions));
  return made;
}

std::shared_ptr<HXGraphEdge> edge(std::uint64_t u, std::uint64_t v, HXHighwayType highway,
                                  std::uint64_t millimetres, bool oneWay = false, double speedFactor = 1.0,
                                  double waittime = 0, std::initializer_list<const char*> restrictions = {}) {
  auto made = graphs::edge(u, v, oneWay, highway, millimetres, speedFactor, waittime);
  if (restrictions.size()) made->setRestrictions(graphs::restrictions(restrictions));
  return made;
}

}  // namespace

TEST_F(PathFinderReference, TheSmallNetworkCostsWhatThePlainDijkstraGives) {
  // Floor 0: 0, a door 1, 2 (waits 30 s), an elevator door 3, 7 (a negative wait), 8, 9, 10.
  // Floor 1: an elevator door 4, 5 (staff only), 6, 11 (staff only).
  auto graph = HXGraph::newWithNodes(
      HXGraph::NodeList{node(0, 0), node(1, 0, "gate"), node(2, 0, std::nullopt, 30),
                        node(3, 0, "gateelevator"), node(4, 1, "gateelevator"),
                        node(5, 1, std::nullopt, 0, {"staff"}), node(6, 1), node(7, 0, std::nullopt, -5),
                        node(8, 0), node(9, 0), node(10, 0), node(11, 1, std::nullopt, 0, {"staff"})},
      HXGraph::EdgeList{
          edge(0, 1, HXHighwayTypeFootway, 10000),
          edge(0, 1, HXHighwayTypeStairs, 1000),  // parallel: short, but steps
          edge(1, 2, HXHighwayTypeFootway, 5000, false, 1.0, 5),
          edge(2, 3, HXHighwayTypeFootway, 3000),
          edge(2, 3, HXHighwayTypeFootway, 1000, false, 1.0, 0, {"staff"}),  // parallel, staff only
          edge(3, 4, HXHighwayTypeElevator, 3500),
          edge(4, 5, HXHighwayTypeFootway, 4000),
          edge(5, 6, HXHighwayTypeFootway, 4000, false, 1.0, 0, {"vip", "staff"}),
          edge(4, 6, HXHighwayTypeFootway, 12000, false, 1.5),
          edge(0, 7, HXHighwayTypeStairs, 7000),
          edge(7, 8, HXHighwayTypeEscalator, 12000, true),
          edge(8, 3, HXHighwayTypeWheelChairRamp, 5000),
          edge(8, 6, HXHighwayTypeWheelChairLift, 3000),
          edge(0, 9, HXHighwayTypeTravelator, 50000),
          edge(9, 3, HXHighwayTypeLadder, 2000),
          edge(9, 3, HXHighwayTypeRamp, 4500),                // parallel: ladder or ramp
          edge(9, 10, HXHighwayTypeResidential, 6000, true),  // 10 leads nowhere
          edge(6, 11, HXHighwayTypeService, 2000),
          edge(2, 8, HXHighwayTypeUnclassified, 0),
      },
      HXGraph::NodeList{});
  ASSERT_TRUE(graph);
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> pairs;
  std::vector<std::size_t> all(graph->nodes().size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (std::size_t start = 0; start < all.size(); ++start) pairs.emplace_back(start, all);
  compare(*graph, pairs);
}

TEST_F(PathFinderReference, TheSampleVenuesNetworkCostsWhatThePlainDijkstraGives) {
  const auto files = corvella::testing::SampleVenueFiles::read(corvella::testing::sampleVenueFolder());
  const auto data = HXRouteNetworkData::initWithData(files.files.at("sync_graph"));
  ASSERT_TRUE(data && data->networks().size() == 1);
  auto graph = data->networks()[0]->graph();
  ASSERT_TRUE(graph);
  std::mt19937 random(52);
  std::uniform_int_distribution<std::size_t> any(0, graph->nodes().size() - 1);
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> pairs;
  for (int i = 0; i < 6; ++i)
    pairs.emplace_back(any(random), std::vector<std::size_t>{any(random), any(random), any(random)});
  // A technical room, closed to all but staff.
  ASSERT_FALSE(graph->restrictedGraphNodes().empty());
  pairs.front().second.push_back(graph->restrictedGraphNodes().front()->nodeId());
  compare(*graph, pairs);
}
