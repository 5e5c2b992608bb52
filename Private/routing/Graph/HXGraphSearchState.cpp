#include "Private/routing/Graph/HXGraphSearchState.h"

#include <algorithm>

namespace corvella {
namespace {

constexpr std::uint32_t kArity = 4;

}  // namespace

void HXGraphSearchState::begin(std::size_t vertexCount) {
  // A graph gains a few temporary vertices per request: room for them is made once.
  if (entries_.size() < vertexCount) {
    entries_.reserve(vertexCount + 64);
    entries_.resize(vertexCount, Entry{0, 0, 0, kNotQueued, 0});
  }
  queue_.clear();
  if (++search_ == 0) {
    // The count came round: entries of long ago must not read as this search's.
    for (auto& entry : entries_) entry.search = 0;
    search_ = 1;
  }
}

void HXGraphSearchState::visit(Vertex vertex, double distance, double estimate, Vertex predecessor) {
  entries_[vertex] = Entry{distance, estimate, predecessor, kNotQueued, search_};
  const auto position = static_cast<std::uint32_t>(queue_.size());
  queue_.push_back({distance + estimate, vertex});
  entries_[vertex].queuePosition = position;
  moveUp(position);
}

void HXGraphSearchState::lower(Vertex vertex, double distance, Vertex predecessor) {
  Entry& entry = entries_[vertex];
  entry.distance = distance;
  entry.predecessor = predecessor;
  const Queued queued{distance + entry.estimate, vertex};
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

HXGraphSearchState::Vertex HXGraphSearchState::pop() {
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

void HXGraphSearchState::moveUp(std::uint32_t position) {
  const Queued moving = queue_[position];
  while (position > 0) {
    const std::uint32_t parent = (position - 1) / kArity;
    if (!(moving.key < queue_[parent].key)) break;
    place(position, queue_[parent]);
    position = parent;
  }
  place(position, moving);
}

void HXGraphSearchState::moveDown() {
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
