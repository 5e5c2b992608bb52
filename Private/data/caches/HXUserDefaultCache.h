#pragma once
// The SDK's entries in the user defaults: every key carries the prefix "cr-", and all of
// them but the API-key validity records and the chosen language are removed when the
// SDK finds that its version changed since the last run.
#include <optional>
#include <string>

namespace corvella {

class HXUserDefaultCache {
 public:
  // The key itself when it begins with "cr-" (case matters), else "cr-" + key.
  static std::string userDefaultsKeyForCacheKey(const std::string& cacheKey);
  // Stores a string shorter than 20000000 UTF-16 code units; a longer one is dropped and
  // the key keeps its value. nullopt removes the key.
  static void setString(const std::optional<std::string>& string, const std::string& cacheKey);
  // The value when it is a string; nullopt for none or a value of another kind.
  static std::optional<std::string> getStringFromCache(const std::string& cacheKey);
  // Removes every "cr-" key except "cr-language" and the "cr-apikeyvalid-" keys.
  static void clearCache();
};

}  // namespace corvella
