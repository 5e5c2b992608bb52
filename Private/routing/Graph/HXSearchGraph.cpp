/*
 * Packs a route graph into flat arrays for the search and maintains the numbers behind the A*
 * estimate. Both constructors place the nodes on the plane before filling the rows, because each
 * edge's weight per metre is measured between those places. Afterwards updatePermanentWeight
 * changes single weights in place, and setOverlay swaps one request's temporary edges without
 * touching the permanent rows. Estimates depend on the overlay set last, through its shortfall.
 */
#include "Private/routing/Graph/HXSearchGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Private/routing/Graph/HXGraphNode.h"
#include "Private/routing/Graph/HXGraphWeightCalculator.h"

namespace corvella {
namespace {

constexpr double kMetresPerDegreeLatitude = 111320.0;
// Leaves the estimate a hair below the bound, so that rounding in the distances cannot
// lift it above a way's cost.
constexpr double kRoundingMargin = 1.0 - 1e-9;

}  // namespace

HXSearchGraph::HXSearchGraph(const NodeList& nodes)
    : permanentVertices_(static_cast<std::uint32_t>(nodes.size())), vertexCount_(nodes.size()) {
  placeNodes(nodes);
  offsets_.reserve(nodes.size() + 1);
  // One more offset than nodes, so the last row has an end too: rows of 2, 0 and 3 edges give 0,
  // 2, 2, 5.
  offsets_.push_back(0);
  std::size_t slots = 0;
  for (const auto& node : nodes) slots += node->mutableEdges().size();
  targets_.reserve(slots);
  weights_.reserve(slots);
  for (const auto& node : nodes) {
    for (const auto& edge : node->mutableEdges()) {
      targets_.push_back(static_cast<std::uint32_t>(edge->v()));
      weights_.push_back(static_cast<double>(edge->weight()));
      boundWeightPerMetre(static_cast<Vertex>(node->nodeId()), *edge);
    }
    offsets_.push_back(static_cast<std::uint32_t>(targets_.size()));
  }
  // Still infinite when no edge joined two distinct places. Zero makes every estimate 0 and avoids
  // infinity times a zero distance, which is not a number.
  if (std::isinf(weightPerMetre_)) weightPerMetre_ = 0;
}

HXSearchGraph::HXSearchGraph(const NodeList& nodes, const EdgeList& edges)
    : permanentVertices_(static_cast<std::uint32_t>(nodes.size())), vertexCount_(nodes.size()) {
  placeNodes(nodes);
  const auto within = [&](const HXGraphEdge& edge) {
    return edge.u() < nodes.size() && edge.v() < nodes.size();
  };
  // Rows by counting: each vertex's edges keep their list order.
  offsets_.assign(nodes.size() + 1, 0);
  // Counts go one entry ahead, so the running sum turns them into row starts: 0, 2, 0, 3 becomes
  // 0, 2, 2, 5.
  for (const auto& edge : edges)
    if (within(*edge)) ++offsets_[edge->u() + 1];
  for (std::size_t u = 0; u < nodes.size(); ++u) offsets_[u + 1] += offsets_[u];
  targets_.resize(offsets_.back());
  weights_.resize(offsets_.back());
  // The next free slot of each row, in a copy so that the offsets stay intact while rows fill.
  std::vector<std::uint32_t> next(offsets_.begin(), offsets_.end() - 1);
  for (const auto& edge : edges) {
    if (!within(*edge)) continue;
    const std::uint32_t slot = next[edge->u()]++;
    targets_[slot] = static_cast<std::uint32_t>(edge->v());
    weights_[slot] = static_cast<double>(edge->weight());
    boundWeightPerMetre(static_cast<Vertex>(edge->u()), *edge);
  }
  if (std::isinf(weightPerMetre_)) weightPerMetre_ = 0;
}

void HXSearchGraph::placeNodes(const NodeList& nodes) {
  weightPerMetre_ = std::numeric_limits<double>::infinity();
  if (!nodes.empty()) {
    const auto& origin = nodes.front()->coordinate().latLng;
    originLatitude_ = origin.latitude;
    originLongitude_ = origin.longitude;
  }
  // A degree of longitude shrinks with the cosine of the latitude, to half at 60 degrees. The
  // first node's latitude serves for all nodes, which keeps them on one flat plane.
  metresPerDegreeLongitude_ = kMetresPerDegreeLatitude * std::cos(originLatitude_ * M_PI / 180.0);
  places_.reserve(nodes.size());
  for (const auto& node : nodes) places_.push_back(placeOf(*node));
}

HXSearchGraph::Place HXSearchGraph::placeOf(const HXGraphNode& node) const {
  const auto& at = node.coordinate().latLng;
  // The origin is subtracted in double before narrowing, so the floats hold small offsets rather
  // than whole coordinates.
  return {static_cast<float>((at.longitude - originLongitude_) * metresPerDegreeLongitude_),
          static_cast<float>((at.latitude - originLatitude_) * kMetresPerDegreeLatitude)};
}

double HXSearchGraph::metresBetween(Vertex a, Vertex b) const {
  const double east = static_cast<double>(places_[a].east) - places_[b].east;
  const double north = static_cast<double>(places_[a].north) - places_[b].north;
  return std::sqrt(east * east + north * north);
}

void HXSearchGraph::boundWeightPerMetre(Vertex u, const HXGraphEdge& edge) {
  if (edge.v() >= places_.size() || u >= places_.size()) return;
  const double metres = metresBetween(u, static_cast<Vertex>(edge.v()));
  // Ends at the same place give no rate, and dividing by 0 metres is avoided.
  if (!(metres > 0)) return;
  const auto least = std::min(HXGraphWeightCalculator::leastWeightOf(edge), edge.weight());
  // A least weight of 80 over 10 m lowers the bound to just under 8 per metre.
  weightPerMetre_ = std::min(weightPerMetre_, static_cast<double>(least) / metres * kRoundingMargin);
}

double HXSearchGraph::estimate(Vertex vertex, Vertex goal) const {
  // At 8 per metre, 50 m with a shortfall of 30 gives 370; 3 m would give -6 and is held at 0.
  return std::max(0.0, weightPerMetre_ * metresBetween(vertex, goal) - overlayShortfall_);
}

bool HXSearchGraph::updatePermanentWeight(const HXGraphNode& u, const HXGraphEdge& edge) {
  const std::uint64_t id = u.nodeId();
  if (id >= permanentVertices_) return false;
  const std::uint32_t first = offsets_[id], count = offsets_[id + 1] - first;
  const auto& edges = u.mutableEdges();
  for (std::uint32_t k = 0; k < count && k < edges.size(); ++k) {
    // Matched by identity, not by ends, so parallel edges between the same two nodes keep separate
    // weights.
    if (edges[k].get() == &edge) {
      weights_[first + k] = static_cast<double>(edge.weight());
      // The bound can only fall here. After a weight rises it stays where it was, which weakens
      // the estimate but never lifts it above a way's cost.
      boundWeightPerMetre(static_cast<Vertex>(id), edge);
      return true;
    }
  }
  return false;
}

void HXSearchGraph::setOverlay(const NodeList& temporaryNodes, const std::vector<const HXGraphEdge*>& edges) {
  vertexCount_ = permanentVertices_ + temporaryNodes.size();
  places_.resize(permanentVertices_);
  for (const auto& node : temporaryNodes) places_.push_back(placeOf(*node));
  overlayTargets_.clear();
  overlayWeights_.clear();
  // Has to run before the rows are cleared and the marks resized, since the old rows tell which
  // bits to unset. Vertex 70 is bit 6 of word 1.
  for (const auto& [vertex, row] : overlayRows_)
    overlayMarks_[vertex / 64] &= ~(std::uint64_t{1} << (vertex % 64));
  overlayRows_.clear();
  // Made whole once; later overlays only add or drop the words of their temporary vertices.
  overlayMarks_.resize((vertexCount_ + 63) / 64, 0);
  overlayShortfall_ = 0;

  std::vector<const HXGraphEdge*> kept;
  kept.reserve(edges.size());
  for (const auto* edge : edges)
    if (edge->u() < vertexCount_ && edge->v() < vertexCount_) kept.push_back(edge);
  // Stable, so edges leaving the same vertex keep their connection order; sorting by u makes each
  // vertex's edges one contiguous row.
  std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->u() < b->u(); });
  for (const auto* edge : kept) {
    const auto u = static_cast<Vertex>(edge->u()), v = static_cast<Vertex>(edge->v());
    const auto slot = static_cast<std::uint32_t>(overlayTargets_.size());
    if (overlayRows_.empty() || overlayRows_.back().first != u) {
      overlayRows_.push_back({u, {slot, slot}});
      overlayMarks_[u / 64] |= std::uint64_t{1} << (u % 64);
    }
    ++overlayRows_.back().second.second;
    overlayTargets_.push_back(v);
    overlayWeights_.push_back(static_cast<double>(edge->weight()));
    // With a bound of 8, a 2 m edge of weight 0 adds 16. The sum covers a way that uses several
    // temporary edges.
    overlayShortfall_ +=
        std::max(0.0, weightPerMetre_ * metresBetween(u, v) - static_cast<double>(edge->weight()));
  }
}

// Expects a slot below permanentSlotCount(). With offsets 0, 2, 2, 5, slot 2 belongs to vertex 2
// at place 0: the step back from the first later start lands past the empty row of vertex 1.
std::pair<HXSearchGraph::Vertex, std::size_t> HXSearchGraph::permanentSlotOwner(std::uint32_t slot) const {
  // The last row that starts at or before the slot and is not empty.
  const auto row = std::upper_bound(offsets_.begin(), offsets_.end(), slot) - 1;
  const auto vertex = static_cast<Vertex>(row - offsets_.begin());
  return {vertex, slot - *row};
}

}  // namespace corvella
