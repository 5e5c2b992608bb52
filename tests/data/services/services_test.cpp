// The services object: the built-in behaviour until something is installed, whole
// objects installed and reset, snapshots that do not change under their readers.
#include <gtest/gtest.h>

#include "Private/data/services/HXServices.h"
#include "tests/data/services/test_services.h"

using namespace corvella;
using corvella::testing::ScopedServices;

namespace {

TEST(Services, BuiltInUntilInstalledAndAfterReset) {
  // Run before anything is installed and again after the reset, so both states are held to the
  // same expectations. The text passed in tells which run failed.
  auto check = [](const char* when) {
    const auto services = HXServices::current();
    EXPECT_EQ(HXServices::currentAPIKey(), std::nullopt) << when;
    EXPECT_FALSE(HXServices::currentOfflineMode()) << when;
    EXPECT_FALSE(services->entryClass.onError) << when;
    EXPECT_FALSE(services->content.currentSolution) << when;
    EXPECT_FALSE(services->displayRules) << when;
    EXPECT_FALSE(services->backend.loopbackBackendsAllowed) << when;
    EXPECT_EQ(services->backend.endpoints.productionApiUrl, HXServiceEndpoints::builtIn().productionApiUrl)
        << when;
  };
  check("before");
  {
    // Changes values of different kinds, callbacks, a flag and an address, so a reset that left
    // one of them behind would show in the second check.
    ScopedServices installed([](HXServices& services) {
      services.entryClass.apiKey = [] { return std::optional<std::string>("KEY"); };
      services.entryClass.offlineMode = [] { return true; };
      services.backend.loopbackBackendsAllowed = true;
      services.backend.endpoints.productionApiUrl = "http://127.0.0.1:1/";
    });
    EXPECT_EQ(HXServices::currentAPIKey(), "KEY");
    EXPECT_TRUE(HXServices::currentOfflineMode());
    EXPECT_TRUE(HXServices::current()->backend.loopbackBackendsAllowed);
  }
  // The closing brace above destroyed the ScopedServices, and its destructor did the reset.
  check("after the reset");
}

TEST(Services, AReaderKeepsItsSnapshotWhileANewObjectIsInstalled) {
  ScopedServices first([](HXServices& services) { services.entryClass.apiKey = [] { return "first"; }; });
  const auto snapshot = HXServices::current();
  // Installed without a scope of its own: the destructor of "first" resets to the built-in
  // services, whichever object is in place by then.
  corvella::testing::installServices(
      [](HXServices& services) { services.entryClass.apiKey = [] { return "second"; }; });
  // The snapshot shares ownership of the old object, so its callbacks stay usable after the
  // replacement.
  EXPECT_EQ(snapshot->entryClass.apiKey(), "first");
  EXPECT_EQ(HXServices::currentAPIKey(), "second");
}

}  // namespace
