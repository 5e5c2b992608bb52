#include "Private/routing/Graph/HXGraphSearchState.h"

namespace corvella {

void HXGraphSearchState::begin(std::size_t vertexCount) {
  // A graph gains a few temporary vertices per request: room for them is made once.
  if (entries_.size() < vertexCount) {
    entries_.reserve(vertexCount + 64);
    entries_.resize(vertexCount, Entry{0, kNotQueued, 0});
    predecessors_.reserve(vertexCount + 64);
    predecessors_.resize(vertexCount, 0);
    estimates_.reserve(vertexCount + 64);
    estimates_.resize(vertexCount, 0);
  }
  queue_.clear();
  if (++search_ == 0) {
    // The count came round: entries of long ago must not read as this search's.
    for (auto& entry : entries_) entry.search = 0;
    search_ = 1;
  }
}

}  // namespace corvella
