#pragma once
// The route graph of one route network: its nodes (node i has id i), the edges held by
// the nodes they leave (a two-way edge also as its reverse, held by its other end), the
// network's entry points, and the temporary nodes and edges that join one request's
// origin and destination to it (ids after the permanent ones). The search settings of the
// last request (ways to avoid, access tokens) and the edge weights they give live here
// too.
//
// A graph read from a route network is held compactly: one small node object per node and
// one small edge object per direction of a way (HXGraphNode.h, HXGraphEdge.h), side by side
// in a few stores (the reader's nodes and edges, the graph's reverses) that the shared
// pointers handed out keep alive, each property container a row of the network's value
// list of its kind, and the search graph (HXSearchGraph.h) with the edges' targets and
// weights in compressed rows.
//
// No lock of its own: the owner of the graph's route network uses it under one lock per
// request.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Private/routing/Graph/HXAccessRestrictions.h"
#include "Private/routing/Graph/HXGraphEdge.h"
#include "Private/routing/Graph/HXGraphNode.h"
#include "Private/routing/Graph/HXGraphSearchState.h"
#include "Private/routing/Graph/HXGraphSpatialIndex.h"
#include "Private/routing/Graph/HXGraphWeightCalculator.h"
#include "Private/routing/Graph/HXSearchGraph.h"
#include "core/hittest/object_boundingbox_hittester.h"

namespace corvella {

class HXGraph {
 public:
  using NodeList = std::vector<std::shared_ptr<HXGraphNode>>;
  using EdgeList = std::vector<std::shared_ptr<HXGraphEdge>>;

  // The graph of the nodes (node i must have id i) and edges; every edge is weighed and
  // connected, a two-way one in both directions. None when an edge names a node the graph
  // does not hold (the developer log says which), or when a list is none.
  static std::shared_ptr<HXGraph> newWithNodes(std::optional<NodeList> nodes, std::optional<EdgeList> edges,
                                               std::optional<NodeList> entryPointNodes);

  const NodeList& nodes() const { return nodes_; }
  const std::optional<NodeList>& entryPointNodes() const { return entryPointNodes_; }
  // The edges given at creation, reverses not counted.
  std::uint64_t edgeCount() const { return edgeCount_; }
  const std::optional<NodeList>& temporaryGraphNodes() const { return temporaryGraphNodes_; }
  const std::optional<EdgeList>& temporaryGraphEdges() const { return temporaryGraphEdges_; }

  // A permanent node by id, else a temporary one (ids after the permanent ones), else none.
  std::shared_ptr<HXGraphNode> nodeAtIndex(std::uint64_t nodeId) const;
  // The number of permanent nodes: the id of the first temporary node.
  std::uint64_t nodeIdForFirstTemporaryGraphNode() const { return nodes_.size(); }
  // The outgoing edges of the permanent nodes, node by node in id order (with the
  // temporary edges that leave a permanent node); made on first use, dropped when the
  // temporaries are cleared.
  const EdgeList& edges();
  // A copy of the node's outgoing edges, or none for an unknown id.
  std::optional<EdgeList> edgesForNodeAtIndex(std::uint64_t nodeId) const;
  // The permanent nodes with a restriction list; made on first use.
  const NodeList& restrictedGraphNodes();

  // Replaces the temporaries: clears them, then, when both lists hold something, keeps
  // them and weighs and connects each temporary edge (a two-way one in both directions).
  // An edge naming a node the graph does not hold then is left out (the log says so).
  void setTemporaryGraphNodes(const NodeList& nodes, const EdgeList& edges);
  // Disconnects the temporary edges and forgets the temporaries and the edge list.
  void clearTemporaryGraphNodesAndEdges();

  // Search settings. The search applies, in this order, setRestrictions with the ways
  // to avoid, setAccessTokens with the user's tokens and updateGraphEdgeWeights, and then
  // reads the weights.
  //
  // Applies a list of way types to avoid. Texts are taken in lower case, "stairs" as
  // "steps", in sorted order, so that lists naming the same ways change nothing. Marks the
  // edges whose weight the change can alter.
  void setRestrictions(const std::optional<std::vector<std::string>>& avoid);
  // Collects the edges of the edge list whose way type is in the (prepared) list; keeps
  // them as the avoid edges only when there is one.
  void updateAvoidingEdges(const std::vector<std::string>& avoid);
  // Applies a set of access tokens; a set equal to the one applied changes nothing,
  // another marks the restricted edges.
  void setAccessTokens(const std::optional<HXAccessTokens>& tokens);
  // Weighs the marked edges and the temporary ones (and the reverses of two-way
  // temporary edges) again. The marked edges are weighed only when a setting changed
  // since they last were: their weights depend on nothing else.
  void updateGraphEdgeWeights();

  HXGraphWeightCalculator& graphWeightCalculator() { return graphWeightCalculator_; }
  // The prepared avoid list last applied; none before the first.
  const std::optional<std::vector<std::string>>& avoid() const { return avoid_; }
  void setAvoid(std::optional<std::vector<std::string>> v) { avoid_ = std::move(v); }
  const std::optional<std::vector<std::string>>& userDefinedAvoid() const { return userDefinedAvoid_; }
  void setUserDefinedAvoid(std::optional<std::vector<std::string>> v) { userDefinedAvoid_ = std::move(v); }
  const EdgeList& avoidEdges() const { return avoidEdges_; }
  void setAvoidEdges(EdgeList v) { avoidEdges_ = std::move(v); }
  const std::optional<HXAccessTokens>& accessTokens() const { return accessTokens_; }
  // The edges, reverses included, that carry a restriction or touch a node that does.
  const EdgeList& restrictedGraphEdges() const { return restrictedGraphEdges_; }
  // The edges weighed again after a change of settings; an edge once marked stays marked.
  const std::unordered_set<std::shared_ptr<HXGraphEdge>>& graphEdgesNeedingWeightUpdate() const {
    return graphEdgesNeedingWeightUpdate_;
  }

  // The search. The start and end must be the graph's own node objects (a copy, or a
  // node of another graph, finds nothing and changes nothing). Applies the request's
  // settings, searches the permanent and temporary nodes and edges with the preferred
  // algorithm, writes "[PERF] <algorithm> pathFinder: <seconds>s" to the developer log,
  // and answers the node path, or none when the end cannot be reached or only over an
  // edge the user may not pass.
  std::optional<NodeList> findPathFromNode(const std::shared_ptr<HXGraphNode>& start,
                                           const std::shared_ptr<HXGraphNode>& end,
                                           const std::optional<std::vector<std::string>>& avoid,
                                           const std::optional<HXAccessTokens>& accessTokens);
  // The edges between consecutive nodes: for each pair the edge a search takes from one to
  // the next, the first in connection order of those of least weight; empty for fewer than
  // two nodes.
  EdgeList edgePathFromNodePath(const NodeList& nodePath) const;

  // Position queries. A position's floor of HXGraphSpatialIndex::kAllFloors (the largest
  // signed 64-bit value) stands for every floor; a radius not above 0 sets no limit, nor
  // does a maximum of 0. Distances are metres on the ground, floors aside.
  //
  // The permanent nodes on the floor nearer than the radius, nearest first (equal
  // distances in id order), at most the maximum.
  NodeList closestNodesToCoordinate(const HXLocationCoordinate3D& position, double radius,
                                    std::uint64_t maxResults);
  // The same for the edges of the edge list (an edge is on a floor when one of its nodes
  // is), measured to the edge's point nearest the position; both stored directions of a
  // two-way edge come out, next to each other in edge-list order.
  EdgeList closestEdgesToCoordinate(const HXLocationCoordinate3D& position, double radius,
                                    std::uint64_t maxResults);

  using EdgeHitTesters = std::map<std::int64_t, std::shared_ptr<CRCommon::ObjectBoundingboxHittester>>;
  // One hit tester of edge boxes per floor, an edge between floors in both; tags are the
  // edges' positions in the edge list without temporaries. Made on first use; none while
  // the graph has no edges.
  const std::optional<EdgeHitTesters>& edgeHitTester();
  void setEdgeHitTester(std::optional<EdgeHitTesters> v) { edgeHitTester_ = std::move(v); }
  // The usable edges with both nodes on the floor whose boxes overlap the rectangle of the
  // two corners, one per pair of nodes, in the hit tester's order.
  EdgeList edgesWithBoundingBoxOverlappingNorthEast(const platform::LocationCoordinate& northEast,
                                                    const platform::LocationCoordinate& southWest,
                                                    std::int64_t floor);

  // The way-type texts of an avoid list as the graph compares them: lower case, "stairs"
  // read as "steps", sorted.
  static std::vector<std::string> preparedAvoidList(const std::vector<std::string>& avoid);

  // "<HXGraph 0x...: N nodes\n  Nodes[]\n  [0] <HXGraphNode ...>...\n>"
  std::string debugDescription() const;
  // "3: 3 -> 4,3 -> 2": a node's id and its outgoing edges.
  static std::string createAdjacentStateFromNode(const HXGraphNode& node);
  // Takes a snapshot of every permanent node's adjacency, once for all graphs (a new
  // graph forgets it).
  void initDebugGraphAdjacentStateIfNeeded() const;
  // "<old> changed to <new>" for every permanent node whose adjacency differs from the
  // snapshot (taken now when there is none).
  std::vector<std::string> debugGraphAdjacentStateChanges() const;

 private:
  static void forgetDebugGraphAdjacentState();
  HXGraph(NodeList nodes, std::uint64_t edgeCount, std::optional<NodeList> entryPointNodes);

  std::int64_t weigh(const HXGraphNode& from, const HXGraphEdge& edge, const HXGraphNode& to) const;
  void weighEdge(HXGraphEdge& edge);
  // The permanent edge of a search-graph slot.
  const std::shared_ptr<HXGraphEdge>& permanentEdge(std::uint32_t slot) const;
  // The temporary edges the search meets, in the order they were connected.
  std::vector<const HXGraphEdge*> overlayEdges() const;
  // Whether both ends are permanent nodes.
  bool isPermanent(const HXGraphEdge& edge) const;
  void markEdge(const std::shared_ptr<HXGraphEdge>& edge);
  void markEdges(const EdgeList& edges);

  NodeList nodes_;
  std::optional<NodeList> entryPointNodes_;
  std::uint64_t edgeCount_ = 0;
  EdgeList restrictedGraphEdges_;
  std::optional<NodeList> temporaryGraphNodes_;
  std::optional<EdgeList> temporaryGraphEdges_;
  // The reverses made for two-way temporary edges.
  EdgeList temporaryReverseEdges_;
  std::optional<EdgeList> edges_;
  EdgeList avoidEdges_;
  HXGraphWeightCalculator graphWeightCalculator_;
  std::optional<std::vector<std::string>> avoid_;
  std::optional<std::vector<std::string>> userDefinedAvoid_;
  std::optional<HXAccessTokens> accessTokens_ = HXAccessTokens{};
  std::optional<NodeList> restrictedGraphNodes_;
  std::unordered_set<std::shared_ptr<HXGraphEdge>> graphEdgesNeedingWeightUpdate_;
  std::unique_ptr<HXSearchGraph> searchGraph_;
  // Whether a setting changed since the marked edges were last weighed.
  bool markedWeightsOutdated_ = false;
  HXGraphSearchState searchState_;
  // The indexes are made on first use, also when two lookups come at once.
  std::once_flag nodeIndexOnce_, edgeIndexOnce_;
  std::unique_ptr<HXGraphSpatialIndex> nodeIndex_;
  std::unique_ptr<HXGraphSpatialIndex> edgeIndex_;
  std::optional<EdgeHitTesters> edgeHitTester_;
};

}  // namespace corvella
