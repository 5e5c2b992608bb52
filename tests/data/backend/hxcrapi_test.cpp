// The backend access object: the choice of the base URL from the environment and the
// stored defaults, the service URLs, normalising and the proxy settings.
#include "Private/data/backend/HXCRAPI.h"

#include <gtest/gtest.h>

#include "Private/data/services/HXServices.h"
#include "platform/storage/user_defaults.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_environment.h"

using namespace corvella;

using corvella::platform::MapEnvironment;
using corvella::platform::UserDefaults;
using corvella::testing::TestEnvironment;
using corvella::testing::Variables;

namespace {

// The entry class as the URL builders see it, for one test.
class EntryClass {
 public:
  // The lambdas capture copies, because they run whenever a URL is built, long after the
  // constructor's parameters are gone. The defaults describe an entry class that names no language
  // and has no roles.
  EntryClass(std::optional<std::string> key, std::optional<std::string> language = std::nullopt,
             std::vector<std::string> roleIds = {}) {
    HXServices services;
    services.entryClass.apiKey = [key] { return key; };
    services.entryClass.language = [language] { return language; };
    // The role objects are made anew on each call and repeated ids are kept, so {"a", "b", "a"}
    // yields three roles. Merging duplicates is thus left to the URL builder, which one test
    // relies on.
    services.entryClass.userRoles = [roleIds] {
      std::vector<std::shared_ptr<HXUserRole>> roles;
      for (const auto& id : roleIds) roles.push_back(std::make_shared<HXUserRole>(id, "role " + id));
      return roles;
    };
    // The install is static and not tied to an HXCRAPI object, so it also reaches one that was
    // constructed earlier.
    HXServices::install(std::move(services));
  }
  // The destructor resets instead of putting earlier services back, so two of these must not
  // overlap: the end of the inner one would leave the outer one without its providers. Tests that
  // need two close the first in its own block.
  ~EntryClass() { HXServices::reset(); }
};

// Expected URLs are put together from the built-in endpoints, so a changed host there does not
// need a change in the cases here.
const HXServiceEndpoints kBuiltIn = HXServiceEndpoints::builtIn();

// Only the presence of a switch counts, not its value: "0", "" and "no" all turn one on. The
// development flag is kept apart from the base URL, so with dev and prod together the production
// URL is used while the flag stays true.
TEST(HXCRAPIBaseUrl, EnvironmentSwitchesApplyInOrderAndTheLastOnePresentWins) {
  const std::string stored = "https://api-eu." + kBuiltIn.serviceDomain + "/";
  struct Case {
    const char* name;
    Variables variables;
    bool storedUrl;
    std::string baseUrl;
    // Empty when no variable is set, and also when CORVELLA_API is set but empty. In the second
    // case the URL still counts as fixed and falls back to production, even though a stored URL
    // exists.
    std::string overrideUrl;
    bool fixed;
    bool dev;
  } cases[] = {
      {"nothing", {}, false, kBuiltIn.productionApiUrl, "", false, false},
      {"stored only", {}, true, stored, "", false, false},
      {"dev",
       {{"CORVELLA_USE_DEV_API", "0"}},
       true,
       kBuiltIn.developmentApiUrl,
       kBuiltIn.developmentApiUrl,
       true,
       true},
      {"staging",
       {{"CORVELLA_USE_STAGING_API", ""}},
       true,
       kBuiltIn.stagingApiUrl,
       kBuiltIn.stagingApiUrl,
       true,
       false},
      {"prod",
       {{"CORVELLA_USE_PROD_API", "no"}},
       true,
       kBuiltIn.productionApiUrl,
       kBuiltIn.productionApiUrl,
       true,
       false},
      {"dev then prod",
       {{"CORVELLA_USE_DEV_API", "1"}, {"CORVELLA_USE_PROD_API", "1"}},
       false,
       kBuiltIn.productionApiUrl,
       kBuiltIn.productionApiUrl,
       true,
       true},
      {"staging then api",
       {{"CORVELLA_USE_STAGING_API", "1"}, {"CORVELLA_API", "https://mine.test/"}},
       false,
       "https://mine.test/",
       "https://mine.test/",
       true,
       false},
      {"api without slash",
       {{"CORVELLA_API", "http://127.0.0.1:1"}},
       false,
       "http://127.0.0.1:1",
       "http://127.0.0.1:1",
       true,
       false},
      {"empty api", {{"CORVELLA_API", ""}}, true, kBuiltIn.productionApiUrl, "", true, false},
  };
  // The variables and the stored URL have to be in place before the HXCRAPI is constructed. Rows
  // with both a switch and a stored URL show that the stored one loses.
  for (const auto& c : cases) {
    TestEnvironment environment(c.variables);
    if (c.storedUrl) UserDefaults::standard().set("cr-baseurl", stored);

    HXCRAPI api;

    EXPECT_EQ(api.currentBaseUrl(), c.baseUrl) << c.name;
    EXPECT_EQ(api.useFixedBackendUrl(), c.fixed) << c.name;
    EXPECT_EQ(api.useDevEnvironment(), c.dev) << c.name;
    EXPECT_EQ(api.overrideBaseUrl(), c.overrideUrl) << c.name;
    // The live update and booking hosts follow the development flag alone. In the "staging" row
    // they are the ordinary hosts, and in "dev then prod" they are the development hosts beside a
    // production base URL.
    EXPECT_EQ(api.liveUpdateUrl(), c.dev ? kBuiltIn.liveUpdateDevelopmentHost : kBuiltIn.liveUpdateHost)
        << c.name;
    EXPECT_TRUE(
        api.urlForBooking("S").starts_with(c.dev ? kBuiltIn.bookingDevelopmentUrl : kBuiltIn.bookingUrl))
        << c.name;
  }
}

// If saving went through here, a URL forced by a variable for one run would come back in a later
// run that no longer has the variable. Both calls must therefore leave things as they were.
TEST(HXCRAPIBaseUrl, AFixedUrlIsNeitherReadNorWrittenNorChanged) {
  TestEnvironment environment(Variables{{"CORVELLA_USE_STAGING_API", "1"}});
  HXCRAPI api;
  api.setCurrentBaseUrl("https://elsewhere.test");
  api.saveBaseUrl();
  EXPECT_EQ(api.currentBaseUrl(), kBuiltIn.stagingApiUrl);
  EXPECT_FALSE(UserDefaults::standard().contains("cr-baseurl"));
}

TEST(HXCRAPIBaseUrl, SettingTheUrlAddsTheFinalSlashAndSavingStoresIt) {
  // No variable is set here, so the URL is not fixed and the change is accepted, the opposite of
  // the test above.
  TestEnvironment environment;
  HXCRAPI api;
  api.setCurrentBaseUrl("https://api-us." + kBuiltIn.serviceDomain);
  EXPECT_EQ(api.currentBaseUrl(), "https://api-us." + kBuiltIn.serviceDomain + "/");
  api.saveBaseUrl();
  EXPECT_EQ(UserDefaults::standard().string("cr-baseurl"), api.currentBaseUrl());

  HXCRAPI next;  // the next start reads what was stored
  EXPECT_EQ(next.currentBaseUrl(), api.currentBaseUrl());
}

// Until an entry class is installed, sync URLs ask for the language stored in the user
// defaults ("en" without one).
TEST(HXCRAPIUrls, WithoutAnEntryClassTheStoredLanguageIsAskedFor) {
  TestEnvironment environment(Variables{{"CORVELLA_API", "https://b.test/"}});
  // Services that an earlier test may have left are dropped first, so the result does not depend
  // on the order of the tests.
  HXServices::reset();
  HXCRAPI api;
  EXPECT_EQ(api.venueSyncUrlForSolutionId("S", std::nullopt),
            "https://b.test/sync/venues?solutionId=S&lr=en&v=5");
  // The same api object must see the new value, so the language has to be looked up for each URL
  // and not once at construction.
  UserDefaults::standard().set("cr-language", std::string("da"));
  EXPECT_EQ(api.venueSyncUrlForSolutionId("S", std::nullopt),
            "https://b.test/sync/venues?solutionId=S&lr=da&v=5");
  EntryClass entry("KEY", "fr");
  EXPECT_EQ(api.venueSyncUrlForSolutionId("S", std::nullopt),
            "https://b.test/sync/venues?solutionId=S&lr=fr&v=5")
      << "the entry class's own language comes first";
}

TEST(HXCRAPIUrls, SyncUrlsFillKeyLanguageAndVersion) {
  TestEnvironment environment(Variables{{"CORVELLA_API", "https://b.test/"}});
  // The object is made before either entry class exists, and still uses the key and language of
  // whichever is installed when a URL is asked for.
  HXCRAPI api;
  {
    EntryClass entry("KEY");
    EXPECT_EQ(api.venueSyncUrl(), "https://b.test/sync/venues?solutionId=KEY&lr=en&v=5");
    // An explicit solution id and language take the place of the entry class's key and of the "en"
    // default.
    EXPECT_EQ(api.graphSyncUrlForSolutionId("S", "da"), "https://b.test/sync/graph?solutionId=S&lr=da&v=5");
  }
  // The repeated role "a" must appear once in the location URL. The tile and data-set URLs carry
  // no roles at all.
  EntryClass entry("KEY", "fr", {"a", "b", "a"});
  EXPECT_EQ(api.tileSyncUrl(), "https://b.test/sync/tiles?solutionId=KEY&lr=fr&v=5");
  EXPECT_EQ(api.datasetSizeSyncUrl(), "https://b.test/sync/dataset?solutionId=KEY&lr=fr&v=5");
  EXPECT_EQ(api.locationSyncUrl(),
            "https://b.test/sync/locations?solutionId=KEY&lr=fr&v=5&appUserRoleIds=a,b");
  // Asking for locations by solution id leaves the roles out, whereas the list of all endpoints
  // below puts them on its last URL.
  EXPECT_EQ(api.locationSyncUrlForSolutionId("S", "fr"),
            "https://b.test/sync/locations?solutionId=S&lr=fr&v=5");

  std::vector<std::string> endpoints;
  for (const auto& url : api.allEndpointUrlsForSyncingSolutionId("S", "fr")) {
    endpoints.push_back(url.substr(url.find("sync/") + 5, url.find('?') - url.find("sync/") - 5));
  }
  // The order is compared as well, and the next check needs it: back() is the locations URL only
  // while that endpoint comes last.
  EXPECT_EQ(endpoints, (std::vector<std::string>{"graph", "venues", "buildings", "solutions", "appconfig",
                                                 "categories", "appuserroles", "routelayer", "locations"}));
  EXPECT_TRUE(api.allEndpointUrlsForSyncingSolutionId("S", "fr").back().ends_with("&appUserRoleIds=a,b"));
}

TEST(HXCRAPIUrls, ValuesFromOutsideCannotChangeTheShapeOfAUrl) {
  TestEnvironment environment(Variables{{"CORVELLA_API", "https://b.test/"}});
  HXCRAPI api;
  // Each value holds characters that have a meaning in a URL. The comma inside "r,1" becomes %2C
  // while the one between roles stays plain, so the list still reads as two roles and not three.
  EntryClass entry("K&lr=xx/..", "en-US?", {"r,1", "r 2"});
  EXPECT_EQ(
      api.locationSyncUrl(),
      "https://b.test/sync/locations?solutionId=K%26lr%3Dxx%2F..&lr=en-US%3F&v=5&appUserRoleIds=r%2C1,r%202");
  // With its slash written as %2F, the ".." at the end of the key stays part of one longer path
  // segment and is not a folder step.
  EXPECT_EQ(api.gatewayUrl(), "https://b.test/K%26lr%3Dxx%2F../api");
  EXPECT_EQ(api.validateKeyURL("a/b"), "https://b.test/a%2Fb/api/validateapikey/");
}

// A key or solution id of "." or ".." would be read by servers as a folder step, and the
// request would reach another endpoint without the key: such URLs are refused ("").
TEST(HXCRAPIUrls, DotSegmentKeysGiveNoUrl) {
  TestEnvironment environment(Variables{{"CORVELLA_API", "https://b.test/"}});
  HXCRAPI api;
  for (const char* key : {".", ".."}) {
    // The entry class lives for one round of the loop, so it is gone before the next key, or the
    // "..." one below, is installed.
    EntryClass entry(key);
    EXPECT_EQ(api.gatewayUrl(), "") << key;
    EXPECT_EQ(api.validateKeyURL(key), "") << key;
    EXPECT_EQ(api.loggingUrl(key), "") << key;
    EXPECT_EQ(api.liveDataUrl("livedata/details", std::string(key)), "") << key;
    // Without a solution id the entry class's key is used, so the refusal must cover that way in
    // too.
    EXPECT_EQ(api.urlForBooking(std::nullopt), "") << key;
    EXPECT_EQ(api.urlForFetchingUserBookings(std::string(key)), "") << key;
    // In a query a dot is only a value.
    EXPECT_EQ(api.venueSyncUrl(), std::string("https://b.test/sync/venues?solutionId=") + key + "&lr=en&v=5");
  }
  EntryClass entry("...");
  EXPECT_EQ(api.gatewayUrl(), "https://b.test/.../api") << "three dots are a plain name";
}

TEST(HXCRAPIUrls, ServiceUrls) {
  TestEnvironment environment(Variables{{"CORVELLA_API", "https://b.test/"}});
  HXCRAPI api;
  {
    // Without a key the path segment is left out entirely, giving "/api" and not "//api".
    EntryClass noKey(std::nullopt);
    EXPECT_EQ(api.gatewayUrl(), "https://b.test/api");
  }
  EntryClass entry("KEY");
  EXPECT_EQ(api.gatewayUrl(), "https://b.test/KEY/api");
  EXPECT_EQ(api.loggingUrl("KEY"), "https://b.test/KEY/api/logpackage");
  // Live data and booking URLs start from their own built-in hosts, so the CORVELLA_API variable
  // set above does not move them.
  EXPECT_EQ(api.liveDataUrl("livedata/details", "KEY"), kBuiltIn.liveDataUrl + "/api/livedata/details/KEY");
  // The topic is expected already encoded. Encoding it again would turn a%2Fb into a%252Fb.
  EXPECT_EQ(api.liveDataStateUrl("a%2Fb"), kBuiltIn.liveDataUrl + "/api/state?topic=a%2Fb");
  EXPECT_EQ(api.urlForBooking("S"), kBuiltIn.bookingUrl + "/S/api/booking");
  EXPECT_EQ(api.urlForFetchingBookableLocations(std::nullopt),
            kBuiltIn.bookingUrl + "/KEY/api/booking/available");
  EXPECT_EQ(api.urlForFetchingLocationsConfiguredForBooking("S"),
            kBuiltIn.bookingUrl + "/S/api/booking/bookable");
  EXPECT_EQ(api.urlForFetchingLocationBookings("S"), kBuiltIn.bookingUrl + "/S/api/booking/locationbookings");
  EXPECT_EQ(api.urlForFetchingUserBookings("S"), kBuiltIn.bookingUrl + "/S/api/booking/userbookings");
}

TEST(HXCRAPIUrls, NormalisingMapsEveryBackendHostToTheMainOne) {
  TestEnvironment environment(Variables{{"CORVELLA_API", "http://127.0.0.1:8080/"}});
  HXCRAPI api;
  const std::string domain = kBuiltIn.serviceDomain;
  const std::string main = "https://api." + domain;
  struct Case {
    std::string url;
    std::string normalised;
  } cases[] = {
      {"https://api-eu." + domain + "/sync/venues?v=5", main + "/sync/venues?v=5"},
      {"http://api-us." + domain + ":81/x", "http://api." + domain + ":81/x"},
      {"http://127.0.0.1:8080/sync/graph",
       "http://api." + domain + ":8080/sync/graph"},  // the current base URL
      {"ftp://api-eu." + domain + "/x", "ftp://api-eu." + domain + "/x"},
      {"https://cdn." + domain + "/x", "https://cdn." + domain + "/x"},
      {"https://api-eu.other.test/x", "https://api-eu.other.test/x"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(api.urlByNormalizingCorvellaBackendUrls(c.url), c.normalised) << c.url;
  // Both sides are normalised before the comparison, so two regions are equal for the same path,
  // but a different path still counts.
  EXPECT_TRUE(api.isEqualCorvellaBackendUrl("https://api-eu." + domain + "/a", main + "/a"));
  EXPECT_FALSE(api.isEqualCorvellaBackendUrl("https://api-eu." + domain + "/a", main + "/b"));
  EXPECT_FALSE(api.isCorvellaBackendUrl(std::nullopt));
}

// The host decides whether there are settings at all: a port alone gives none, and a host alone
// gives settings with an empty port. The widely used http_proxy variable is ignored.
TEST(HXCRAPIProxy, ProxyComesOnlyFromTheCorvellaVariables) {
  struct Case {
    Variables variables;
    std::optional<std::string> host;
    std::optional<int> port;
  } cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{{"http_proxy", "http://p:1"}}, std::nullopt, std::nullopt},
      {{{"CORVELLA_PROXY_HOST", "proxy.test"}}, "proxy.test", std::nullopt},
      {{{"CORVELLA_PROXY_HOST", "proxy.test"}, {"CORVELLA_PROXY_PORT", "3128"}}, "proxy.test", 3128},
      {{{"CORVELLA_PROXY_PORT", "3128"}}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    MapEnvironment env(c.variables);
    auto settings = HXCRAPI::proxySettingsFromEnvironment(env);
    EXPECT_EQ(settings.has_value(), c.host.has_value());
    // Cases without settings end here, as neither settings nor c.host holds a value to read.
    if (!settings) continue;
    EXPECT_EQ(settings->host, *c.host);
    EXPECT_EQ(settings->port, c.port);
  }
}

// The host must be the domain itself or end in a dot and the domain, with a label before that dot.
// Without the dot "evilcorvella.example" would pass, and looking for the domain anywhere in the
// host would let "api.corvella.example.evil.example" through. Case is ignored.
TEST(HXCRAPITrust, OnlyHttpsHostsOfTheServicesDomainAreTrusted) {
  corvella::testing::ScopedServices services(
      [](HXServices& services) { services.backend.endpoints.serviceDomain = "corvella.example"; });
  const struct {
    const char* url;
    bool trusted;
  } cases[] = {{"https://api-eu.corvella.example/", true},
               {"https://corvella.example/", true},
               {"HTTPS://API.CORVELLA.EXAMPLE/", true},
               {"http://api.corvella.example/", false},
               {"https://api.corvella.example.evil.example/", false},
               {"https://evilcorvella.example/", false},
               {"https://.corvella.example/", false},
               {"http://127.0.0.1:8080/", false},
               {"not a url", false}};
  for (const auto& c : cases) EXPECT_EQ(HXCRAPI::isTrustedBackendUrl(c.url), c.trusted) << c.url;
  EXPECT_EQ(HXCRAPI::trustedBackendUrls({"https://evil.example/", "https://api-us.corvella.example/"}),
            std::vector<std::string>{"https://api-us.corvella.example/"});
}

TEST(HXCRAPITrust, LoopbackBackendsOnlyWhileTheServicesAllowThem) {
  corvella::testing::ScopedServices services(
      [](HXServices& services) { services.backend.loopbackBackendsAllowed = true; });
  EXPECT_TRUE(HXCRAPI::isTrustedBackendUrl("http://127.0.0.1:8080/"));
  EXPECT_TRUE(HXCRAPI::isTrustedBackendUrl("http://localhost:8080/"));
  EXPECT_FALSE(HXCRAPI::isTrustedBackendUrl("http://10.0.0.1:8080/"));
  // The flag is read on each call, so after the reset the very URL accepted above is refused.
  HXServices::reset();
  EXPECT_FALSE(HXCRAPI::isTrustedBackendUrl("http://127.0.0.1:8080/"));
}

}  // namespace
