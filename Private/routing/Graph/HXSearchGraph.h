#pragma once
// The search-ready form of a route graph, kept with the graph so that a search need not
// rebuild an adjacency list: the permanent edges as compressed rows (each node's edges in
// connection order, with their weights as doubles), an overlay for one request's temporary
// edges, and every vertex's place on a plane for the A* estimate. Vertex i stands for node
// i (temporary nodes after the permanent ones); a vertex's out-edges are its permanent
// edges, then its overlay edges, in the order a search over the graph's edge list followed
// by the temporary edges meets them.
//
// The estimate of the cost from a vertex to the goal is the straight-line distance times
// the least weight per metre any edge carries (its travel time alone, or its weight when
// that is less), so no way to the goal costs less than it. Temporary edges may be shorter
// in weight than in distance (an origin a few centimetres off an edge weighs 0); what they
// undercut the estimate by, together, is taken off every estimate.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace corvella {

class HXGraphEdge;
class HXGraphNode;

class HXSearchGraph {
 public:
  using Vertex = std::uint32_t;
  using NodeList = std::vector<std::shared_ptr<HXGraphNode>>;
  using EdgeList = std::vector<std::shared_ptr<HXGraphEdge>>;

  // The permanent edges of the nodes (node i has id i), taken with their current weights.
  explicit HXSearchGraph(const NodeList& nodes);
  // The edges of a list between the nodes (vertex i is node i of the list), in list order;
  // an edge naming a vertex beyond the list is left out.
  HXSearchGraph(const NodeList& nodes, const EdgeList& edges);

  // Stores a permanent edge's weight again; false when the edge is not a permanent edge of
  // node u.
  bool updatePermanentWeight(const HXGraphNode& u, const HXGraphEdge& edge);

  // Replaces the overlay: the temporary nodes as the vertices after the permanent ones,
  // and the temporary edges, in connection order, each added to the out-edges of the
  // vertex it leaves. An edge naming a vertex beyond the graph is left out.
  void setOverlay(const NodeList& temporaryNodes, const std::vector<const HXGraphEdge*>& edges);

  std::size_t vertexCount() const { return vertexCount_; }
  // The permanent edges in slot order are the graph's edge list without temporaries.
  std::uint32_t permanentSlotCount() const { return static_cast<std::uint32_t>(targets_.size()); }
  // The node whose permanent edge a slot is, and the edge's place in that node's edges.
  std::pair<Vertex, std::size_t> permanentSlotOwner(std::uint32_t slot) const;

  // Calls visit(target, weight) for each out-edge of u, in order.
  template <class Visit>
  void forEachOutEdge(Vertex u, Visit&& visit) const {
    if (u < permanentVertices_)
      for (std::uint32_t slot = offsets_[u], end = offsets_[u + 1]; slot < end; ++slot)
        visit(targets_[slot], weights_[slot]);
    if (overlayTargets_.empty() || !((overlayMarks_[u / 64] >> (u % 64)) & 1)) return;
    for (const auto& [vertex, row] : overlayRows_) {
      if (vertex != u) continue;
      for (std::uint32_t slot = row.first; slot < row.second; ++slot)
        visit(overlayTargets_[slot], overlayWeights_[slot]);
      return;
    }
  }

  // The estimate of the cost from `vertex` to `goal`, in tenths of a second.
  double estimate(Vertex vertex, Vertex goal) const;

 private:
  // Metres east and north of the first node.
  struct Place {
    float east = 0, north = 0;
  };
  using Row = std::pair<std::uint32_t, std::uint32_t>;

  void placeNodes(const NodeList& nodes);
  Place placeOf(const HXGraphNode& node) const;
  double metresBetween(Vertex a, Vertex b) const;
  // Lowers the weight per metre to what the edge from u carries, where that is less.
  void boundWeightPerMetre(Vertex u, const HXGraphEdge& edge);

  std::uint32_t permanentVertices_ = 0;
  std::size_t vertexCount_ = 0;
  std::vector<std::uint32_t> offsets_;  // vertex u's edges are [offsets_[u], offsets_[u + 1])
  std::vector<std::uint32_t> targets_;
  std::vector<double> weights_;
  std::vector<Place> places_;  // permanent vertices, then temporary ones
  double originLatitude_ = 0, originLongitude_ = 0, metresPerDegreeLongitude_ = 0;
  // Tenths of a second per metre of straight line that no edge undercuts.
  double weightPerMetre_ = 0;
  // What the temporary edges undercut the estimate by, together.
  double overlayShortfall_ = 0;
  // The overlay's edges, grouped by the vertex they leave; `overlayRows_` names each
  // vertex that has some, in vertex order, with its [begin, end) of slots. `overlayMarks_`
  // holds one bit per vertex, set for those vertices, so that the search looks for rows
  // only where there are some; it is kept between overlays, and each overlay clears only
  // the bits it set.
  std::vector<std::uint32_t> overlayTargets_;
  std::vector<double> overlayWeights_;
  std::vector<std::pair<Vertex, Row>> overlayRows_;
  std::vector<std::uint64_t> overlayMarks_;
};

}  // namespace corvella
