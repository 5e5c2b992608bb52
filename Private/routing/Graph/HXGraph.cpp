/*
 * Builds a route graph from nodes and edges and later joins temporary ones to the same node
 * objects. Creation checks all input first, then weighs and connects the edges, and makes the
 * search graph last. Permanent and temporary nodes share one id range, which nodeAtIndex()
 * resolves for weighing, connecting and disconnecting. Because temporary edges are stored in
 * permanent nodes too, they must be disconnected before their lists are dropped.
 */
#include "Private/routing/Graph/HXGraph.h"

#include "platform/foundation/log.h"

namespace corvella {
namespace {

std::string edgeText(const HXGraphEdge& edge) {
  return std::to_string(edge.u()) + " -> " + std::to_string(edge.v());
}

// A list that is present but empty counts as restricted here, although hx_isAccessible lets
// everyone pass it.
bool isRestricted(const HXRestrictions& restrictions) { return restrictions != nullptr; }

}  // namespace

HXGraph::HXGraph(NodeList nodes, std::uint64_t edgeCount, std::optional<NodeList> entryPointNodes)
    : nodes_(std::move(nodes)), entryPointNodes_(std::move(entryPointNodes)), edgeCount_(edgeCount) {}

std::shared_ptr<HXGraph> HXGraph::newWithNodes(std::optional<NodeList> nodes, std::optional<EdgeList> edges,
                                               std::optional<NodeList> entryPointNodes) {
  if (!nodes || !edges) return nullptr;
  if (nodes->size() >= kBeyondCompactNodeIds) {
    platform::devLog("[HXGraph] " + std::to_string(nodes->size()) + " nodes are more than a graph holds");
    return nullptr;
  }
  // Ids are used directly as positions in nodes_, so three nodes must carry the ids 0, 1 and 2 in
  // that order.
  for (std::size_t i = 0; i < nodes->size(); ++i) {
    if (!(*nodes)[i] || (*nodes)[i]->nodeId() != i) {
      platform::devLog("[HXGraph] node " + std::to_string(i) + " does not have the id " + std::to_string(i) +
                       "; no graph is made");
      return nullptr;
    }
  }
  // Each node's list of outgoing edges is given its final length at once.
  std::vector<std::uint32_t> outgoing(nodes->size(), 0);
  std::size_t twoWayEdges = 0;
  for (const auto& edge : *edges) {
    if (!edge || edge->u() >= nodes->size() || edge->v() >= nodes->size()) {
      platform::devLog("[HXGraph] the edge " + (edge ? edgeText(*edge) : std::string("(none)")) +
                       " names a node the graph does not hold; no graph is made");
      return nullptr;
    }
    // A two-way edge 0 -> 1 and a directed edge 1 -> 2 give the counts 1, 2, 0 and one two-way
    // edge.
    ++outgoing[edge->u()];
    if (!edge->directed()) ++outgoing[edge->v()], ++twoWayEdges;
  }
  forgetDebugGraphAdjacentState();
  std::shared_ptr<HXGraph> graph(new HXGraph(std::move(*nodes), edges->size(), std::move(entryPointNodes)));
  for (std::size_t i = 0; i < outgoing.size(); ++i) {
    auto& list = graph->nodes_[i]->mutableEdges();
    list.reserve(list.size() + outgoing[i]);
  }
  // The reverses live side by side in one store that lives as long as any of them.
  auto reverses = std::make_shared<std::vector<HXGraphEdge>>();
  // The exact capacity is required: pointers to the elements are handed out below, and a
  // reallocation would leave them dangling.
  reverses->reserve(twoWayEdges);
  for (const auto& edge : *edges) {
    HXGraphNode& u = *graph->nodes_[edge->u()];
    HXGraphNode& v = *graph->nodes_[edge->v()];
    // A restriction on either end is enough, since access to the node also decides whether the
    // edge can be used.
    const bool restricted = isRestricted(edge->restrictions()) || isRestricted(u.restrictions()) ||
                            isRestricted(v.restrictions());
    edge->setWeight(graph->weigh(u, *edge, v));
    u.addConnectionToNode(v, edge);
    if (restricted) graph->restrictedGraphEdges_.push_back(edge);
    if (!edge->directed()) {
      // The pointer aims at one element but shares ownership of the whole vector, so a single
      // surviving reverse keeps all of them alive.
      std::shared_ptr<HXGraphEdge> reverse(reverses, &reverses->emplace_back(*edge));
      reverse->setU(edge->v());
      reverse->setV(edge->u());
      // Weighed separately after its ends are exchanged, because the calculator receives the from
      // and to nodes in travel order.
      reverse->setWeight(graph->weigh(v, *reverse, u));
      v.addConnectionToNode(u, reverse);
      if (restricted) graph->restrictedGraphEdges_.push_back(std::move(reverse));
    }
  }
  // The nodes hold the edges now: the lists are let go before the search graph is made.
  edges.reset();
  outgoing = {};
  // Made after the loop so that the nodes already hold their weighed edges.
  graph->searchGraph_ = std::make_unique<HXSearchGraph>(graph->nodes_);
  return graph;
}

std::int64_t HXGraph::weigh(const HXGraphNode& from, const HXGraphEdge& edge, const HXGraphNode& to) const {
  // The current avoid list enters the weight, so a stored weight goes stale when avoid_ changes
  // until the edge is weighed again.
  return graphWeightCalculator_.getWeightFromNode(&from, &edge, &to, avoid_);
}

void HXGraph::weighEdge(HXGraphEdge& edge) {
  const auto u = nodeAtIndex(edge.u());
  const auto v = nodeAtIndex(edge.v());
  if (u && v) edge.setWeight(weigh(*u, edge, *v));
}

std::shared_ptr<HXGraphNode> HXGraph::nodeAtIndex(std::uint64_t nodeId) const {
  if (nodeId < nodes_.size()) return nodes_[nodeId];
  if (!temporaryGraphNodes_) return nullptr;
  // With 10 permanent nodes, id 12 is position 2 in the temporary list. The list must therefore be
  // in id order without gaps.
  const std::uint64_t position = nodeId - nodes_.size();
  return position < temporaryGraphNodes_->size() ? (*temporaryGraphNodes_)[position] : nullptr;
}

const HXGraph::EdgeList& HXGraph::edges() {
  if (!edges_) {
    edges_.emplace();
    for (const auto& node : nodes_)
      edges_->insert(edges_->end(), node->mutableEdges().begin(), node->mutableEdges().end());
  }
  return *edges_;
}

std::optional<HXGraph::EdgeList> HXGraph::edgesForNodeAtIndex(std::uint64_t nodeId) const {
  const auto node = nodeAtIndex(nodeId);
  // An unknown id gives nullopt, whereas a known node without outgoing edges gives an empty list.
  if (!node) return std::nullopt;
  return node->edges();
}

const HXGraph::NodeList& HXGraph::restrictedGraphNodes() {
  if (!restrictedGraphNodes_) {
    restrictedGraphNodes_.emplace();
    for (const auto& node : nodes_)
      if (node->restrictions()) restrictedGraphNodes_->push_back(node);
  }
  return *restrictedGraphNodes_;
}

void HXGraph::setTemporaryGraphNodes(const NodeList& nodes, const EdgeList& edges) {
  // Clearing comes before the check for empty lists, so passing empty lists simply removes the old
  // temporaries. It also drops the cached edge list, which would lack the new edges.
  clearTemporaryGraphNodesAndEdges();
  if (nodes.empty() || edges.empty()) return;
  // Stored before the loop because nodeAtIndex() needs the list to resolve the edges' temporary
  // ends.
  temporaryGraphNodes_ = nodes;
  temporaryGraphEdges_.emplace();
  for (const auto& edge : edges) {
    const auto u = edge ? nodeAtIndex(edge->u()) : nullptr;
    const auto v = edge ? nodeAtIndex(edge->v()) : nullptr;
    if (!u || !v) {
      platform::devLog("[HXGraph] the temporary edge " + (edge ? edgeText(*edge) : std::string("(none)")) +
                       " names a node the graph does not hold; it is left out");
      continue;
    }
    edge->setWeight(weigh(*u, *edge, *v));
    u->addConnectionToNode(*v, edge);
    // Only edges that were connected are recorded, so clearing does not try to disconnect a
    // skipped one.
    temporaryGraphEdges_->push_back(edge);
    if (!edge->directed()) {
      auto reverse = edge->reversed();
      reverse->setWeight(weigh(*v, *reverse, *u));
      v->addConnectionToNode(*u, reverse);
      temporaryReverseEdges_.push_back(std::move(reverse));
    }
  }
}

void HXGraph::clearTemporaryGraphNodesAndEdges() {
  // Must run while temporaryGraphNodes_ is still set. Otherwise the temporary ends would not
  // resolve, and permanent nodes would keep connections to nodes that are gone.
  if (temporaryGraphEdges_) {
    for (const auto& edge : *temporaryGraphEdges_) {
      const auto u = nodeAtIndex(edge->u());
      const auto v = nodeAtIndex(edge->v());
      if (!u || !v) continue;
      u->removeConnectionToNode(*v);
      if (!edge->directed()) v->removeConnectionToNode(*u);
    }
  }
  temporaryGraphNodes_.reset();
  temporaryGraphEdges_.reset();
  temporaryReverseEdges_.clear();
  // The cached list may contain temporary edges leaving permanent nodes, so it is rebuilt on the
  // next call of edges().
  edges_.reset();
}

std::string HXGraph::createAdjacentStateFromNode(const HXGraphNode& node) {
  std::vector<std::string> edges;
  for (const auto& edge : node.mutableEdges()) edges.push_back(edgeText(*edge));
  return std::to_string(node.nodeId()) + ": " + hx_commaSeparated(edges);
}

}  // namespace corvella
