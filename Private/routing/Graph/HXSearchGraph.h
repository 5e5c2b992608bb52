#pragma once
// The search-ready form of a route graph, kept with the graph so that a search need not
// rebuild an adjacency list: the permanent edges as compressed rows (each node's edges in
// connection order, with their weights as doubles), plus an overlay for one request's
// temporary edges. Vertex i stands for node i (temporary nodes after the permanent ones);
// a vertex's out-edges are its permanent edges, then its overlay edges, in the order a
// search over the graph's edge list followed by the temporary edges meets them.
//
// It models Boost.Graph's incidence and vertex-list graph concepts, so Boost's own
// Dijkstra and A* run on it exactly as they run on an adjacency list of the same edges.
#include <boost/graph/graph_traits.hpp>
#include <boost/iterator/counting_iterator.hpp>
#include <boost/iterator/iterator_facade.hpp>
#include <boost/property_map/property_map.hpp>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace corvella {

class HXGraphEdge;
class HXGraphNode;

class HXSearchGraph {
 public:
  using Vertex = std::size_t;
  struct Edge {
    std::uint32_t source = 0;
    std::uint32_t slot = 0;  // the edge's place in the weight and target tables
    bool operator==(const Edge&) const = default;
  };

  class OutEdgeIterator
      : public boost::iterator_facade<OutEdgeIterator, Edge, boost::forward_traversal_tag, Edge> {
   public:
    OutEdgeIterator() = default;
    OutEdgeIterator(std::uint32_t source, std::uint32_t slot, std::uint32_t firstEnd,
                    std::uint32_t overlayBegin, std::uint32_t overlayEnd)
        : source_(source),
          slot_(slot),
          firstEnd_(firstEnd),
          overlayBegin_(overlayBegin),
          overlayEnd_(overlayEnd) {
      skipToOverlay();
    }

   private:
    friend class boost::iterator_core_access;
    Edge dereference() const { return {source_, slot_}; }
    bool equal(const OutEdgeIterator& other) const { return slot_ == other.slot_; }
    void increment() {
      ++slot_;
      skipToOverlay();
    }
    void skipToOverlay() {
      if (slot_ == firstEnd_) slot_ = overlayBegin_ == overlayEnd_ ? kEnd : overlayBegin_;
      if (slot_ == overlayEnd_) slot_ = kEnd;
    }
    static constexpr std::uint32_t kEnd = 0xffffffffu;

    std::uint32_t source_ = 0, slot_ = kEnd, firstEnd_ = kEnd, overlayBegin_ = kEnd, overlayEnd_ = kEnd;
  };

  // The permanent edges of the nodes (node i has id i), taken with their current weights.
  explicit HXSearchGraph(const std::vector<std::shared_ptr<HXGraphNode>>& nodes);

  // Stores a permanent edge's weight again; false when the edge is not a permanent edge of
  // node u.
  bool updatePermanentWeight(const HXGraphNode& u, const HXGraphEdge& edge);

  // Replaces the overlay: `temporaryNodeCount` vertices after the permanent ones, each
  // permanent node's edges beyond its permanent ones (the temporary edges it was joined
  // by), then the temporary edges in list order, grouped by the vertex they leave. Edges
  // naming a vertex beyond the graph are left out.
  void setOverlay(const std::vector<std::shared_ptr<HXGraphNode>>& nodes, std::size_t temporaryNodeCount,
                  const std::vector<std::shared_ptr<HXGraphEdge>>& temporaryEdges);

  // The permanent edges in slot order are the graph's edge list without temporaries.
  std::uint32_t permanentSlotCount() const { return permanentSlots_; }
  // The node whose permanent edge a slot is, and the edge's place in that node's edges.
  std::pair<Vertex, std::size_t> permanentSlotOwner(std::uint32_t slot) const;

  std::size_t vertexCount() const { return vertexCount_; }
  Vertex target(const Edge& edge) const { return targets_[edge.slot]; }
  double weight(const Edge& edge) const { return weights_[edge.slot]; }
  OutEdgeIterator outEdgesBegin(Vertex u) const;
  std::size_t outDegree(Vertex u) const;

 private:
  std::uint32_t permanentVertices_ = 0;
  std::uint32_t permanentSlots_ = 0;
  std::size_t vertexCount_ = 0;
  std::vector<std::uint32_t> offsets_;  // permanent rows: vertex u's edges are [offsets_[u], offsets_[u + 1])
  std::vector<std::uint32_t> targets_;  // by slot; overlay slots follow the permanent ones
  std::vector<double> weights_;
  // Overlay rows, [begin, end) of slots: of the few permanent vertices that have one (in
  // vertex order), and of every temporary vertex (kNoRow when it has none).
  using Row = std::pair<std::uint32_t, std::uint32_t>;
  static constexpr std::uint32_t kNoRow = 0xffffffffu;
  Row overlayRow(Vertex u) const;
  std::vector<std::pair<std::uint32_t, Row>> permanentOverlayRows_;
  std::vector<Row> temporaryOverlayRows_;
};

// Boost.Graph's free functions on the search graph.
inline HXSearchGraph::Vertex source(const HXSearchGraph::Edge& e, const HXSearchGraph&) { return e.source; }
inline HXSearchGraph::Vertex target(const HXSearchGraph::Edge& e, const HXSearchGraph& g) {
  return g.target(e);
}
inline std::pair<HXSearchGraph::OutEdgeIterator, HXSearchGraph::OutEdgeIterator> out_edges(
    HXSearchGraph::Vertex u, const HXSearchGraph& g) {
  return {g.outEdgesBegin(u), HXSearchGraph::OutEdgeIterator()};
}
inline std::size_t out_degree(HXSearchGraph::Vertex u, const HXSearchGraph& g) { return g.outDegree(u); }
inline std::pair<boost::counting_iterator<std::size_t>, boost::counting_iterator<std::size_t>> vertices(
    const HXSearchGraph& g) {
  return {boost::counting_iterator<std::size_t>(0), boost::counting_iterator<std::size_t>(g.vertexCount())};
}
inline std::size_t num_vertices(const HXSearchGraph& g) { return g.vertexCount(); }

// The weight of an edge, as Boost.Graph's property maps give it.
struct HXSearchGraphWeightMap {
  const HXSearchGraph* graph = nullptr;
};
inline double get(const HXSearchGraphWeightMap& map, const HXSearchGraph::Edge& edge) {
  return map.graph->weight(edge);
}

}  // namespace corvella

namespace boost {

template <>
struct graph_traits<corvella::HXSearchGraph> {
  struct traversal_category : incidence_graph_tag, vertex_list_graph_tag {};
  using vertex_descriptor = corvella::HXSearchGraph::Vertex;
  using edge_descriptor = corvella::HXSearchGraph::Edge;
  using directed_category = directed_tag;
  using edge_parallel_category = allow_parallel_edge_tag;
  using out_edge_iterator = corvella::HXSearchGraph::OutEdgeIterator;
  using vertex_iterator = counting_iterator<std::size_t>;
  using degree_size_type = std::size_t;
  using vertices_size_type = std::size_t;
  using edges_size_type = std::size_t;
  static vertex_descriptor null_vertex() { return ~std::size_t{0}; }
};

template <>
struct property_traits<corvella::HXSearchGraphWeightMap> {
  using key_type = corvella::HXSearchGraph::Edge;
  using value_type = double;
  using reference = double;
  using category = readable_property_map_tag;
};

}  // namespace boost
