#pragma once
// What the provider tests share: a sandboxed platform, a process memory cache, the entry
// class's API key, offline switch and stored language as the services give them, a session for
// the downloads, and files written the way a data set and the application's resources
// lay them out.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXFileCache.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXMemoryCache.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Public/data/base/HXLanguageStore.h"
#include "platform/dispatch/main_loop.h"
#include "platform/storage/file_system.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {

// What a test heard, in order, from any thread; and whether any of it came off the main
// thread.
class HeardEvents {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    offMain_ |= !platform::isMainThread();
    events_.push_back(std::move(event));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
  bool offMain() const {
    std::lock_guard lock(mutex_);
    return offMain_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  bool offMain_ = false;
};

// The entry class's state as a test sets it.
struct EntryClassState {
  std::atomic<bool> offline{false};
  std::string apiKey;
};

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HXOfflineBundleHelper::resetForTesting();
    // As the entry class does: a URL of any of the service's hosts lands in one file.
    HXFileCache::setCacheKeyGenerator(std::make_shared<HXFileCacheUrlSanitizingKeyGenerator>());
    api->setSessionToken("session");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setUseFixedBackendUrl(false);
    installServices([this](HXServices& services) {
      services.content.memoryCache = memoryCache;
      services.backend.loopbackBackendsAllowed = true;
      services.entryClass.offlineMode = [state = state] { return state->offline.load(); };
      services.entryClass.apiKey = [state = state] {
        return state->apiKey.empty() ? std::nullopt : std::optional<std::string>(state->apiKey);
      };
      services.entryClass.language = [] { return cr_getLanguage(); };
    });
  }
  void TearDown() override {
    EXPECT_TRUE(platform.settle());
    HXServices::reset();
    api->setSessionToken("");
    HXOfflineBundleHelper::resetForTesting();
    HXFileCache::setCacheKeyGenerator(nullptr);
  }

  // Writes the data set's file for the URL, with the attributes a download leaves.
  std::filesystem::path storeInDataSet(const std::string& url, const std::string& dataSetId,
                                       const std::string& content,
                                       const std::optional<std::string>& lastModified = std::nullopt) {
    const std::filesystem::path file = *HXDataSetPaths::pathForCachingUrl(url, dataSetId);
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(platform::fsx::writeAtomically(file, content));
    xattr_setDownloadUrl(file, url);
    if (lastModified) xattr_setLastModified(file, lastModified);
    return file;
  }
  // Writes the application's offline resources of `solutionId` with one file.
  void storeInResources(const std::string& solutionId, const std::string& fileName,
                        const std::string& content) {
    const auto res = environment.paths().appResourcesDirectory / "res";
    std::filesystem::create_directories(res);
    EXPECT_TRUE(platform::fsx::writeAtomically(res / "cr_sync_solutionid.json",
                                               R"({"solutionId":")" + solutionId + R"("})"));
    EXPECT_TRUE(platform::fsx::writeAtomically(res / fileName, content));
    HXOfflineBundleHelper::resetForTesting();
  }

  TestPlatform platform;
  TestEnvironment environment;
  std::shared_ptr<HXCRAPI> api = HXCRAPI::sharedInstance();
  std::shared_ptr<HXMemoryCache> memoryCache = HXMemoryCache::create();
  std::shared_ptr<EntryClassState> state = std::make_shared<EntryClassState>();
};

}  // namespace corvella::testing
