#include "Private/routing/Graph/HXSearchGraph.h"

#include <algorithm>

#include "Private/routing/Graph/HXGraphNode.h"

namespace corvella {

HXSearchGraph::HXSearchGraph(const std::vector<std::shared_ptr<HXGraphNode>>& nodes)
    : permanentVertices_(static_cast<std::uint32_t>(nodes.size())), vertexCount_(nodes.size()) {
  offsets_.reserve(nodes.size() + 1);
  offsets_.push_back(0);
  std::size_t slots = 0;
  for (const auto& node : nodes) slots += node->mutableEdges().size();
  targets_.reserve(slots);
  weights_.reserve(slots);
  for (const auto& node : nodes) {
    for (const auto& edge : node->mutableEdges()) {
      targets_.push_back(static_cast<std::uint32_t>(edge->v()));
      weights_.push_back(static_cast<double>(edge->weight()));
    }
    offsets_.push_back(static_cast<std::uint32_t>(targets_.size()));
  }
  permanentSlots_ = static_cast<std::uint32_t>(targets_.size());
}

bool HXSearchGraph::updatePermanentWeight(const HXGraphNode& u, const HXGraphEdge& edge) {
  const std::uint64_t id = u.nodeId();
  if (id >= permanentVertices_) return false;
  const std::uint32_t first = offsets_[id], count = offsets_[id + 1] - first;
  const auto& edges = u.mutableEdges();
  for (std::uint32_t k = 0; k < count && k < edges.size(); ++k) {
    if (edges[k].get() == &edge) {
      weights_[first + k] = static_cast<double>(edge.weight());
      return true;
    }
  }
  return false;
}

void HXSearchGraph::setOverlay(const std::vector<std::shared_ptr<HXGraphNode>>& nodes,
                               std::size_t temporaryNodeCount,
                               const std::vector<std::shared_ptr<HXGraphEdge>>& temporaryEdges) {
  permanentOverlayRows_.clear();
  targets_.resize(permanentSlots_);
  weights_.resize(permanentSlots_);
  vertexCount_ = permanentVertices_ + temporaryNodeCount;
  temporaryOverlayRows_.assign(temporaryNodeCount, {kNoRow, kNoRow});

  // The edges each vertex gains, in the order the search meets them.
  std::vector<std::pair<std::uint32_t, const HXGraphEdge*>> gained;
  for (std::uint32_t u = 0; u < permanentVertices_; ++u) {
    const auto& edges = nodes[u]->mutableEdges();
    for (std::size_t k = offsets_[u + 1] - offsets_[u]; k < edges.size(); ++k)
      gained.emplace_back(u, edges[k].get());
  }
  for (const auto& edge : temporaryEdges)
    if (edge->u() < vertexCount_) gained.emplace_back(static_cast<std::uint32_t>(edge->u()), edge.get());
  std::stable_sort(gained.begin(), gained.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const auto& [u, edge] : gained) {
    if (edge->v() >= vertexCount_) continue;
    const auto slot = static_cast<std::uint32_t>(targets_.size());
    Row* row = nullptr;
    if (u >= permanentVertices_) {
      row = &temporaryOverlayRows_[u - permanentVertices_];
    } else {
      if (permanentOverlayRows_.empty() || permanentOverlayRows_.back().first != u)
        permanentOverlayRows_.push_back({u, {kNoRow, kNoRow}});
      row = &permanentOverlayRows_.back().second;
    }
    if (row->first == kNoRow) *row = {slot, slot};
    ++row->second;
    targets_.push_back(static_cast<std::uint32_t>(edge->v()));
    weights_.push_back(static_cast<double>(edge->weight()));
  }
}

std::pair<HXSearchGraph::Vertex, std::size_t> HXSearchGraph::permanentSlotOwner(std::uint32_t slot) const {
  // The last row that starts at or before the slot and is not empty.
  const auto row = std::upper_bound(offsets_.begin(), offsets_.end(), slot) - 1;
  const auto vertex = static_cast<Vertex>(row - offsets_.begin());
  return {vertex, slot - *row};
}

HXSearchGraph::Row HXSearchGraph::overlayRow(Vertex u) const {
  if (u >= permanentVertices_) return temporaryOverlayRows_[u - permanentVertices_];
  // Listed in vertex order.
  const auto found = std::lower_bound(permanentOverlayRows_.begin(), permanentOverlayRows_.end(), u,
                                      [](const auto& entry, Vertex vertex) { return entry.first < vertex; });
  return found != permanentOverlayRows_.end() && found->first == u ? found->second : Row{kNoRow, kNoRow};
}

HXSearchGraph::OutEdgeIterator HXSearchGraph::outEdgesBegin(Vertex u) const {
  const auto vertex = static_cast<std::uint32_t>(u);
  const auto [overlayBegin, overlayEnd] = overlayRow(u);
  if (u >= permanentVertices_) return OutEdgeIterator(vertex, 0, 0, overlayBegin, overlayEnd);
  return OutEdgeIterator(vertex, offsets_[u], offsets_[u + 1], overlayBegin, overlayEnd);
}

std::size_t HXSearchGraph::outDegree(Vertex u) const {
  const auto [overlayBegin, overlayEnd] = overlayRow(u);
  const std::size_t overlay = overlayBegin == kNoRow ? 0 : overlayEnd - overlayBegin;
  return (u < permanentVertices_ ? offsets_[u + 1] - offsets_[u] : 0) + overlay;
}

}  // namespace corvella
