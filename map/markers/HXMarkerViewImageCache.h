#pragma once
// The process-wide table of drawn marker images by key (HXMarkerImageDescription's cache
// key), so that equal labels are drawn once. It keeps at most kByteLimit bytes of pixels,
// dropping the images used longest ago first, and empties itself when the application
// receives a memory warning. Safe from any thread.
#include <cstddef>
#include <string>

#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXMarkerViewImageCache {
 public:
  HXMarkerViewImageCache() = delete;

  // About 250 label images at scale 3, 2,000 at scale 1.
  static constexpr std::size_t kByteLimit = 64u << 20;

  // Makes the table and starts following memory warnings, once.
  static void setupCacheIfNeeded();
  static HXImagePtr getImageForKey(const std::string& key);
  // Stores the image under the key, replacing an earlier one.
  static void setImageForKey(HXImagePtr image, const std::string& key);
  // Empties the table (the memory warning's action).
  static void clearCache();

  static std::size_t count();
  static std::size_t byteCount();
};

}  // namespace corvella
