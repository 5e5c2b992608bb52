/*
 * Exercises HXMemoryCache through its calls and through the two notifications that make it clear
 * itself. The fixture fills a cache with three entries, two under key-one and one under key-two,
 * and puts a recorder where the cache would clear the location index's tables. The tests then set
 * an API key or leave it unset, post a notification, and look at the remaining keys and the
 * recorded call straight after, so the clearing has to run before post returns. The API key in
 * force at the moment of the post decides what survives.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Private/data/caches/HXMemoryCache.h"
#include "tests/data/caches/caches_test_folder.h"
#include "tests/data/services/test_services.h"

using namespace corvella;

namespace platform = corvella::platform;

namespace {

struct Record {
  int value = 0;
};

// The location-source index's tables as the memory cache clears them.
struct RecordingTables {
  std::vector<std::string> calls;
};

class MemoryCacheTest : public CachesTest {
 protected:
  void SetUp() override {
    CachesTest::SetUp();
    fill();
  }
  // A new cache with entries of two API keys, and a new recorder of the index clearing.
  void fill() {
    // Assigning drops the fixture's hold on the previous cache, so after a second fill one post
    // still gives one recorded call.
    cache = HXMemoryCache::create();
    tables = std::make_shared<RecordingTables>();
    // The callback owns a reference to this recorder, which therefore stays valid after a later
    // fill replaces the member.
    corvella::testing::installServices([tables = tables](HXServices& services) {
      services.locations.clearKeyScopedTables = [tables](const std::optional<std::string>& keptApiKey) {
        tables->calls.push_back(keptApiKey ? "except " + *keptApiKey : "all");
      };
    });
    for (const char* key : {"https://api.example/sync/venues?solutionId=key-one&lr=en",
                            "https://api.example/sync/venues?solutionId=key-two&lr=en",
                            "https://api.example/sync/buildings?solutionId=key-one&lr=en"}) {
      cache->setObject(std::make_shared<Record>(Record{1}), key);
    }
  }
  std::shared_ptr<HXMemoryCache> cache;
  std::shared_ptr<RecordingTables> tables;
};

TEST_F(MemoryCacheTest, StoresTypedObjectsByKey) {
  const std::string key = "https://api.example/sync/venues?solutionId=key-one&lr=en";
  // Stops the test here if the entry is missing, because the next line dereferences the pointer.
  ASSERT_TRUE(cache->objectForKeyAs<Record>(key));
  EXPECT_EQ(cache->objectForKeyAs<Record>(key)->value, 1);
  EXPECT_EQ(cache->objectForKeyAs<int>(key), nullptr) << "another type reads as nothing";
  cache->removeObjectForKey(key);
  EXPECT_EQ(cache->objectForKeyAs<Record>(key), nullptr);
  EXPECT_FALSE(cache->objectForKey("missing").has_value());
}

TEST_F(MemoryCacheTest, MemoryWarningWithoutAnApiKeyEmptiesEverything) {
  // No API key is set in this test, so there is nothing to keep: the callback gets no key and
  // records "all".
  platform::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
  EXPECT_TRUE(cache->allKeys().empty());
  EXPECT_EQ(tables->calls, std::vector<std::string>{"all"});
}

TEST_F(MemoryCacheTest, ClearingKeepsOnlyTheCurrentKeysEntries) {
  for (const char* notification :
       {"UIApplicationDidReceiveMemoryWarningNotification", "HXRequestClearCacheMemoryNotification"}) {
    fill();
    state->setAPIKey("key-one");
    platform::NotificationCenter::defaultCenter().post(notification);
    // The comparison depends on order: buildings is expected before venues although fill stored
    // venues first.
    EXPECT_EQ(cache->allKeys(),
              (std::vector<std::string>{"https://api.example/sync/buildings?solutionId=key-one&lr=en",
                                        "https://api.example/sync/venues?solutionId=key-one&lr=en"}))
        << notification;
    EXPECT_EQ(tables->calls, std::vector<std::string>{"except key-one"}) << notification;
  }
}

// Sync URLs carry the key percent-encoded; a key with reserved characters keeps its
// entries all the same.
TEST_F(MemoryCacheTest, AKeyWithReservedCharactersKeepsItsEntries) {
  // In a URL the bar becomes %7C and the space %20. An entry survives with the key in encoded
  // form, as a query value or as a path component, and also with the key as plain text in another
  // parameter.
  state->setAPIKey("ab|cd e");
  const auto urls = {"https://api.example/sync/venues?solutionId=ab%7Ccd%20e&lr=en",
                     "https://api.example/ab%7Ccd%20e/api/booking",
                     "https://api.example/sync/venues?lr=ab|cd e"};
  for (const char* url : urls) cache->setObject(std::make_shared<Record>(Record{2}), url);
  platform::NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
  auto kept = cache->allKeys();
  std::sort(kept.begin(), kept.end());
  // The three entries from fill contain neither form of the key, so they must be gone and only
  // these URLs remain.
  std::vector<std::string> expected(urls.begin(), urls.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
}

TEST_F(MemoryCacheTest, ANewInstanceStartsEmptyAndAReleasedOneStopsListening) {
  auto second = HXMemoryCache::create();
  EXPECT_TRUE(second->allKeys().empty());
  second->setObject(std::make_shared<Record>(), "kept");
  cache.reset();  // the first instance's registrations go with it
  // The entry's own name contains this API key, which is why it survives the clearing.
  state->setAPIKey("kept");
  platform::NotificationCenter::defaultCenter().post("HXRequestClearCacheMemoryNotification");
  EXPECT_EQ(second->allKeys(), std::vector<std::string>{"kept"});
}

}  // namespace
