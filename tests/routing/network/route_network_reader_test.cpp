// Reading route-network documents: networks, their graphs, and what makes the reader drop a
// network or withhold its graph.
#include <gtest/gtest.h>

#include "Private/routing/Graph/HXGraphObjectPropertyContainer.h"
#include "Private/routing/network/HXImmutableNodes.h"
#include "Private/routing/network/HXRouteNetworkData.h"
#include "Public/data/base/HXLanguageStore.h"
#include "tests/routing/support/route_network_fixture.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;
using corvella::testing::sampleNetworkObject;
using nlohmann::json;

namespace {

// Turns the object into text first, so these tests go through the document parser;
// HXRouteNetwork::newWithDict is the other way in and takes the object itself. `error` may stay
// null where a test does not look at it.
std::shared_ptr<HXRouteNetworkData> read(const json& document, HXError* error = nullptr) {
  return HXRouteNetworkData::initWithData(document.dump(), error);
}

class RouteNetworkReader : public ::testing::Test {
 protected:
  corvella::testing::TestEnvironment environment_;  // the current language ("en" unless set)
  corvella::testing::TestPlatform platform_;        // captures the developer log
};

}  // namespace

TEST_F(RouteNetworkReader, ReadsTheSampleNetworkWithItsGraph) {
  HXError error;
  const auto data = read(json::array({sampleNetworkObject()}), &error);
  ASSERT_EQ(data->networks().size(), 1u);
  const auto& network = *data->networks()[0];
  EXPECT_EQ(network.graphId(), "Campus_Main");
  ASSERT_TRUE(network.graphArea());
  EXPECT_EQ(network.nodeDataCount(), 6u);
  EXPECT_EQ(network.edgeDataCount(), 5u);
  EXPECT_EQ(network.flagMapping(), (std::vector<std::string>{"oneway", "covered"}));
  EXPECT_TRUE(network.allowPathOptimization());
  // The rows live on in the graph only.
  for (const auto key : HXRouteNetwork::kRowKeys) EXPECT_FALSE(network.rawData().contains(key)) << key;
  // Only the row keys leave the raw data; an unrelated key such as this one stays readable.
  EXPECT_EQ(network.rawData()["somethingElse"]["kept"], true);

  const auto graph = network.graph();
  ASSERT_TRUE(graph);
  ASSERT_EQ(graph->nodes().size(), 6u);
  EXPECT_EQ(graph->edgeCount(), 5u);
  const auto& entrance = *graph->nodes()[0];
  // Rows hold degrees as integers in steps of 1e-7, so 557856000 becomes 55.7856. The expected
  // value is written as the same product because EXPECT_EQ compares doubles exactly, and a decimal
  // literal could differ in the last bit.
  EXPECT_EQ(entrance.coordinate().latLng.latitude, 557856000 * 1e-7);
  EXPECT_EQ(entrance.coordinate().latLng.longitude, 125195000 * 1e-7);
  EXPECT_EQ(entrance.coordinate().floorId, 0);
  EXPECT_EQ(entrance.boundary(), 2u);
  EXPECT_EQ(entrance.barrier(), "gate");
  EXPECT_EQ(entrance.barrierType(), HXBarrierTypeDoor);
  EXPECT_EQ(entrance.floorname(), "Ground");
  EXPECT_EQ(entrance.label(), "Main entrance");
  ASSERT_TRUE(graph->entryPointNodes());
  ASSERT_EQ(graph->entryPointNodes()->size(), 1u);
  // Compares addresses: the entry point list must hold the very node object of nodes(), not an
  // equal copy.
  EXPECT_EQ(graph->entryPointNodes()->front().get(), &entrance);

  EXPECT_FALSE(graph->nodes()[1]->barrier());  // the raw value 2^63 - 1 stands for none
  EXPECT_EQ(graph->nodes()[2]->barrierType(), HXBarrierTypeElevatorDoor);
  EXPECT_EQ(graph->nodes()[2]->waittime(), 30.0);
  EXPECT_FALSE(graph->nodes()[3]->label());  // a label in French only
  EXPECT_FALSE(graph->nodes()[2]->label());  // "labels" is no object
  EXPECT_EQ(graph->nodes()[3]->floorname(), "First");
  EXPECT_FALSE(graph->nodes()[4]->floorname());
  EXPECT_FALSE(graph->nodes()[5]->barrier());

  // Immutable nodes 2 and 3; the others may be optimised.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(graph->nodes()[i]->allowPathOptimization(), i != 2 && i != 3) << i;

  // Access: node 4 and edge 0 (the later entry) are restricted; the other entries are invalid.
  ASSERT_TRUE(graph->nodes()[4]->restrictions());
  EXPECT_EQ(*graph->nodes()[4]->restrictions(), std::vector<std::string>{"staff"});
  EXPECT_FALSE(graph->nodes()[1]->restrictions());
  const auto edge0 = graph->nodes()[0]->edgeToNode(*graph->nodes()[1]);
  ASSERT_TRUE(edge0 && edge0->restrictions());
  EXPECT_EQ(*edge0->restrictions(), std::vector<std::string>{"staff"});

  const auto covered = graph->nodes()[1]->edgeToNode(*graph->nodes()[2]);
  EXPECT_EQ(covered->highway(), HXHighwayTypeFootway);
  EXPECT_EQ(covered->speedFactor(), 1.5);
  EXPECT_FALSE(covered->directed());
  EXPECT_EQ(graph->nodes()[3]->edgeToNode(*graph->nodes()[4])->highway(), HXHighwayTypeFootway);  // "Footway"
  EXPECT_EQ(graph->nodes()[3]->edgeToNode(*graph->nodes()[4])->context(), "OutsideOnVenue");
  const auto steps = graph->nodes()[4]->edgeToNode(*graph->nodes()[5]);
  EXPECT_EQ(steps->highway(), HXHighwayTypeStairs);
  EXPECT_TRUE(steps->directed());
  EXPECT_FALSE(graph->nodes()[5]->edgeToNode(*graph->nodes()[4]));  // one-way
  EXPECT_EQ(graph->nodes()[2]->edgeToNode(*graph->nodes()[3])->waittime(), 5.0);

  EXPECT_NE(data->debugDescription().find("Campus_Main (6 nodes, 5 edges)"), std::string::npos);
}

// Node 0 has an English and a Danish label, node 3 a French one only. With "fr" set, node 3
// answers "Ascenseur" and node 0 nothing, although it has labels in other languages. Each graph is
// read after the language is set, so the checks do not depend on whether a label is picked while
// reading or when asked for.
TEST_F(RouteNetworkReader, LabelsFollowTheCurrentLanguageWithoutFallingBack) {
  cr_setLanguage(std::string("da"));
  const auto graph = read(json::array({sampleNetworkObject()}))->networks()[0]->graph();
  EXPECT_EQ(graph->nodes()[0]->label(), "Hovedindgang");
  cr_setLanguage(std::string("fr"));
  EXPECT_EQ(HXRouteNetwork::newWithDict(sampleNetworkObject())->graph()->nodes()[3]->label(), "Ascenseur");
  EXPECT_FALSE(HXRouteNetwork::newWithDict(sampleNetworkObject())->graph()->nodes()[0]->label());
}

TEST_F(RouteNetworkReader, DropsNetworksItCannotReadAndKeepsTheOthers) {
  const struct {
    const char* what;
    std::function<void(json&)> change;
  } broken[] = {
      {"a MultiPolygon area", [](json& n) { n["graphArea"]["type"] = "MultiPolygon"; }},
      {"no edgeData", [](json& n) { n.erase("edgeData"); }},
      {"nodeData that is no list", [](json& n) { n["nodeData"] = json::object(); }},
      {"a graph id that is no text", [](json& n) { n["graphId"] = 7; }},
      {"a mapping of unequal lengths", [](json& n) { n["edgeMapping"]["values"].erase(0); }},
      {"no nodeMapping", [](json& n) { n.erase("nodeMapping"); }},
      {"nodeData given twice, last not a list", [](json& n) { n["nodeData"] = 5; }},
  };
  for (const auto& c : broken) {
    json bad = sampleNetworkObject();
    c.change(bad);
    json good = sampleNetworkObject();
    // The good network needs an id of its own, since a broken copy may still carry the sample's.
    good["graphId"] = "Other";
    // The readable network stands last, behind the broken one, a number and a text, so the reader
    // has to pass over three entries and go on; one of four is left.
    const auto data = read(json::array({bad, 17, "text", good}));
    ASSERT_EQ(data->networks().size(), 1u) << c.what;
    EXPECT_EQ(data->networks()[0]->graphId(), "Other") << c.what;
    EXPECT_TRUE(data->networks()[0]->graph()) << c.what;
    EXPECT_FALSE(HXRouteNetwork::newWithDict(bad)) << c.what;
  }
}

TEST_F(RouteNetworkReader, AnswersNoNetworksForTopLevelsOtherThanAList) {
  HXError error;
  // A JSON object at the top counts as a readable document without networks: the list is empty and
  // the code stays 0. The texts below give an empty list too, but with a code other than 0, and
  // "42" is among them although it is valid JSON.
  EXPECT_TRUE(
      read(json::object({{"networks", json::array({sampleNetworkObject()})}}), &error)->networks().empty());
  EXPECT_EQ(error.code, 0);
  for (const char* text : {"[{\"graphId\": ", "42", "not json", ""}) {
    HXError failure;
    EXPECT_TRUE(HXRouteNetworkData::initWithData(text, &failure)->networks().empty()) << text;
    EXPECT_NE(failure.code, 0) << text;
  }
}

// A damaged row costs the network its graph, not its place in the list: it stays, with its area,
// and graph() is null. Code that uses a network must therefore test graph() even when the network
// itself was read.
TEST_F(RouteNetworkReader, WithholdsTheGraphWhenARowIsSkippedOrAnEdgeLeadsNowhere) {
  const struct {
    const char* what;
    std::function<void(json&)> change;
  } cases[] = {
      {"a node row of two elements",
       [](json& n) {
         n["nodeData"][1] = {557857000, 125195000};
       }},
      {"a null coordinate", [](json& n) { n["nodeData"][1][0] = nullptr; }},
      {"a floor that is a list", [](json& n) { n["nodeData"][1][2] = json::array(); }},
      {"a node row that is no list", [](json& n) { n["nodeData"][1] = "row"; }},
      {"an edge row without properties list", [](json& n) { n["edgeData"][1][1] = 3; }},
      {"an edge with one node id", [](json& n) { n["edgeData"][1][0] = {1}; }},
      {"a negative node id",
       [](json& n) {
         n["edgeData"][1][0] = {-1, 2};
       }},
      {"an edge to node 99",
       [](json& n) {
         // The sample has six nodes, ids 0 to 5, so this row is well formed and only its target is
         // missing.
         n["edgeData"][1][0] = {1, 99};
       }},
  };
  for (const auto& c : cases) {
    json object = sampleNetworkObject();
    c.change(object);
    const auto data = read(json::array({object}));
    ASSERT_EQ(data->networks().size(), 1u) << c.what;
    const auto& network = *data->networks()[0];
    EXPECT_FALSE(network.graph()) << c.what;
    // Still 6 in the cases that spoil a node row: the count is of the rows given, not of the nodes
    // read.
    EXPECT_EQ(network.nodeDataCount(), 6u) << c.what;
    EXPECT_TRUE(network.graphArea()) << c.what;
  }
  // The log is searched once after the loop. "edge 1" is the row's position in edgeData, and only
  // the last case names node 99.
  EXPECT_TRUE(platform_.logContains("edge 1 names node 99, which the network does not have"));
}

TEST_F(RouteNetworkReader, ReadsTheSameFromADocumentAndFromAnObject) {
  json object = sampleNetworkObject();
  object["nodeData"][1][3] = 1.9;     // fractions are cut
  object["nodeData"][1][4] = "text";  // anything but a number is absent
  const auto fromDocument = read(json::array({object}))->networks()[0]->graph();
  const auto fromObject = HXRouteNetwork::newWithDict(object)->graph();
  ASSERT_TRUE(fromDocument && fromObject);
  // Gives the stored property values of a node or an edge as plain integers, so the comparison
  // also catches a difference in a property that has no check of its own here. The cast is needed
  // to get at the container's list of values.
  const auto rawValues = [](const auto& graphObject) {
    const auto values =
        std::dynamic_pointer_cast<HXGraphObjectPropertyContainer>(graphObject->properties())->properties();
    return std::vector<std::int64_t>(values->begin(), values->end());
  };
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& a = fromDocument->nodes()[i];
    const auto& b = fromObject->nodes()[i];
    EXPECT_EQ(a->coordinate(), b->coordinate()) << i;
    EXPECT_EQ(a->label(), b->label()) << i;
    EXPECT_EQ(rawValues(a), rawValues(b)) << i;
    ASSERT_EQ(a->edges().size(), b->edges().size()) << i;
    for (std::size_t e = 0; e < a->edges().size(); ++e) {
      EXPECT_EQ(a->edges()[e]->v(), b->edges()[e]->v()) << i;
      EXPECT_EQ(rawValues(a->edges()[e]), rawValues(b->edges()[e])) << i;
    }
  }
  // Comparing the two graphs alone would pass if both were wrong in the same way, so the results
  // are pinned here: 1.9 at position 3 is cut to boundary 1, where rounding would give 2, and the
  // text at position 4 leaves no barrier.
  EXPECT_EQ(fromObject->nodes()[1]->boundary(), 1u);
  EXPECT_FALSE(fromObject->nodes()[1]->barrier());
}

// An empty or blank text is an empty set, while a malformed or absent one gives no value. The two
// must be kept apart: the first leaves all nodes free to be optimised, the second none. One
// trailing comma is accepted, an empty item between commas is not, and a number too large for 64
// bits is malformed.
TEST(ImmutableNodes, ParsesRangeTexts) {
  using platform::IndexSet;
  // Both ends belong to a range: {1, 1} is the index 1 alone, and {0, 2} holds 0, 1 and 2.
  const auto set = [](std::vector<IndexSet::Range> ranges) {
    IndexSet s;
    for (auto [a, b] : ranges) s.addIndexesInRange(a, b);
    return s;
  };
  const struct {
    std::optional<std::string_view> text;
    std::optional<IndexSet> expected;
  } cases[] = {
      {"1,", set({{1, 1}})},
      {"0-2,5", set({{0, 2}, {5, 5}})},
      {" 0 - 4 ,\n7, 9-12 ", set({{0, 4}, {7, 7}, {9, 12}})},
      {"3,2,1", set({{1, 3}})},
      {"", IndexSet()},
      {"  \n", IndexSet()},
      {"5-3", std::nullopt},
      {"1-", std::nullopt},
      {"1,,2", std::nullopt},
      {"1-2-3", std::nullopt},
      {"-1", std::nullopt},
      {"1 2", std::nullopt},
      {"a", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hx_newWithImmutableNodesString(c.text), c.expected) << c.text.value_or("(none)");

  // The upper end is 2^63 - 1, so the set has to be kept as one range; storing its indexes one by
  // one would exhaust memory.
  const auto huge = hx_newWithImmutableNodesString("0-9223372036854775807");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(huge->containsIndex(1ull << 62));
  EXPECT_EQ(huge->ranges().size(), 1u);
}

// The network's flag follows the presence of the text, not its validity: with "5-3" the network
// still says true, yet no node may be optimised because the text cannot be read. Whether a given
// node may be optimised must be asked of the node.
TEST_F(RouteNetworkReader, ImmutableNodesDecideWhichNodesMayBeOptimised) {
  const struct {
    std::optional<const char*> text;
    bool networkAllows;
    std::vector<bool> nodes;
  } cases[] = {
      {std::nullopt, false, {false, false, false, false, false, false}},
      {"", true, {true, true, true, true, true, true}},
      {"0,5", true, {false, true, true, true, true, false}},
      {"5-3", true, {false, false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    json object = sampleNetworkObject();
    // The sample brings its own text, which makes nodes 2 and 3 immutable, so the absent case has
    // to erase the key.
    if (c.text)
      object["immutableNodes"] = *c.text;
    else
      object.erase("immutableNodes");
    const auto network = HXRouteNetwork::newWithDict(object);
    EXPECT_EQ(network->allowPathOptimization(), c.networkAllows) << c.text.value_or("(none)");
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_EQ(network->graph()->nodes()[i]->allowPathOptimization(), c.nodes[i])
          << c.text.value_or("(none)") << i;
  }
}
