// Debug texts of a route graph and the snapshot of its adjacency, shared by all graphs.

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "Private/routing/Graph/HXGraph.h"
#include "platform/foundation/mutex.h"

namespace corvella {
namespace {

// The optional tells two states apart: no value means that no snapshot has been taken, an empty
// list is the snapshot of a graph without nodes. Both the fill and the comparison depend on this.
struct AdjacencySnapshot {
  platform::Mutex mutex;  // texts
  std::optional<std::vector<std::string>> texts CORVELLA_GUARDED_BY(mutex);
};

AdjacencySnapshot& adjacencySnapshot() {
  static AdjacencySnapshot snapshot;
  return snapshot;
}

std::vector<std::string> adjacencyTexts(const HXGraph::NodeList& nodes) {
  std::vector<std::string> texts;
  texts.reserve(nodes.size());
  for (const auto& node : nodes) texts.push_back(HXGraph::createAdjacentStateFromNode(*node));
  return texts;
}

}  // namespace

void HXGraph::forgetDebugGraphAdjacentState() {
  auto& snapshot = adjacencySnapshot();
  platform::MutexLock lock(snapshot.mutex);
  snapshot.texts.reset();
}

// Fills the snapshot only while there is none, so the first graph to ask sets the state that later
// calls are compared with, until forgetDebugGraphAdjacentState() drops it.
void HXGraph::initDebugGraphAdjacentStateIfNeeded() const {
  auto& snapshot = adjacencySnapshot();
  platform::MutexLock lock(snapshot.mutex);
  if (!snapshot.texts) snapshot.texts = adjacencyTexts(nodes_);
}

// Compares by position in the node list. The fill comes before the lock because it takes the same
// mutex itself.
std::vector<std::string> HXGraph::debugGraphAdjacentStateChanges() const {
  initDebugGraphAdjacentStateIfNeeded();
  const auto now = adjacencyTexts(nodes_);
  auto& snapshot = adjacencySnapshot();
  platform::MutexLock lock(snapshot.mutex);
  std::vector<std::string> changes;
  for (std::size_t i = 0; i < now.size(); ++i) {
    // A node beyond the snapshot's end counts as having had an empty text: with 2 texts kept and 3
    // nodes now, the third is compared with an empty string. Texts the snapshot has beyond the
    // present nodes are not reported.
    const std::string before = i < snapshot.texts->size() ? (*snapshot.texts)[i] : std::string();
    if (before != now[i]) changes.push_back(before + " changed to " + now[i]);
  }
  return changes;
}

std::string HXGraph::debugDescription() const {
  std::string text =
      "<HXGraph " + hxGeometryAddressText(this) + ": " + std::to_string(nodes_.size()) + " nodes\n  Nodes[]";
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    text += "\n  [" + std::to_string(i) + "] " + nodes_[i]->debugDescription();
  return text + "\n>";
}

}  // namespace corvella
