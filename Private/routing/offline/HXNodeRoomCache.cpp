/*
 * Remembers the room of each permanent node, in one cache per network that a process-wide map
 * hands out. A caller asks lookup for what is kept, finds the rest itself and gives it to keep
 * under the same revision. Entries are indexed by node id in a vector sized at construction, so
 * higher ids count as missing.
 */
#include "Private/routing/offline/HXNodeRoomCache.h"

#include <map>

#include "Private/routing/network/HXRouteNetwork.h"

namespace corvella {
namespace {

struct NetworkCache {
  // Weak, so that the map does not keep a network alive. It also shows whether an entry found by
  // address still belongs to the same network.
  std::weak_ptr<HXRouteNetwork> network;
  std::shared_ptr<HXNodeRoomCache> cache;
};

platform::Mutex cachesMutex;  // caches
std::map<const HXRouteNetwork*, NetworkCache> caches CORVELLA_GUARDED_BY(cachesMutex);

}  // namespace

HXNodeRoomCache::HXNodeRoomCache(std::uint64_t permanentNodes) : byNode_(permanentNodes) {}

std::shared_ptr<HXNodeRoomCache> HXNodeRoomCache::forNetwork(const std::shared_ptr<HXRouteNetwork>& network) {
  if (!network || !network->graph()) return nullptr;
  platform::MutexLock lock(cachesMutex);
  auto& entry = caches[network.get()];
  // A network made where a dropped one stood gets a cache of its own.
  if (!entry.cache || entry.network.lock() != network) {
    // The entry just created for a new key has an empty weak pointer and is erased here too. The
    // reference `entry` may then dangle, so the map is indexed again below.
    std::erase_if(caches, [](const auto& kept) { return kept.second.network.expired(); });
    auto made = std::make_shared<HXNodeRoomCache>(network->graph()->nodeIdForFirstTemporaryGraphNode());
    caches[network.get()] = NetworkCache{network, made};
    return made;
  }
  return entry.cache;
}

void HXNodeRoomCache::lookup(const HXGraph::NodeList& nodes, std::uint64_t revision,
                             std::vector<std::shared_ptr<HXLocation>>& rooms,
                             std::vector<std::size_t>& missing) const {
  rooms.assign(nodes.size(), nullptr);
  missing.clear();
  platform::MutexLock lock(mutex_);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // A null node gets the first id out of range and so lands in `missing`.
    const auto id = nodes[i] ? nodes[i]->nodeId() : byNode_.size();
    if (revision == revision_ && id < byNode_.size() && byNode_[id].known) {
      rooms[i] = byNode_[id].room;
    } else {
      missing.push_back(i);
    }
  }
}

void HXNodeRoomCache::keep(const HXGraph::NodeList& nodes, const std::vector<std::size_t>& found,
                           const std::vector<std::shared_ptr<HXLocation>>& rooms, std::uint64_t revision) {
  platform::MutexLock lock(mutex_);
  if (revision != revision_) {
    revision_ = revision;
    for (auto& kept : byNode_) kept = {};
  }
  for (const auto i : found) {
    const auto id = nodes[i] ? nodes[i]->nodeId() : byNode_.size();
    // {true, nullptr} records that the node has no room, which differs from not knowing.
    if (id < byNode_.size()) byNode_[id] = {true, rooms[i]};
  }
}

}  // namespace corvella
