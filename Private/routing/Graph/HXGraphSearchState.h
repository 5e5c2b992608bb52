#pragma once
// What one path search keeps per vertex (distance, estimate, predecessor, place in the
// queue) and its queue, kept between searches so that a search costs what it visits:
// entries carry the number of the search that wrote them, and a new search only counts
// one up, so the entries of earlier searches read as unvisited without being touched.
//
// The queue is a 4-ary heap ordered by distance plus estimate, each vertex at most once,
// moved up when its key falls; among equal keys it takes vertices in the order Boost.Graph's
// 4-ary indirect heap does, so a search without estimate settles vertices, and picks
// predecessors, exactly as Boost's Dijkstra does.
#include <cstdint>
#include <vector>

namespace corvella {

class HXGraphSearchState {
 public:
  using Vertex = std::uint32_t;
  static constexpr std::uint32_t kNotQueued = 0xffffffffu;

  struct Entry {
    double distance;
    double estimate;
    Vertex predecessor;
    std::uint32_t queuePosition;
    std::uint32_t search;
  };

  // Starts a search over `vertexCount` vertices: every vertex unvisited, the queue empty.
  void begin(std::size_t vertexCount);

  bool visited(Vertex vertex) const { return entries_[vertex].search == search_; }
  // The vertex's entry, which must be visited.
  Entry& entry(Vertex vertex) { return entries_[vertex]; }
  // Marks the vertex visited with its first distance, estimate and predecessor, and
  // queues it.
  void visit(Vertex vertex, double distance, double estimate, Vertex predecessor);
  // Gives a visited vertex a lower distance and a new predecessor, and (re)queues it.
  void lower(Vertex vertex, double distance, Vertex predecessor);

  bool queueEmpty() const { return queue_.empty(); }
  // Takes the vertex of the least key from the queue.
  Vertex pop();

 private:
  struct Queued {
    double key;
    Vertex vertex;
  };
  void moveUp(std::uint32_t position);
  void moveDown();
  void place(std::uint32_t position, const Queued& queued) {
    queue_[position] = queued;
    entries_[queued.vertex].queuePosition = position;
  }

  std::vector<Entry> entries_;
  std::vector<Queued> queue_;
  std::uint32_t search_ = 0;
};

}  // namespace corvella
