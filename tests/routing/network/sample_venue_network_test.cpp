// The sample venue's route network ("res/cr_sync_graph") read as an application's offline
// resource: the counts of the generator's manifest, the parts the routing tests rely on,
// and one connected network, in the committed sample and in the generator's other variants.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Private/routing/network/HXRouteNetworkData.h"
#include "platform/storage/bundle.h"
#include "tests/support/test_environment.h"
// The generator itself, for its variants.
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/route_network.cpp"
#include "tools/sample_venue/route_network_builder.cpp"
#include "tools/sample_venue/route_network_grid.cpp"
#include "tools/sample_venue/venue_plan.cpp"

using namespace corvella;

namespace {

const std::filesystem::path kSample =
    std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";

// Binary mode hands the bytes to the parser unchanged. A file that cannot be opened gives an empty
// string rather than an error here, and the parse that follows then fails.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The nodes `from` cannot reach along the edges in their directions, restrictions aside
// (`backwards`: the nodes that cannot reach `from`), "id (floor f)" each.
std::vector<std::string> unreachedNodes(const HXGraph& graph, std::uint64_t from, bool backwards) {
  // Node ids double as positions, so u() and v() index `next` directly. With edges from 0 to 1 and
  // from 2 to 1 and `from` = 0, the forward walk leaves out 2; the backward walk leaves out 1 and
  // 2, since neither leads to 0.
  const auto& nodes = graph.nodes();
  std::vector<std::vector<std::uint64_t>> next(nodes.size());
  for (const auto& node : nodes)
    for (const auto& edge : node->edges())
      backwards ? next[edge->v()].push_back(edge->u()) : next[edge->u()].push_back(edge->v());
  std::vector<bool> seen(nodes.size());
  std::vector<std::uint64_t> queue{from};
  seen[from] = true;
  // The vector grows while it is walked, so the loop goes by index; push_back may invalidate
  // iterators. Marking a node when it is queued, not when it is visited, lets it in once at most,
  // which also ends the walk on cycles.
  for (std::size_t i = 0; i < queue.size(); ++i)
    for (auto n : next[queue[i]])
      if (!seen[n]) seen[n] = true, queue.push_back(n);
  std::vector<std::string> unreached;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!seen[i])
      unreached.push_back(std::to_string(i) + " (floor " + std::to_string(nodes[i]->coordinate().floorId) +
                          ")");
  return unreached;
}

// Every node reaches every other: all are reached from node 0, and all reach it.
void expectConnected(const HXGraph& graph) {
  // Fatal because the walk begins by marking node 0, which an empty graph does not have.
  ASSERT_FALSE(graph.nodes().empty());
  // Two walks cover all pairs: a way from a to b can always go from a to node 0 and on from there
  // to b.
  for (bool backwards : {false, true}) {
    const auto unreached = unreachedNodes(graph, 0, backwards);
    // GoogleTest evaluates the streamed message only when the check fails, so front() is called
    // only on a list that has an entry.
    EXPECT_TRUE(unreached.empty()) << unreached.size() << " of " << graph.nodes().size() << " nodes "
                                   << (backwards ? "cannot reach" : "are not reached from") << " node 0, "
                                   << "among them " << unreached.front();
  }
}

// Also null when the document holds any number of networks but one, or when the reader withheld
// the graph, so callers must test the result.
std::shared_ptr<HXGraph> graphOf(const nlohmann::json& document) {
  HXError error;
  const auto data = HXRouteNetworkData::initWithData(document.dump(), &error);
  EXPECT_EQ(error.code, 0) << error.description();
  return data && data->networks().size() == 1 ? data->networks()[0]->graph() : nullptr;
}

class SampleVenueNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto path = platform::Bundle("sample", kSample).pathForResource("res/cr_sync_graph", "json");
    // A fatal failure in SetUp keeps the test body from running, so the tests may use data_ and
    // graph_ without checking them.
    ASSERT_TRUE(path);
    HXError error;
    data_ = HXRouteNetworkData::initWithData(readFile(*path), &error);
    ASSERT_EQ(error.code, 0) << error.description();
    ASSERT_EQ(data_->networks().size(), 1u);
    graph_ = data_->networks()[0]->graph();
    ASSERT_TRUE(graph_);
  }

  static const nlohmann::json& counts() {
    // Parsed on the first call and kept until the program ends, which keeps the returned reference
    // valid.
    static const nlohmann::json manifest = nlohmann::json::parse(readFile(kSample / "manifest.json"));
    return manifest["routeNetwork"];
  }

  corvella::testing::TestEnvironment environment_;
  std::shared_ptr<HXRouteNetworkData> data_;
  std::shared_ptr<HXGraph> graph_;
};

}  // namespace

TEST_F(SampleVenueNetwork, HoldsWhatTheGeneratorWrote) {
  const auto& network = *data_->networks()[0];
  EXPECT_EQ(network.graphId(), counts()["graphId"]);
  EXPECT_EQ(graph_->nodes().size(), counts()["nodes"].get<std::size_t>());
  EXPECT_EQ(graph_->edgeCount(), counts()["edges"].get<std::size_t>());
  EXPECT_EQ(graph_->restrictedGraphNodes().size(), counts()["restrictedNodes"].get<std::size_t>());
  ASSERT_TRUE(graph_->entryPointNodes());
  EXPECT_EQ(graph_->entryPointNodes()->size(), counts()["entrances"].get<std::size_t>());
  EXPECT_TRUE(network.allowPathOptimization());
  EXPECT_TRUE(network.graphArea()->containsCoordinate(graph_->nodes()[0]->coordinate().latLng));
}

TEST_F(SampleVenueNetwork, HasEntrancesFloorConnectorsAndRestrictions) {
  for (const auto& entrance : *graph_->entryPointNodes()) {
    EXPECT_EQ(entrance->boundaryType(), HXBoundaryTypeWalking);
    EXPECT_EQ(entrance->barrierType(), HXBarrierTypeDoor);
    EXPECT_TRUE(entrance->label().has_value());
    EXPECT_FALSE(entrance->allowPathOptimization());
  }
  std::set<HXHighwayType> connectors;
  std::set<std::int64_t> floors;
  int oneWay = 0, outside = 0, restrictedEdges = 0;
  for (const auto& node : graph_->nodes()) {
    floors.insert(node->coordinate().floorId);
    for (const auto& edge : node->edges()) {
      const auto target = graph_->nodeAtIndex(edge->v());
      if (target->coordinate().floorId != node->coordinate().floorId) connectors.insert(edge->highway());
      // directed() adds 1 or 0. A one-way edge is listed at its start node only, so the sum counts
      // it once, whereas an edge open both ways is met from both of its ends.
      oneWay += edge->directed();
      outside += edge->context() == "OutsideOnVenue";
      restrictedEdges += edge->restrictions() != nullptr;
    }
  }
  EXPECT_EQ(floors, (std::set<std::int64_t>{-1, 0, 1, 2}));
  // The sets must be equal: each of the three kinds has to join floors somewhere, and no edge of
  // another kind may.
  EXPECT_EQ(connectors,
            (std::set<HXHighwayType>{HXHighwayTypeStairs, HXHighwayTypeElevator, HXHighwayTypeEscalator}));
  EXPECT_EQ(oneWay, counts()["oneWayEdges"].get<int>());
  EXPECT_GT(outside, 0);
  EXPECT_EQ(restrictedEdges, 2);  // the old server room's door edge, stored both ways
}

// A node whose edges all lead into it would pass the walk from node 0 and fail the one towards it.
TEST_F(SampleVenueNetwork, EveryNodeReachesEveryOther) { expectConnected(*graph_); }

TEST(SampleVenueGenerator, EveryVariantWritesAConnectedNetwork) {
  corvella::testing::TestEnvironment environment;
  struct Variant {
    const char* name;
    nlohmann::json document;
  };
  const Variant variants[] = {
      {"another seed", sample_venue::routeNetworkDocument(sample_venue::planVenue({7, 0}))},
      {"large, with office towers", sample_venue::routeNetworkDocument(sample_venue::planVenue({42, 2000}))},
      {"grid", sample_venue::gridRouteNetworkDocument(5000, 42)},
      {"grid, another seed", sample_venue::gridRouteNetworkDocument(5000, 7)},
  };
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.name);
    // The document passes through the reader, so a variant with a skipped row or an edge to a node
    // it lacks fails here, before its connections are looked at.
    const auto graph = graphOf(variant.document);
    ASSERT_TRUE(graph);
    expectConnected(*graph);
  }
}
