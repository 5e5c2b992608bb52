#pragma once
// A backend access object of its own per test, over a sandboxed platform, with a
// loopback server standing for the production backend's gateway.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/services/HXServices.h"
#include "platform/storage/user_defaults.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

// The entry class's offline switch as a test sets it.
struct SessionTestState {
  std::atomic<bool> offline{false};
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process-wide object keeps its own URL and stays out of these tests' way.
    HXCRAPI::sharedInstance()->setUseFixedBackendUrl(true);
    HXServices services;
    services.backend.loopbackBackendsAllowed = true;
    services.backend.endpoints.productionApiUrl = gateway.baseUrl();
    services.backend.endpoints.regionalApiUrls = {};
    services.backend.endpoints.serviceDomain = "corvella.example";
    services.entryClass.apiKey = [] { return std::optional<std::string>("KEY"); };
    services.entryClass.offlineMode = [state = state] { return state->offline.load(); };
    services.entryClass.onError = [this](const HXError& error) {
      std::lock_guard lock(mutex);
      delegateErrors.push_back(error.code);
    };
    HXServices::install(std::move(services));
  }
  void TearDown() override {
    platform.settle();
    HXServices::reset();
  }

  // A fresh backend access object over the test's environment and defaults.
  std::shared_ptr<HXCRAPI> makeApi() {
    auto api = std::make_shared<HXCRAPI>();
    api->setUseFixedBackendUrl(false);
    return api;
  }
  corvella::platform::UserDefaults& defaults() { return corvella::platform::UserDefaults::standard(); }
  std::vector<std::int64_t> errorsToldToDelegate() {
    std::lock_guard lock(mutex);
    return delegateErrors;
  }

  corvella::testing::TestPlatform platform;
  corvella::testing::TestEnvironment environment;
  corvella::testing::LoopbackServer gateway;
  std::shared_ptr<SessionTestState> state = std::make_shared<SessionTestState>();
  std::mutex mutex;
  std::vector<std::int64_t> delegateErrors;
};
