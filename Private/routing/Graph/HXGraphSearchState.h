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
#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvella {

class HXGraphSearchState {
 public:
  using Vertex = std::uint32_t;
  static constexpr std::uint32_t kNotQueued = 0xffffffffu;

  // Starts a search over `vertexCount` vertices: every vertex unvisited, the queue empty.
  void begin(std::size_t vertexCount);

  bool visited(Vertex vertex) const { return entries_[vertex].search == search_; }
  // The distance and the predecessor of a visited vertex.
  double distance(Vertex vertex) const { return entries_[vertex].distance; }
  Vertex predecessor(Vertex vertex) const { return predecessors_[vertex]; }
  // Marks the vertex visited with its first distance, estimate and predecessor, and
  // queues it. A search without estimate (kEstimated false) keeps none: its keys are the
  // distances.
  template <bool kEstimated>
  void visit(Vertex vertex, double distance, double estimate, Vertex predecessor);
  // Gives a visited vertex a lower distance and a new predecessor, and (re)queues it.
  template <bool kEstimated>
  void lower(Vertex vertex, double distance, Vertex predecessor);

  bool queueEmpty() const { return queue_.empty(); }
  // Takes the vertex of the least key from the queue.
  Vertex pop();

 private:
  // What every step of the search reads, kept small: 16 bytes a vertex.
  struct Entry {
    double distance;
    std::uint32_t queuePosition;
    std::uint32_t search;
  };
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

  static constexpr std::uint32_t kArity = 4;

  std::vector<Entry> entries_;
  // Written when a vertex is visited or lowered, read only when the path is taken back or
  // a key is made again.
  std::vector<Vertex> predecessors_;
  std::vector<double> estimates_;
  std::vector<Queued> queue_;
  std::uint32_t search_ = 0;
};

// The operations of the search's inner loop, inline so that the search compiles as one
// loop.
template <bool kEstimated>
inline void HXGraphSearchState::visit(Vertex vertex, double distance, double estimate, Vertex predecessor) {
  entries_[vertex] = Entry{distance, kNotQueued, search_};
  predecessors_[vertex] = predecessor;
  if constexpr (kEstimated) estimates_[vertex] = estimate;
  const auto position = static_cast<std::uint32_t>(queue_.size());
  queue_.push_back({distance + estimate, vertex});
  entries_[vertex].queuePosition = position;
  moveUp(position);
}

template <bool kEstimated>
inline void HXGraphSearchState::lower(Vertex vertex, double distance, Vertex predecessor) {
  Entry& entry = entries_[vertex];
  entry.distance = distance;
  predecessors_[vertex] = predecessor;
  const Queued queued{kEstimated ? distance + estimates_[vertex] : distance, vertex};
  if (entry.queuePosition == kNotQueued) {
    // Taken before with a longer way: only an estimate that is not consistent lets that
    // happen, and the vertex is looked at again.
    entry.queuePosition = static_cast<std::uint32_t>(queue_.size());
    queue_.push_back(queued);
  } else {
    queue_[entry.queuePosition] = queued;
  }
  moveUp(entry.queuePosition);
}

inline HXGraphSearchState::Vertex HXGraphSearchState::pop() {
  const Vertex top = queue_.front().vertex;
  entries_[top].queuePosition = kNotQueued;
  if (queue_.size() == 1) {
    queue_.pop_back();
  } else {
    place(0, queue_.back());
    queue_.pop_back();
    moveDown();
  }
  return top;
}

inline void HXGraphSearchState::moveUp(std::uint32_t position) {
  const Queued moving = queue_[position];
  while (position > 0) {
    const std::uint32_t parent = (position - 1) / kArity;
    if (!(moving.key < queue_[parent].key)) break;
    place(position, queue_[parent]);
    position = parent;
  }
  place(position, moving);
}

inline void HXGraphSearchState::moveDown() {
  const auto size = static_cast<std::uint32_t>(queue_.size());
  const Queued moving = queue_[0];
  std::uint32_t position = 0;
  for (;;) {
    const std::uint32_t first = position * kArity + 1;
    if (first >= size) break;
    const std::uint32_t last = std::min(first + kArity, size);
    std::uint32_t smallest = first;
    for (std::uint32_t child = first + 1; child < last; ++child)
      if (queue_[child].key < queue_[smallest].key) smallest = child;
    if (!(queue_[smallest].key < moving.key)) break;
    place(position, queue_[smallest]);
    position = smallest;
  }
  place(position, moving);
}

}  // namespace corvella
