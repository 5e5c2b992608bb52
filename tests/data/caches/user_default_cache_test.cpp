/*
 * Checks the string store that HXUserDefaultCache keeps in the user defaults. Callers pass short
 * names, which get a cr- prefix before they reach the defaults, and several tests read or write
 * the defaults directly to see the full name. The rest covers the length limit and which entries a
 * clearing leaves behind.
 */
#include <gtest/gtest.h>

#include "Private/data/caches/HXUserDefaultCache.h"
#include "platform/storage/user_defaults.h"
#include "tests/data/caches/caches_test_folder.h"

using namespace corvella;

namespace platform = corvella::platform;

namespace {

using UserDefaultCacheTest = CachesTest;

TEST_F(UserDefaultCacheTest, KeysGetThePrefixOnce) {
  // The prefix test is case-sensitive: CR-theme does not count as prefixed and becomes
  // cr-CR-theme. An empty name gives the bare prefix.
  const std::pair<std::string, std::string> cases[] = {
      {"cr-baseurl", "cr-baseurl"}, {"theme", "cr-theme"}, {"CR-theme", "cr-CR-theme"}, {"", "cr-"}};
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(HXUserDefaultCache::userDefaultsKeyForCacheKey(key), expected);
}

TEST_F(UserDefaultCacheTest, StringsRoundTripAndOtherKindsReadAsNothing) {
  HXUserDefaultCache::setString("dark", "theme");
  EXPECT_EQ(HXUserDefaultCache::getStringFromCache("theme"), "dark");
  EXPECT_EQ(platform::UserDefaults::standard().string("cr-theme"), "dark");
  HXUserDefaultCache::setString(std::nullopt, "theme");
  EXPECT_EQ(HXUserDefaultCache::getStringFromCache("theme"), std::nullopt);

  // Written past the cache under the full name; a number is not turned into text when read as a
  // string.
  platform::UserDefaults::standard().set("cr-count", std::int64_t{3});
  EXPECT_EQ(HXUserDefaultCache::getStringFromCache("count"), std::nullopt);
}

TEST_F(UserDefaultCacheTest, StringsOfTwentyMillionUtf16UnitsAreNotStored) {
  HXUserDefaultCache::setString("old", "big");
  // At exactly 20 000 000 units the store is refused and the earlier value stays, while 19 999 999
  // units are accepted below.
  HXUserDefaultCache::setString(std::string(20000000, 'x'), "big");
  EXPECT_EQ(HXUserDefaultCache::getStringFromCache("big"), "old");
  // Characters beyond the basic plane count twice: 9 999 999 of them are too long.
  std::string astral;
  // Each round adds one character of four UTF-8 bytes and two UTF-16 units, so the text ends at 20
  // 000 000 units.
  for (int i = 0; i < 10000000; ++i) astral += "\xF0\x9F\x98\x80";
  HXUserDefaultCache::setString(astral, "big");
  EXPECT_EQ(HXUserDefaultCache::getStringFromCache("big"), "old");
  HXUserDefaultCache::setString(std::string(19999999, 'x'), "big");
  EXPECT_EQ(HXUserDefaultCache::getStringFromCache("big")->size(), 19999999u);
}

TEST_F(UserDefaultCacheTest, ClearCacheKeepsLanguageKeyValidityAndVersion) {
  auto& defaults = platform::UserDefaults::standard();
  for (const char* key :
       {"cr-language", "cr-apikeyvalid-abc", "CR_VERSION", "cr-offline", "cr-default-language",
        "cr-languageX", "cr-baseurl", "cr-tileDataTimestamp-abc", "other"}) {
    defaults.set(key, "v");
  }
  // Of the names with the prefix, only the exact cr-language and those starting with
  // cr-apikeyvalid- stay, so cr-languageX goes. CR_VERSION and other lack the lower-case prefix
  // and are left alone.
  HXUserDefaultCache::clearCache();
  EXPECT_EQ(defaults.keys(),
            (std::vector<std::string>{"CR_VERSION", "cr-apikeyvalid-abc", "cr-language", "other"}));
}

}  // namespace
