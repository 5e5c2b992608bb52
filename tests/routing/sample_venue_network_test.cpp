// The sample venue's route network ("res/cr_sync_graph") read as an application's offline
// resource: the counts of the generator's manifest and the parts the routing tests rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Private/routing/HXRouteNetworkData.h"
#include "platform/storage/bundle.h"
#include "tests/support/test_environment.h"

using namespace corvella;

namespace {

// Loads the sample venue's route network from its JSON resource and checks the resulting graph
// against the manifest and against a fixed set of features. Before each test the fixture resolves
// the resource through a bundle, parses it and keeps the single network's graph. One test compares
// totals with the manifest; the other walks each node's edge list to tally floors, connectors,
// one-way edges and restrictions.
const std::filesystem::path kSample =
    std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";

// A file that can't be opened gives an empty string rather than an error, so a wrong path only
// shows up when the text is parsed.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SampleVenueNetwork : public ::testing::Test {
 protected:
  // The assertions run in dependency order, each guarding the dereference after it; a fatal
  // failure here makes GoogleTest skip the test body, so tests may use data_ and graph_ unchecked.
  void SetUp() override {
    const auto path = platform::Bundle("sample", kSample).pathForResource("res/cr_sync_graph", "json");
    ASSERT_TRUE(path);
    HXError error;
    data_ = HXRouteNetworkData::initWithData(readFile(*path), &error);
    ASSERT_EQ(error.code, 0) << error.description();
    ASSERT_EQ(data_->networks().size(), 1u);
    graph_ = data_->networks()[0]->graph();
    ASSERT_TRUE(graph_);
  }

  static const nlohmann::json& counts() {
    // Parsed once and kept for the whole run, which keeps the returned reference valid. Indexing a
    // const object can't insert, so the key must exist in the manifest.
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
      // Only edges whose ends lie on different floors count: stairs from floor 0 to 1 add their
      // type, a footway within floor 0 adds nothing.
      if (target->coordinate().floorId != node->coordinate().floorId) connectors.insert(edge->highway());
      oneWay += edge->directed();
      outside += edge->context() == "OutsideOnVenue";
      restrictedEdges += edge->restrictions() != nullptr;
    }
  }
  // Set equality also rejects extras: a single node on floor 3 would fail this.
  EXPECT_EQ(floors, (std::set<std::int64_t>{-1, 0, 1, 2}));
  EXPECT_EQ(connectors,
            (std::set<HXHighwayType>{HXHighwayTypeStairs, HXHighwayTypeElevator, HXHighwayTypeEscalator}));
  EXPECT_EQ(oneWay, counts()["oneWayEdges"].get<int>());
  EXPECT_GT(outside, 0);
  EXPECT_EQ(restrictedEdges, 2);  // the old server room's door edge, stored both ways
}
