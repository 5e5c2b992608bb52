#include "map/internal/HXImageIdentity.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "Public/data/records/HXImageExtensions.h"
#include "platform/foundation/mutex.h"
#include "platform/graphics/image.h"

namespace corvella {

namespace {

// Pixel hashes of living images. An entry whose image has gone may be met by a new image
// at the same address: the weak pointer tells them apart.
struct HashMemo {
  platform::Mutex mutex;  // pruneAt, hashes
  // Entries of gone images are dropped when the table reaches this size, which then
  // doubles the living entries' count, so that pruning stays rare.
  std::size_t pruneAt CORVELLA_GUARDED_BY(mutex) = 4096;
  std::unordered_map<const platform::Image*, std::pair<std::weak_ptr<platform::Image>, std::uint64_t>> hashes
      CORVELLA_GUARDED_BY(mutex);
};

HashMemo& memo() {
  static HashMemo* memo = new HashMemo();  // used by caches that live for the process
  return *memo;
}

std::uint64_t pixelHashOf(const HXImagePtr& image) {
  auto& m = memo();
  {
    platform::MutexLock lock(m.mutex);
    const auto found = m.hashes.find(image.get());
    if (found != m.hashes.end() && found->second.first.lock() == image) return found->second.second;
  }
  const std::uint64_t hash = hx_fnvHash(*image);
  platform::MutexLock lock(m.mutex);
  if (m.hashes.size() >= m.pruneAt) {
    std::erase_if(m.hashes, [](const auto& entry) { return entry.second.first.expired(); });
    m.pruneAt = std::max<std::size_t>(4096, 2 * m.hashes.size());
  }
  m.hashes[image.get()] = {image, hash};
  return hash;
}

}  // namespace

HXImageIdentity hx_imageIdentity(const HXImagePtr& image) {
  if (!image) return {};
  return {pixelHashOf(image), image->pixelWidth(), image->pixelHeight(), image->scale()};
}

}  // namespace corvella
