#pragma once
// One route network of a solution: its graph id, the area it covers, its property
// mappings, and the route graph built from its node and edge rows.
//
// A network is read in full when it is made and only read afterwards, so it may be shared
// between threads; changes to its graph (temporaries, search settings) are made under the
// lock its user holds for a request. The rows themselves are not kept: they live on in the
// graph's nodes and edges (their property values in one list per kind, which the property
// containers read in place), and the raw data keeps the network object without them.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Private/routing/Graph/HXGraph.h"
#include "Private/routing/network/HXRouteNetworkRows.h"
#include "Private/routing/network/HXRouteNetworkValueMapper.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "platform/foundation/index_set.h"
#include "platform/foundation/mutex.h"

namespace corvella {

// A network object of the document with its rows taken out.
struct HXRouteNetworkObject {
  nlohmann::json object;                                       // the other keys
  std::optional<std::vector<HXRouteNetworkNodeRow>> nodeData;  // none unless "nodeData" is a list
  std::optional<std::vector<HXRouteNetworkEdgeRow>> edgeData;  // none unless "edgeData" is a list
  HXGraphObjectPropertyRows nodeValues;                        // the raw values of the node rows
  HXGraphObjectPropertyRows edgeValues;                        // and of the edge rows
};

class HXRouteNetwork {
 public:
  // The row lists of a network object, which the network does not keep as JSON.
  static constexpr std::string_view kRowKeys[] = {"nodeData", "edgeData", "nodeAccess", "edgeAccess",
                                                  "nodeLabels"};

  // The network of one object of the document with its graph, or none when "graphId",
  // "graphArea" (a polygon), "nodeMapping", "nodeData", "edgeMapping" or "edgeData" is
  // missing or of another type, or a mapping is invalid. The graph is made only when every
  // node and edge row was accepted and every edge joins two of the network's nodes; the
  // network stands without it otherwise.
  static std::shared_ptr<HXRouteNetwork> newWithDict(const nlohmann::json& object);
  static std::shared_ptr<HXRouteNetwork> newWithNetworkObject(HXRouteNetworkObject network);
  // A network around an existing graph, without raw data.
  HXRouteNetwork(std::shared_ptr<HXGraph> graph, std::shared_ptr<const HXPolygonGeometry> graphArea,
                 std::string graphId);

  // The raw data's value under the key when it has that JSON type.
  const nlohmann::json* propertyNamed(std::string_view key, nlohmann::json::value_t type) const;

  const std::string& graphId() const { return graphId_; }
  const nlohmann::json& nodeMapping() const { return nodeMapping_; }
  const nlohmann::json& edgeMapping() const { return edgeMapping_; }
  const std::optional<std::vector<std::string>>& flagMapping() const { return flagMapping_; }
  const std::optional<std::string>& immutableNodes() const { return immutableNodes_; }
  // The number of elements of "nodeData" and "edgeData".
  std::size_t nodeDataCount() const { return nodeDataCount_; }
  std::size_t edgeDataCount() const { return edgeDataCount_; }
  const std::shared_ptr<const HXRouteNetworkValueMapper>& nodeValueMapper() const { return nodeValueMapper_; }
  const std::shared_ptr<const HXRouteNetworkValueMapper>& edgeValueMapper() const { return edgeValueMapper_; }
  const std::shared_ptr<const HXPolygonGeometry>& graphArea() const { return graphArea_; }
  // Whether the network names its immutable nodes (path optimisation may then move the
  // others).
  bool allowPathOptimization() const { return immutableNodes_.has_value(); }
  const std::optional<platform::IndexSet>& immutableNodeIndexes() const { return immutableNodeIndexes_; }
  const std::shared_ptr<HXGraph>& graph() const { return graph_; }
  const nlohmann::json& rawData() const { return rawData_; }

  // Lookups on the graph; a network without a graph finds nothing and leaves the
  // out-parameters as they are.
  //
  // The nearest nodes on the floor (HXGraphSpatialIndex::kAllFloors: any floor) that the
  // tokens open, nearest first, at most `max` (none for 0 or less). Restricted nodes
  // nearby do not hide open ones further out.
  HXGraph::NodeList closestNodesInNetworkFromCoordinate(
      const platform::LocationCoordinate& coordinate, std::int64_t floor, std::int32_t max,
      const std::optional<HXAccessTokens>& accessTokens) const;
  // The open edge of the ten nearest open nodes' edges that passes nearest to the
  // coordinate. `closestNode` gets the nearer open end (v on a tie), `closestCoordinate`
  // the edge's point nearest the coordinate on the floor asked for.
  std::shared_ptr<HXGraphEdge> closestEdgeInGraphFromCoordinate(
      const platform::LocationCoordinate& coordinate, std::int64_t floor,
      std::shared_ptr<HXGraphNode>* closestNode, HXLocationCoordinate3D* closestCoordinate,
      const std::optional<HXAccessTokens>& accessTokens) const;
  std::optional<HXGraph::NodeList> findPathFromNode(const std::shared_ptr<HXGraphNode>& start,
                                                    const std::shared_ptr<HXGraphNode>& end,
                                                    const std::optional<std::vector<std::string>>& avoid,
                                                    const std::optional<HXAccessTokens>& accessTokens) const;
  HXGraph::EdgeList edgePathFromNodePath(const HXGraph::NodeList& nodePath) const;
  // The node with the id (temporary nodes too), or none.
  std::shared_ptr<HXGraphNode> getGraphNodeByIndex(std::uint64_t nodeId) const;
  // That node's label, or none.
  std::optional<std::string> getGraphNodeLabelByIndex(std::uint64_t nodeId) const;

  // The lock a routing request holds while it changes and searches the graph.
  platform::Mutex& requestLock() const CORVELLA_RETURN_CAPABILITY(requestLock_) { return requestLock_; }

  // "<HXRouteNetwork 0x...: <id> (N nodes, M edges)>" and the graph's description.
  std::string debugDescription() const;

 private:
  HXRouteNetwork() = default;
  // Builds the graph from the rows, taking their raw values.
  void processRouteNetwork(HXRouteNetworkObject& rows);

  std::string graphId_;
  nlohmann::json nodeMapping_;
  nlohmann::json edgeMapping_;
  std::optional<std::vector<std::string>> flagMapping_;
  std::optional<std::string> immutableNodes_;
  std::optional<platform::IndexSet> immutableNodeIndexes_;
  std::size_t nodeDataCount_ = 0;
  std::size_t edgeDataCount_ = 0;
  std::shared_ptr<HXGraph> graph_;
  nlohmann::json rawData_;
  std::shared_ptr<const HXRouteNetworkValueMapper> nodeValueMapper_;
  std::shared_ptr<const HXRouteNetworkValueMapper> edgeValueMapper_;
  std::shared_ptr<const HXPolygonGeometry> graphArea_;
  mutable platform::Mutex requestLock_;  // one route request on the network at a time
};

}  // namespace corvella
