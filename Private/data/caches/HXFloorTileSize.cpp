/*
 * Keeps one process-wide number in an atomic, so threads share it without a lock.
 */
#include "Private/data/caches/HXFloorTileSize.h"

#include <atomic>

namespace corvella {

namespace {
std::atomic<int> floorTileSize{256};
}

int HXFloorTileSize::tileSize() { return floorTileSize.load(); }

void HXFloorTileSize::setTileSize(int size) { floorTileSize.store(size); }

}  // namespace corvella
