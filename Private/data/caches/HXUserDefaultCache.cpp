/*
 * Keeps strings in the standard user defaults under keys that share one prefix, which lets
 * clearCache find the SDK's entries among the application's own. Writing and reading both pass
 * through userDefaultsKeyForCacheKey, so "language" and "cr-language" reach the same entry.
 */
#include "Private/data/caches/HXUserDefaultCache.h"

#include <cstddef>

#include "platform/storage/user_defaults.h"

namespace corvella {

namespace {

constexpr std::size_t kMaxUtf16Units = 20000000;

// The length of a UTF-8 text in UTF-16 code units: characters beyond the basic plane
// (four-byte sequences) take two.
std::size_t utf16Length(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    // Counting lead bytes is enough: "é" (C3 A9) adds one unit, an emoji (F0 9F 98 80) adds two.
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string HXUserDefaultCache::userDefaultsKeyForCacheKey(const std::string& cacheKey) {
  return startsWith(cacheKey, "cr-") ? cacheKey : "cr-" + cacheKey;
}

void HXUserDefaultCache::setString(const std::optional<std::string>& string, const std::string& cacheKey) {
  auto& defaults = corvella::platform::UserDefaults::standard();
  const auto key = userDefaultsKeyForCacheKey(cacheKey);
  if (!string) {
    defaults.remove(key);
  } else if (utf16Length(*string) < kMaxUtf16Units) {
    defaults.set(key, *string);
  }
}

std::optional<std::string> HXUserDefaultCache::getStringFromCache(const std::string& cacheKey) {
  return corvella::platform::UserDefaults::standard().string(userDefaultsKeyForCacheKey(cacheKey));
}

void HXUserDefaultCache::clearCache() {
  auto& defaults = corvella::platform::UserDefaults::standard();
  for (const auto& key : defaults.keys()) {
    // "cr-language" is matched whole, so a longer key that begins with it is removed, while the
    // validity records are kept by prefix.
    if (startsWith(key, "cr-") && !startsWith(key, "cr-apikeyvalid-") && key != "cr-language")
      defaults.remove(key);
  }
}

}  // namespace corvella
