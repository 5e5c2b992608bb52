#pragma once
// Routing requests against loopback servers: one standing for the content backend (an
// open session, its base URL current), one for the map vendor's web services (the
// vendor's address a setting of the installed services). The entry class has the API key
// "KEY", the map-vendor key "ENTRY-KEY", the language "da" and an offline switch of the
// test's own; the clock is manual and the vendor's request history starts afresh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/services/HXServices.h"
#include "Private/routing/online/HXGoogleApiDataProvider.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRoutingProvider.h"
#include "platform/dispatch/main_loop.h"
#include "tests/data/services/test_services.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {

// What a route completion received, and where.
struct RouteOutcome {
  std::shared_ptr<HXRoute> route;
  std::optional<HXError> error;
  bool onMainThread = false;
};

// The code of the error kept as the cause of an error, or none.
inline std::optional<std::int64_t> underlyingCode(const HXError& error) {
  auto cause = error.errorInfo("NSUnderlyingError");
  return cause ? std::optional<std::int64_t>(cause->code) : std::nullopt;
}

class RoutingRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto api = HXCRAPI::sharedInstance();
    api->setSessionToken("session-1");
    api->setAccessToken("bearer-1");
    api->setSessionTokenRefreshError(std::nullopt);
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(backend.baseUrl());
    HXServices services;
    services.backend.loopbackBackendsAllowed = true;
    std::string vendorUrl = vendor.baseUrl();
    vendorUrl.pop_back();  // "http://127.0.0.1:<port>", as the build configures the real one
    services.backend.endpoints.mapVendorUrl = vendorUrl;
    services.entryClass.apiKey = [] { return std::optional<std::string>("KEY"); };
    services.entryClass.googleApiKey = [] { return std::optional<std::string>("ENTRY-KEY"); };
    services.entryClass.language = [] { return std::optional<std::string>("da"); };
    services.entryClass.offlineMode = [offline = offline] { return offline->load(); };
    HXServices::install(std::move(services));
    HXGoogleApiDataProvider::resetRequestHistory();
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionAuto);
  }

  void TearDown() override {
    platform.settle();
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionAuto);
    HXServices::reset();
    HXCRAPI::sharedInstance()->setSessionToken("");
    HXCRAPI::sharedInstance()->setAccessToken("");
  }

  // A completion that keeps its outcome in `outcome`.
  static HXRouteCompletion into(std::shared_ptr<std::optional<RouteOutcome>> outcome) {
    return [outcome](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
      EXPECT_FALSE(outcome->has_value()) << "a second completion";
      *outcome = RouteOutcome{std::move(route), std::move(error), corvella::platform::isMainThread()};
    };
  }

  // Pumps the main queue until the completion ran.
  RouteOutcome await(const std::shared_ptr<std::optional<RouteOutcome>>& outcome) {
    EXPECT_TRUE(platform.runMainUntil([&] { return outcome->has_value(); }));
    return outcome->value_or(RouteOutcome{});
  }

  TestPlatform platform;
  TestEnvironment environment;
  LoopbackServer backend;
  LoopbackServer vendor;
  std::shared_ptr<std::atomic<bool>> offline = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace corvella::testing
