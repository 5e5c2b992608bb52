/*
 * Turns an item's text into a file name, hashing it either as it stands or after HXCRAPI has
 * normalised it.
 */
#include "Private/data/caches/HXFileCacheKeyGenerator.h"

#include "Private/data/backend/HXCRAPI.h"
#include "platform/foundation/text.h"

namespace corvella {

std::optional<std::string> HXFileCacheHashKeyGenerator::cacheKeyFromItemid(
    const std::optional<std::string>& itemId) const {
  if (!itemId) return std::nullopt;
  return std::to_string(corvella::platform::stableHash64(*itemId));
}

std::optional<std::string> HXFileCacheUrlSanitizingKeyGenerator::cacheKeyFromItemid(
    const std::optional<std::string>& itemId) const {
  // Has to come before *itemId is read below; the base class checks too late for that.
  if (!itemId) return std::nullopt;
  return HXFileCacheHashKeyGenerator::cacheKeyFromItemid(
      HXCRAPI::sharedInstance()->urlByNormalizingCorvellaBackendUrls(*itemId));
}

}  // namespace corvella
