#pragma once
// What the entry-class tests share: a sandboxed platform and folders, the sample venue's
// loopback backend as the SDK's fixed backend, a reachability source the test controls
// (reachable unless told otherwise), the entry class as a new process finds it, a
// delegate recording its errors, and a count of the entry class's notifications.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/notification_center.h"
#include "tests/data/services/test_services.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/sample_venue_backend.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {

class RecordingDelegate : public HXCorvellaDelegate {
 public:
  void onError(const HXError& error) override {
    std::lock_guard lock(mutex_);
    codes_.push_back(error.code);
  }
  std::vector<std::int64_t> codes() const {
    std::lock_guard lock(mutex_);
    return codes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::int64_t> codes_;
};

class CorvellaTest : public ::testing::Test {
 protected:
  explicit CorvellaTest(SampleVenueBackend::Options options = {})
      : backend(std::make_unique<SampleVenueBackend>(std::move(options))) {}

  void SetUp() override {
    platform::setDefaultReachabilitySource(reachability);
    resetSharedReachabilityManagerForTesting();
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(backend->baseUrl());
    api->setUseFixedBackendUrl(true);
    api->setSessionToken("");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setAccessToken("");
    HXOfflineBundleHelper::resetForTesting();
    resetCorvellaForTesting();
    HXNetworkReachabilityManager::sharedManager()->startMonitoring();
    installServices([](HXServices& services) { services.backend.loopbackBackendsAllowed = true; });
    Corvella::setDelegate(delegate);
    for (const char* name : {HXRequestClearCacheMemoryNotification, HXRequestResetMapNotification,
                             kCorvellaAPIKeyInvalidNotification}) {
      observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, [this](const platform::Notification& n) {
            std::lock_guard lock(mutex);
            ++posted[n.name];
          }));
    }
  }
  void TearDown() override {
    EXPECT_TRUE(platform.settle());
    if (HasFailure())
      for (const auto& line : platform.logLines()) std::fprintf(stderr, "log: %s\n", line.c_str());
    observers.clear();
    resetCorvellaForTesting();
    HXServices::reset();
    resetSharedReachabilityManagerForTesting();
    platform::setDefaultReachabilitySource(nullptr);
    api->setUseFixedBackendUrl(false);
    api->setSessionToken("");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setAccessToken("");
    HXOfflineBundleHelper::resetForTesting();
  }

  int postedCount(const std::string& name) {
    std::lock_guard lock(mutex);
    return posted[name];
  }
  // Takes the sample's key without validation and waits until the SDK has settled.
  void provideSampleKey() {
    ASSERT_TRUE(Corvella::provideSolutionId(backend->apiKey()));
    ASSERT_TRUE(platform.settle());
  }
  // Monitoring starts again over flags that cannot be read: the network's state is unknown.
  void restartMonitoringWithTheNetworksStateUnknown() {
    reachability->setFlags(std::nullopt);
    resetSharedReachabilityManagerForTesting();
    HXNetworkReachabilityManager::sharedManager()->startMonitoring();
    ASSERT_TRUE(platform.settle());
    ASSERT_EQ(HXNetworkReachabilityManager::sharedManager()->networkReachabilityStatus(),
              HXNetworkReachabilityStatusUnknown);
  }
  // The entry class's completion: the values it was called with, and whether each call
  // came on the main thread.
  template <class T>
  struct Answers {
    std::vector<T> values;
    bool offMain = false;
    std::function<void(T)> callback() {
      return [this](T value) {
        offMain |= !platform::isMainThread();
        values.push_back(std::move(value));
      };
    }
  };

  TestPlatform platform;
  TestEnvironment environment;
  std::unique_ptr<SampleVenueBackend> backend;
  std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();
  std::shared_ptr<HXCRAPI> api = HXCRAPI::sharedInstance();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::mutex mutex;
  std::map<std::string, int> posted;
  std::vector<platform::ObserverToken> observers;
};

}  // namespace corvella::testing
