#pragma once
// The rooms of a route network's permanent nodes, found once and kept with the network,
// so that a route looks up through the location service only the nodes no route has
// passed yet (and its own temporary nodes).
//
// Rooms are kept under the location service's revision they were found with
// (HXServices locationsRevision): a request that reads another revision finds nothing
// kept, and keeping rooms under a new revision drops the old ones. Safe from any thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "Private/routing/Graph/HXGraph.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXLocation;
class HXRouteNetwork;

class HXNodeRoomCache {
 public:
  // Keeps rooms for nodes with ids below `permanentNodes`.
  explicit HXNodeRoomCache(std::uint64_t permanentNodes);

  // The cache of the network, made on first use; it goes with the network, so a network
  // that replaces it starts empty.
  static std::shared_ptr<HXNodeRoomCache> forNetwork(const std::shared_ptr<HXRouteNetwork>& network);

  // For each node, its room kept under `revision` (none: the node has no room) in
  // `rooms`, and in `missing` the positions of the nodes with nothing kept.
  void lookup(const HXGraph::NodeList& nodes, std::uint64_t revision,
              std::vector<std::shared_ptr<HXLocation>>& rooms, std::vector<std::size_t>& missing) const;
  // Keeps the rooms found under `revision` for the nodes at the positions `found`.
  void keep(const HXGraph::NodeList& nodes, const std::vector<std::size_t>& found,
            const std::vector<std::shared_ptr<HXLocation>>& rooms, std::uint64_t revision);

 private:
  struct Kept {
    bool known = false;
    std::shared_ptr<HXLocation> room;
  };

  mutable platform::Mutex mutex_;  // the fields below
  std::uint64_t revision_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::vector<Kept> byNode_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
