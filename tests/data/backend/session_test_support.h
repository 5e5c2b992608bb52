#pragma once
// A backend access object of its own per test, over a sandboxed platform, with a
// loopback server standing for the production backend's gateway.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Private/data/backend/HXBackendUrlPolicy.h"
#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/backend/HXServiceEndpoints.h"
#include "Private/data/services/HXEntryClassState.h"
#include "platform/storage/user_defaults.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;

class SessionTestState final : public HXEntryClassState {
 public:
  std::optional<std::string> getCorvellaAPIKey() const override { return "KEY"; }
  bool getOfflineMode() const override { return offline; }
  std::atomic<bool> offline{false};
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process-wide object keeps its own URL and stays out of these tests' way.
    HXCRAPI::sharedInstance()->setUseFixedBackendUrl(true);
    HXSetLoopbackBackendsAllowed(true);
    auto endpoints = HXServiceEndpoints::builtIn();
    endpoints.productionApiUrl = gateway.baseUrl();
    endpoints.regionalApiUrls = {};
    endpoints.serviceDomain = "corvella.example";
    HXServiceEndpoints::setCurrent(endpoints);
    HXEntryClassState::install(state);
    HXDataProvider::setErrorDelegate([this](const HXError& error) {
      std::lock_guard lock(mutex);
      delegateErrors.push_back(error.code);
    });
  }
  void TearDown() override {
    platform.settle();
    HXDataProvider::setErrorDelegate({});
    HXEntryClassState::install(nullptr);
    HXServiceEndpoints::reset();
    HXSetLoopbackBackendsAllowed(false);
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
