#pragma once
// The route graph of one route network: its nodes (node i has id i), the edges held by
// the nodes they leave (a two-way edge also as its reverse, held by its other end), the
// network's entry points, and the temporary nodes and edges that join one request's
// origin and destination to it (ids after the permanent ones). The search settings of the
// last request (ways to avoid, access tokens) and the edge weights they give live here
// too.
//
// No lock of its own: the owner of the graph's route network uses it under one lock per
// request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Private/routing/Graph/HXAccessRestrictions.h"
#include "Private/routing/Graph/HXGraphEdge.h"
#include "Private/routing/Graph/HXGraphNode.h"
#include "Private/routing/Graph/HXGraphWeightCalculator.h"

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
  // temporary edges) again.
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
  // The edges weighed again before every search; an edge once marked stays marked.
  const std::unordered_set<std::shared_ptr<HXGraphEdge>>& graphEdgesNeedingWeightUpdate() const {
    return graphEdgesNeedingWeightUpdate_;
  }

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
};

}  // namespace corvella
