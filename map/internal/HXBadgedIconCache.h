#pragma once
// The process-wide table of badged icons. An image is found only under an equal
// configuration drawn at the same screen scale (the configuration's hash picks the slot,
// the whole configuration is compared), so two configurations never share an image. It
// keeps at most kByteLimit bytes of pixels, dropping the images used longest ago first,
// and empties itself on a memory warning. Safe from any thread.
#include <cstddef>
#include <memory>

#include "Public/data/records/HXRecordImage.h"
#include "map/internal/HXBoundedImageCache.h"
#include "map/markers/HXBadgedIconConfiguration.h"
#include "platform/foundation/export.h"
#include "platform/foundation/notification_center.h"

namespace corvella {

class CORVELLA_EXPORT HXBadgedIconCache {
 public:
  static constexpr std::size_t kByteLimit = 16u << 20;

  // The table of the process, made on first use.
  static HXBadgedIconCache& shared();

  HXImagePtr get(const HXBadgedIconConfiguration& configuration, double screenScale);
  void set(const HXBadgedIconConfiguration& configuration, double screenScale, HXImagePtr image);
  // Removes every image (the memory warning's action).
  void clear();
  std::size_t count() const;

 private:
  HXBadgedIconCache();

  struct Key {
    HXBadgedIconConfiguration configuration;
    double screenScale;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  HXBoundedImageCache<Key, KeyHash> images_{kByteLimit};
  platform::ObserverToken memoryWarning_;
};

}  // namespace corvella
