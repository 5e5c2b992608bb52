/*
 * Holds one process-wide set of image functions behind a mutex and forwards size and decode
 * requests to it.
 */
#include "platform/mapkit/map_image.h"

#include <mutex>

namespace corvella::platform {

namespace {
std::mutex supportMutex;
MapImageSupport installedSupport;

// Returns a copy so that the functions run outside the lock: a slow decode does not hold up other
// threads.
MapImageSupport currentSupport() {
  std::lock_guard lock(supportMutex);
  return installedSupport;
}
}  // namespace

void setMapImageSupport(MapImageSupport support) {
  std::lock_guard lock(supportMutex);
  installedSupport = std::move(support);
}

Size mapImageSize(const Image& image) {
  const auto support = currentSupport();
  return support.sizeInPoints ? support.sizeInPoints(image) : Size{};
}

std::shared_ptr<Image> decodeMapImage(const Bytes& bytes) {
  const auto support = currentSupport();
  return support.decode ? support.decode(bytes) : nullptr;
}

}  // namespace corvella::platform
