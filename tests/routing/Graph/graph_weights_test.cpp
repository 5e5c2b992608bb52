// Edge weights: travel times by way type, door and elevator times, penalties, access, and
// the search settings that re-weigh exactly the edges they can change.
#include <gtest/gtest.h>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/Graph/HXRoutingConstants.h"
#include "tests/routing/support/graph_building.h"
#include "tests/support/test_platform.h"

using namespace corvella;
using namespace corvella::testing::graphs;

namespace {

// Gives each node the id 1, whatever end of the edge it stands for. The weight tests can do this
// because the calculator works from the nodes it is handed and does not compare their ids with the
// edge's ends.
std::shared_ptr<HXGraphNode> nodeWith(std::optional<std::string> barrier, double waittime = 0) {
  return HXGraphNode::newWithId(
      1, {},
      HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(0, std::move(barrier), "", waittime),
      std::nullopt);
}

}  // namespace

TEST(EdgeWeights, AreTravelTimesInTenthsOfASecondWithFixedTimesAndPenalties) {
  // Distances are in millimetres, and fractions of a tenth are cut off, not rounded. The 10 m
  // footway takes 10 / 1.3 = 7.69 s, so 76; a door adds 2 s and gives 96. Steps take 7 / 0.7 = 10
  // s, so 100, and avoiding them adds 300 s, giving 3100. The last row would overflow and is held
  // one below the inaccessible weight, so a very long way still differs from a closed one.
  const struct {
    const char* what;
    HXHighwayType highway;
    std::uint64_t distance;
    std::optional<std::string> barrier;
    std::optional<std::vector<std::string>> avoid;
    std::int64_t weight;
    // These three come last and have defaults, so most rows leave them out. The wait row adds 30 s
    // and 5 s to 0.769 s and gives 357, while negative waits count as none and leave 7.
    double speedFactor = 1.0, nodeWait = 0, edgeWait = 0;
  } cases[] = {
      {"footway", HXHighwayTypeFootway, 10000, std::nullopt, std::nullopt, 76},
      {"footway to a door", HXHighwayTypeFootway, 10000, "gate", std::nullopt, 96},
      {"elevator to an elevator door", HXHighwayTypeElevator, 3000, "gateelevator", std::nullopt, 223},
      {"steps", HXHighwayTypeStairs, 7000, std::nullopt, std::nullopt, 100},
      {"steps avoided", HXHighwayTypeStairs, 7000, std::nullopt, std::vector<std::string>{"steps"}, 3100},
      {"wheelchair ramp, nothing avoided", HXHighwayTypeWheelChairRamp, 5000, std::nullopt, std::nullopt,
       3100},
      {"wheelchair ramp, escalators avoided", HXHighwayTypeWheelChairRamp, 5000, std::nullopt,
       std::vector<std::string>{"escalator"}, 100},
      {"speed factor 1.5", HXHighwayTypeFootway, 13000, std::nullopt, std::nullopt, 66, 1.5},
      {"waits at node and edge", HXHighwayTypeFootway, 1000, std::nullopt, std::nullopt, 357, 1.0, 30, 5},
      {"negative waits", HXHighwayTypeFootway, 1000, std::nullopt, std::nullopt, 7, 1.0, -30, -5},
      {"escalator", HXHighwayTypeEscalator, 12000, std::nullopt, std::nullopt, 80},
      {"travelator", HXHighwayTypeTravelator, 50000, std::nullopt, std::nullopt, 250},
      {"ladder", HXHighwayTypeLadder, 2000, std::nullopt, std::nullopt, 80},
      {"ramp", HXHighwayTypeRamp, 4500, std::nullopt, std::nullopt, 45},
      {"nothing to walk", HXHighwayTypeFootway, 0, std::nullopt, std::nullopt, 0},
      {"a distance too long to count", HXHighwayTypeLadder, 18446744073709551615ull, std::nullopt,
       std::nullopt, HXGraphEdge::kInaccessibleWeight - 1, 0.001},
  };
  for (const auto& c : cases) {
    // A new calculator for each row keeps the avoiding flag of one row from reaching the next.
    HXGraphWeightCalculator calculator;
    // The flag is set apart from the list passed below, and the two have to agree. A missing list
    // and an empty one both count as avoiding nothing, the case in which a wheelchair ramp gets
    // its 300 s penalty.
    calculator.setAvoiding(c.avoid && !c.avoid->empty());
    const auto from = nodeWith(std::nullopt);
    // Barrier and node wait go on the node reached; the node left has neither. Door and elevator
    // times are thus counted on arrival.
    const auto to = nodeWith(c.barrier, c.nodeWait);
    const auto way = edge(0, 1, false, c.highway, c.distance, c.speedFactor, c.edgeWait);
    EXPECT_EQ(calculator.getWeightFromNode(from.get(), way.get(), to.get(), c.avoid), c.weight) << c.what;
  }
  // A missing way type and the value 12 both fall back to 1.3 m/s, the speed of a footway.
  EXPECT_EQ(HXRoutingConstants::speedForHighwayType(std::nullopt), 1.3);
  EXPECT_EQ(HXRoutingConstants::speedForHighwayType(static_cast<HXHighwayType>(12)), 1.3);
}

TEST(EdgeWeights, CloseEveryEdgeOfARestrictedNodeToOtherTokens) {
  HXGraphWeightCalculator calculator;
  const auto open = nodeWith(std::nullopt);
  const auto staffOnly = nodeWith(std::nullopt);
  staffOnly->setRestrictions(restrictions({"staff"}));
  const auto way = edge(0, 1);
  // Having no tokens and having only the wrong one must close the node alike. Both directions are
  // checked, so a restricted node can be neither entered nor left.
  for (const auto& tokens : {std::optional<HXAccessTokens>(), std::optional(HXAccessTokens{"visitor"})}) {
    calculator.setAccessTokens(tokens);
    EXPECT_EQ(calculator.getWeightFromNode(open.get(), way.get(), staffOnly.get(), {}),
              HXGraphEdge::kInaccessibleWeight);
    EXPECT_EQ(calculator.getWeightFromNode(staffOnly.get(), way.get(), open.get(), {}),
              HXGraphEdge::kInaccessibleWeight);
  }
  calculator.setAccessTokens(HXAccessTokens{"visitor", "staff"});
  // One matching token out of two opens the way, and the weight is the plain travel time again, 7
  // tenths of a second.
  EXPECT_EQ(calculator.getWeightFromNode(open.get(), way.get(), staffOnly.get(), {}), 7);
  // Tests against the tokens set above: neither "visitor" nor "staff" matches "x". Null
  // restrictions are open to everyone.
  EXPECT_FALSE(calculator.accessAllowedByAvoiding(restrictions({"x"})));
  EXPECT_TRUE(calculator.accessAllowedByAvoiding(nullptr));
}

TEST(EdgeWeights, AMissingNodeOrEdgeIsABrokenContract) {
  corvella::testing::TestPlatform platform;
  HXGraphWeightCalculator calculator;
  const auto node = nodeWith(std::nullopt);
  const auto way = edge(0, 1);
  EXPECT_THROW(calculator.getWeightFromNode(nullptr, way.get(), node.get(), {}),
               corvella::testing::FatalError);
  // Edge and destination are both null here, and the second message below names the destination,
  // so that one is checked before the edge.
  EXPECT_THROW(calculator.getWeightFromNode(node.get(), nullptr, nullptr, {}), corvella::testing::FatalError);
  ASSERT_EQ(platform.fatalMessages().size(), 2u);
  EXPECT_NE(
      platform.fatalMessages()[0].find("Invalid parameter not satisfying: from in -[HXGraphWeightCalculator "
                                       "getWeightFromNode:viaEdge:toNode:byAvoiding:]"),
      std::string::npos);
  EXPECT_NE(platform.fatalMessages()[1].find("satisfying: to in"), std::string::npos);
}

// A chain of one-way edges, each with a different reason for its weight to change: two way types
// to avoid, a wheelchair ramp and a restricted end. The tests keep pointers to the edges they hand
// to the graph and read the weights straight from them, which works because the graph weighs those
// same objects.
class SearchSettings : public ::testing::Test {
 protected:
  // 0 -steps- 1 -escalator- 2 -wheelchairramp- 3 -footway- 4 (restricted to "staff")
  void SetUp() override {
    auto all = nodes(5);
    all[4]->setRestrictions(restrictions({"staff"}));
    // Without penalties the four edges weigh 100, 80, 100 and 76: 7 m at 0.7 m/s, 12 m at 1.5, 5 m
    // at 0.5 and 10 m at 1.3. An avoided edge weighs 3000 more.
    steps_ = edge(0, 1, true, HXHighwayTypeStairs, 7000);
    escalator_ = edge(1, 2, true, HXHighwayTypeEscalator, 12000);
    ramp_ = edge(2, 3, true, HXHighwayTypeWheelChairRamp, 5000);
    toStaff_ = edge(3, 4, true, HXHighwayTypeFootway, 10000);
    graph_ = HXGraph::newWithNodes(all, HXGraph::EdgeList{steps_, escalator_, ramp_, toStaff_}, std::nullopt);
  }

  // Applies the settings of a search without looking for a path. The update comes last because it
  // weighs the edges by what the two setters have left. Passing nullopt replaces an earlier list
  // or token set; it does not keep it.
  void search(std::optional<std::vector<std::string>> avoid, std::optional<HXAccessTokens> tokens) {
    graph_->setRestrictions(avoid);
    graph_->setAccessTokens(tokens);
    graph_->updateGraphEdgeWeights();
  }

  std::shared_ptr<HXGraph> graph_;
  std::shared_ptr<HXGraphEdge> steps_, escalator_, ramp_, toStaff_;
};

TEST_F(SearchSettings, WeighEveryEdgeAsTheRequestsSettingsSay) {
  // Steps get the penalty, 100 + 3000. The ramp stays at 100 because something is being avoided,
  // even though that is not the ramp itself.
  search(std::vector<std::string>{"steps"}, HXAccessTokens{"staff"});
  EXPECT_EQ(steps_->weight(), 3100);
  EXPECT_EQ(escalator_->weight(), 80);
  EXPECT_EQ(ramp_->weight(), 100);
  EXPECT_EQ(toStaff_->weight(), 76);

  // The edges of the old list have to be weighed again along with those of the new one, or the
  // steps would keep their 3100. The empty token set closes the staff edge that was open a moment
  // ago.
  search(std::vector<std::string>{"escalator"}, HXAccessTokens{});
  EXPECT_EQ(steps_->weight(), 100);
  EXPECT_EQ(escalator_->weight(), 3080);
  EXPECT_EQ(ramp_->weight(), 100);
  EXPECT_EQ(toStaff_->weight(), HXGraphEdge::kInaccessibleWeight);

  // Avoiding nothing gives the wheelchair ramp its penalty back.
  search(std::vector<std::string>{}, HXAccessTokens{"staff"});
  EXPECT_EQ(steps_->weight(), 100);
  EXPECT_EQ(escalator_->weight(), 80);
  EXPECT_EQ(ramp_->weight(), 3100);
  EXPECT_EQ(toStaff_->weight(), 76);
}

TEST_F(SearchSettings, ReadAvoidListsInAnyOrderAndCaseWithStairsAsSteps) {
  search(std::vector<std::string>{"steps", "escalator"}, std::nullopt);
  // The list is kept sorted, so two requests that differ only in order compare as equal.
  EXPECT_EQ(graph_->avoid(), (std::vector<std::string>{"escalator", "steps"}));
  // Copies taken before the second request, to compare with the graph's state after it.
  const auto marked = graph_->graphEdgesNeedingWeightUpdate();
  const auto calculatorBefore = graph_->graphWeightCalculator().avoiding();
  steps_->setWeight(1);  // a change of settings would weigh it again
  graph_->setRestrictions(std::vector<std::string>{"Escalator", "stairs"});
  graph_->updateGraphEdgeWeights();
  EXPECT_EQ(graph_->avoid(), (std::vector<std::string>{"escalator", "steps"}));
  EXPECT_EQ(graph_->graphEdgesNeedingWeightUpdate(), marked);
  EXPECT_EQ(graph_->graphWeightCalculator().avoiding(), calculatorBefore);
  // The same settings again: nothing to weigh, so a search costs no pass over the marked edges.
  EXPECT_EQ(steps_->weight(), 1);

  // Dropping the escalator is a real change, so the planted 1 gives way to 3100 and the escalator
  // goes back to 80.
  search(std::vector<std::string>{"STAIRS"}, std::nullopt);
  EXPECT_EQ(steps_->weight(), 3100);
  EXPECT_EQ(escalator_->weight(), 80);

  // Nothing to avoid and no tokens, twice: the second time changes nothing either.
  search(std::nullopt, std::nullopt);
  EXPECT_EQ(steps_->weight(), 100);
  // A weight no calculation here would give: if the repeated search weighed the steps again, 100
  // would replace it.
  steps_->setWeight(1);
  search(std::nullopt, std::nullopt);
  EXPECT_EQ(steps_->weight(), 1);
}

TEST_F(SearchSettings, MarkOnlyTheEdgesTheyCanChange) {
  // Creating the graph marks nothing, although it already holds a restricted edge.
  EXPECT_TRUE(graph_->graphEdgesNeedingWeightUpdate().empty());
  // The first token set after creation marks the restricted edges, even when it is empty.
  graph_->setAccessTokens(HXAccessTokens{});
  EXPECT_EQ(graph_->graphEdgesNeedingWeightUpdate().size(), 1u);
  EXPECT_TRUE(graph_->graphEdgesNeedingWeightUpdate().contains(toStaff_));
  // Setting the same empty token set again adds no further mark.
  graph_->setAccessTokens(HXAccessTokens{});
  EXPECT_EQ(graph_->graphEdgesNeedingWeightUpdate().size(), 1u);

  // A first non-empty avoid list marks the avoided edges and the wheelchair ways.
  graph_->setRestrictions(std::vector<std::string>{"steps"});
  EXPECT_EQ(graph_->avoidEdges(), HXGraph::EdgeList{steps_});
  EXPECT_EQ(graph_->userDefinedAvoid(), std::vector<std::string>{"steps"});
  // Marks add up: the staff edge from the tokens, the steps from the list and the ramp because its
  // penalty depends on whether anything is avoided. The escalator is in none of these groups.
  EXPECT_EQ(graph_->graphEdgesNeedingWeightUpdate().size(), 3u);
  EXPECT_FALSE(graph_->graphEdgesNeedingWeightUpdate().contains(escalator_));

  // A list naming no edge keeps the avoid edges of the last list that did.
  graph_->setRestrictions(std::vector<std::string>{"ladder"});
  EXPECT_EQ(graph_->avoidEdges(), HXGraph::EdgeList{steps_});
  EXPECT_EQ(graph_->userDefinedAvoid(), std::vector<std::string>{"steps"});
  // avoid() follows the current request even when it matches no edge, so it can differ from
  // userDefinedAvoid(), which still says "steps".
  EXPECT_EQ(graph_->avoid(), std::vector<std::string>{"ladder"});
}

TEST_F(SearchSettings, TemporaryEdgesAreWeighedByEverySearchButNeverMarked) {
  // Node 5 is the one used, as its id follows the graph's own ids 0 to 4.
  auto temporary = nodes(6);
  temporary[5]->setRestrictions(restrictions({"staff"}));
  auto toTemporary = edge(3, 5, false, HXHighwayTypeStairs, 7000);
  graph_->setTemporaryGraphNodes({temporary[5]}, {toTemporary});
  // Temporary edges get a weight as soon as they are set. No tokens have been given yet, so the
  // one to the staff node starts out closed.
  EXPECT_EQ(toTemporary->weight(), HXGraphEdge::kInaccessibleWeight);
  search(std::vector<std::string>{"steps"}, HXAccessTokens{"staff"});
  EXPECT_EQ(toTemporary->weight(), 3100);
  // The temporary edge is two-way and its reverse is a separate object, so the search has to weigh
  // both: 100 for the steps and 3000 for avoiding them.
  const auto reverse = temporary[5]->edgeToNode(*graph_->nodes()[3]);
  ASSERT_TRUE(reverse);
  EXPECT_EQ(reverse->weight(), 3100);
  EXPECT_FALSE(graph_->graphEdgesNeedingWeightUpdate().contains(toTemporary));
  // Compares pointers, so the avoided permanent steps may be in the list, but not the temporary
  // edge, although it is of the same way type.
  for (const auto& avoided : graph_->avoidEdges()) EXPECT_NE(avoided, toTemporary);
}
