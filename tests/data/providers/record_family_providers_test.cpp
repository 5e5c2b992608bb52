// The app data, user-role and categories providers against the sample venue's loopback
// backend, side by side: what each hands out and to whom, the one answer per fetch with the
// family's own error, where each looks when its stored file is empty, the parse of user
// roles, the offline checks, and the seams that reach them.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "Private/data/providers/HXContentServices.h"
#include "Public/data/providers/HXAppDataProvider.h"
#include "Public/data/providers/HXCategoriesProvider.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "Public/data/providers/HXUserRoleProvider.h"
#include "platform/dispatch/main_loop.h"
#include "tests/data/providers/provider_test_fixture.h"
#include "tests/support/sample_venue_backend.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;

// What a delivery is heard as: the app data's primary colour, the roles' names, the
// categories' keys.
std::string appDataText(const HXAppData& appData) {
  return "appdata " + appData.colorPrimary().value_or("-");
}
// Roles are joined in list order, so a comparison also fails on a changed order. An empty list is
// heard as the bare word "roles", which keeps a delivery of nothing apart from no delivery.
std::string rolesText(const HXUserRoleProvider::UserRoleList& roles) {
  std::string text = "roles";
  for (const auto& role : roles) text += " " + role->userRoleName();
  return text;
}
std::string categoriesText(const HXCategoriesProvider::CategoryList& categories) {
  std::string text = "categories";
  for (const auto& category : categories) text += " " + category->key().value_or("-");
  return text;
}

// One object listens to two families, and both write the prefix "delegate ", so the text after it
// tells which family spoke. It has no user-role callback, which is why that family is marked
// hasDelegate = false below.
class Delegate : public HXAppDataProviderDelegate, public HXCategoriesProviderDelegate {
 public:
  explicit Delegate(std::shared_ptr<HeardEvents> heard) : heard_(std::move(heard)) {}
  void onAppDataReady(const std::shared_ptr<HXAppData>& appData) override {
    heard_->add("delegate " + appDataText(*appData));
  }
  void onCategoriesReady(const HXCategoriesProvider::CategoryList& categories) override {
    heard_->add("delegate " + categoriesText(categories));
  }

 private:
  // This is the same log the callbacks write to, so one list shows whether the delegate or the
  // callback was told first.
  std::shared_ptr<HeardEvents> heard_;
};

// One record family as the tests drive it.
struct Family {
  // Serves as the last part of the "/sync/" path for faults, as the middle of the resource file
  // name, and as the label in failure messages.
  std::string endpoint;
  std::int64_t errorCode;
  // When false, delivered() expects the callback's event alone.
  bool hasDelegate;
  // What a delivery of this content is heard as, read from the JSON the way the records
  // describe it.
  std::function<std::string(const Json&)> expected;
  // A changed answer of the endpoint.
  std::string changedBody;
  // A fetch; with `withCallback` the callback's answer is heard too.
  std::function<void(const std::optional<std::string>& solutionId, const std::optional<std::string>& language,
                     bool withCallback)>
      fetch;
  // Bound to a static function of the provider class, so it answers without any provider object
  // and can only draw on shared stores.
  std::function<bool(const std::string& solutionId, const std::optional<std::string>& language)>
      offlineAvailable;
};

// Each test loops over families() and compares the log with strings computed from the backend's
// own JSON, so the three providers are held to one behaviour. Where a family differs, the test
// branches on its endpoint or its hasDelegate flag.
class RecordFamilyProvidersTest : public ProviderTest {
 protected:
  void SetUp() override {
    // The base class goes first because it installs the services. The key set below still reaches
    // them, since the installed apiKey function reads the shared state each time it is called.
    ProviderTest::SetUp();
    api->setCurrentBaseUrl(backend.baseUrl());
    state->apiKey = backend.apiKey();
    appDataProvider.setDelegate(delegate);
    categoriesProvider.setDelegate(delegate);
  }

  std::string url(const Family& family, const std::string& language = "en") const {
    return backend.syncUrl(family.endpoint, language);
  }
  // The same URL for another solution id.
  std::string url(const Family& family, const std::string& language, const std::string& solutionId) const {
    auto text = url(family, language);
    // The "solutionId=" prefix is part of the search, so the key is replaced only where it is the
    // parameter's value. If the pair were absent, find would give npos and replace would throw
    // std::out_of_range, so the test could not go on with an unchanged URL.
    const auto key = "solutionId=" + backend.apiKey();
    return text.replace(text.find(key), key.size(), "solutionId=" + solutionId);
  }
  // For "appuserroles" and "da" this gives "cr_sync_appuserroles_da.json".
  std::string resourceName(const Family& family, const std::string& language = "en") const {
    return "cr_sync_" + family.endpoint + "_" + language + ".json";
  }
  // The events a fetch of this content is heard as.
  std::vector<std::string> delivered(const Family& family, const Json& content) const {
    // The vector is compared whole, so it demands the delegate before the callback, one event each
    // and nothing else.
    const auto text = family.expected(content);
    if (!family.hasDelegate) return {"callback " + text};
    return {"delegate " + text, "callback " + text};
  }
  // Reads what the backend holds at the moment of the call. A test that still needs the old
  // content after changeContent must call this first and keep the result.
  std::vector<std::string> deliveredFromBackend(const Family& family) const {
    return delivered(family, Json::parse(*backend.content(url(family))));
  }
  // Waits for outstanding work and then empties the log, so each call returns just the events
  // since the previous one.
  std::vector<std::string> settled() {
    EXPECT_TRUE(platform.settle());
    return heard->take();
  }
  // Needs an engaged error, as it dereferences without a check. The suffix " with info" makes an
  // error that carries unexpected details differ from the plain "callback error <code>" the tests
  // compare with.
  void hearError(const std::optional<HXError>& error) {
    heard->add("callback error " + std::to_string(error->code) +
               (error->userInfo.empty() ? "" : " with info"));
  }

  // The lambdas capture this fixture, so the list must not outlive the test. The order matters
  // too: the solution provider's test takes user roles as element 1.
  std::vector<Family> families() {
    const Family appData{
        "appconfig",
        HXErrorCode::AppDataNotLoaded,
        true,
        [](const Json& json) { return "appdata " + json["colorPrimary"].get<std::string>(); },
        R"({"colorPrimary":"#000000","menuInfo":{}})",
        [this](const auto& solutionId, const auto& language, bool withCallback) {
          // The delegate-only fetch leaves the callback argument out altogether, so it goes
          // through the same call an application without a callback would write.
          if (!withCallback) return appDataProvider.getAppDataAsync(solutionId, language);
          appDataProvider.getAppDataAsync(
              solutionId, language, [this](std::shared_ptr<HXAppData> appData, std::optional<HXError> error) {
                // Here the pointer decides between success and failure. The two list families test
                // the error instead, because an empty list is a possible success and could not
                // stand for a failure.
                appData ? heard->add("callback " + appDataText(*appData)) : hearError(error);
              });
        },
        HXAppDataProvider::isOfflineDataAvailableForSolutionId};
    const Family userRoles{
        "appuserroles",
        HXErrorCode::UserRolesNotLoaded,
        false,
        [](const Json& json) {
          std::string text = "roles";
          for (const auto& role : json) text += " " + role["name"].get<std::string>();
          return text;
        },
        R"([{"id":"r1","name":"Changed"}])",
        [this](const auto& solutionId, const auto& language, bool withCallback) {
          // The lambda is wrapped in the completion type by hand because a lambda and nullptr have
          // no common type for the conditional operator. Unlike the other two families, the fetch
          // without a callback passes an explicit null.
          userRoleProvider.getUserRolesAsync(
              solutionId, language,
              withCallback
                  ? HXUserRoleProvider::UserRolesCompletion(
                        [this](HXUserRoleProvider::UserRoleList roles, std::optional<HXError> error) {
                          error ? hearError(error) : heard->add("callback " + rolesText(roles));
                        })
                  : nullptr);
        },
        HXUserRoleProvider::isOfflineDataAvailableForSolutionId};
    const Family categories{
        "categories",
        HXErrorCode::CategoriesNotLoaded,
        true,
        [](const Json& json) {
          std::string text = "categories";
          for (const auto& category : json) text += " " + category["key"].get<std::string>();
          return text;
        },
        R"([{"key":"changed","value":"Changed"}])",
        [this](const auto& solutionId, const auto& language, bool withCallback) {
          if (!withCallback) return categoriesProvider.getCategoriesAsync(solutionId, language);
          categoriesProvider.getCategoriesAsync(
              solutionId, language,
              [this](HXCategoriesProvider::CategoryList categories, std::optional<HXError> error) {
                error ? hearError(error) : heard->add("callback " + categoriesText(categories));
              });
        },
        HXCategoriesProvider::isOfflineDataAvailableForSolutionId};
    return {appData, userRoles, categories};
  }

  // Members are destroyed in reverse order, so the providers go before the delegate, the log and
  // the backend they work with. The log must also stay above the delegate, whose initializer reads
  // it.
  SampleVenueBackend backend;
  std::shared_ptr<HeardEvents> heard = std::make_shared<HeardEvents>();
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>(heard);
  HXAppDataProvider appDataProvider;
  HXUserRoleProvider userRoleProvider;
  HXCategoriesProvider categoriesProvider;
};

TEST_F(RecordFamilyProvidersTest, AMissingSolutionIdIsAnsweredAtOnceWithItsReason) {
  // Null and empty are told apart by the condition the message names: a missing id fails
  // "solutionId", an empty one passes that and fails "solutionId.length".
  const std::pair<std::optional<std::string>, std::string> ids[] = {{std::nullopt, "solutionId"},
                                                                    {"", "solutionId.length"}};
  std::vector<std::optional<HXError>> errors;
  bool offMain = false;
  auto hear = [&](std::optional<HXError> error) {
    // Gathered with |= over all the calls, so a single callback off the main thread is enough to
    // fail the check at the end.
    offMain |= !platform::isMainThread();
    errors.push_back(error);
  };
  for (const auto& [solutionId, condition] : ids) {
    // The generic parameters let one form of lambda fit three completions whose first argument
    // differs in type; only the error is looked at.
    const std::pair<std::string, std::function<void()>> fetches[] = {
        {"getAppDataAsync",
         [&] { appDataProvider.getAppDataAsync(solutionId, "en", [&](auto, auto error) { hear(error); }); }},
        {"getUserRolesAsync",
         [&] {
           userRoleProvider.getUserRolesAsync(solutionId, "en", [&](auto, auto error) { hear(error); });
         }},
        {"getCategoriesAsync",
         [&] {
           categoriesProvider.getCategoriesAsync(solutionId, "en", [&](auto, auto error) { hear(error); });
         }},
    };
    for (const auto& [method, fetch] : fetches) {
      // Cleared for each method, so the size check below counts the answers of this one fetch.
      errors.clear();
      fetch();
      // Nothing has been settled yet, so an answer that was merely queued would leave the list
      // empty here. The assertion also guards the element access that follows.
      ASSERT_EQ(errors.size(), 1u) << method;  // before the call returned
      ASSERT_TRUE(errors[0]) << method;
      EXPECT_EQ(errors[0]->code, HXErrorCode::InvalidParameter);
      const auto message = std::get<std::string>(errors[0]->userInfo.at("msg"));
      // The text is compared up to the opening parenthesis only, for example "Invalid parameter
      // not satisfying: solutionId.length in getCategoriesAsync (". The log is then searched for
      // the full message, whatever follows.
      EXPECT_TRUE(
          message.starts_with("Invalid parameter not satisfying: " + condition + " in " + method + " ("))
          << message;
      EXPECT_TRUE(platform.logContains(message));
    }
  }
  // Without a callback only the log hears of it.
  appDataProvider.getAppDataAsync(std::nullopt, std::nullopt);
  categoriesProvider.getCategoriesAsync("", std::nullopt);
  EXPECT_FALSE(offMain);
  // The first settle of this test, so it covers all eight calls: two ids for three methods, and
  // the two without a callback. An empty log means no delegate was told of a refused argument.
  EXPECT_TRUE(settled().empty());
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(RecordFamilyProvidersTest, EachFamilyHandsOutToItsListenersOnceAndAChangedRecordServesTheNextFetch) {
  for (const auto& family : families()) {
    family.fetch(backend.apiKey(), "en", true);
    EXPECT_EQ(settled(), deliveredFromBackend(family)) << family.endpoint;

    // Taken before the content changes, because the next fetch is still expected to hand out the
    // old record.
    const auto original = deliveredFromBackend(family);
    // The later time marks the new body as newer than the copy the first fetch left behind.
    backend.changeContent(url(family), family.changedBody, backend.contentTime() + std::chrono::hours(1));
    family.fetch(backend.apiKey(), "en", true);
    // The second fetch hears the old record, once, although the backend already has the new one.
    // Settling lets the changed record arrive, and the third fetch hears that. For app data the
    // third round is therefore "delegate appdata #000000", then "callback appdata #000000".
    EXPECT_EQ(settled(), original) << family.endpoint;
    family.fetch(backend.apiKey(), "en", true);
    EXPECT_EQ(settled(), delivered(family, Json::parse(family.changedBody))) << family.endpoint;
    // Without a callback the delegate alone hears it.
    family.fetch(backend.apiKey(), "en", false);
    auto withoutCallback = delivered(family, Json::parse(family.changedBody));
    // The callback's event is the last one, so dropping it leaves the delegate's. For user roles
    // nothing is left, and the fetch is expected to be silent.
    withoutCallback.pop_back();
    EXPECT_EQ(settled(), withoutCallback) << family.endpoint;
  }
  // Taking events does not reset the flag, so this one check covers every delivery of the loop.
  EXPECT_FALSE(heard->offMain());
}

TEST_F(RecordFamilyProvidersTest, WithNothingLocalEachFamilyAnswersItsOwnErrorOnce) {
  struct Case {
    const char* name;
    std::function<void(const Family&)> arrange;
    // The error code; none: the family's own.
    std::optional<std::int64_t> code = std::nullopt;
  };
  // Each row runs for all three families, fifteen rounds in all. A row without a code expects the
  // family's own error; the offline row names a common one, since there the same answer is due
  // from every family.
  const Case cases[] = {
      {"the download fails",
       [&](const Family& f) { backend.failOn("/sync/" + f.endpoint, LoopbackAnswer::withStatus(500)); }},
      {"the connection drops", [&](const Family& f) { backend.dropConnectionOn("/sync/" + f.endpoint); }},
      {"the answer is no JSON",
       [&](const Family& f) { backend.failOn("/sync/" + f.endpoint, LoopbackAnswer::ok("{broken")); }},
      // For user roles an object is no list either.
      {"the answer is an object of nothing",
       [&](const Family& f) { backend.failOn("/sync/" + f.endpoint, LoopbackAnswer::ok("{}")); }},
      {"offline with nothing stored", [&](const Family&) { state->offline = true; },
       HXErrorCode::OfflineNothingCached},
  };
  for (const auto& c : cases) {
    for (const auto& family : families()) {
      // Faults and the offline switch outlast a round, so both are reset before arrange sets up
      // the next one. Resetting afterwards would undo the very condition under test.
      backend.clearFaults();
      state->offline = false;
      c.arrange(family);
      family.fetch(backend.apiKey(), "en", true);
      const auto code = c.code.value_or(family.errorCode);
      // The one-element list also shows that the delegate is not told of a failure and that the
      // error carries no extra info.
      EXPECT_EQ(settled(), std::vector<std::string>{"callback error " + std::to_string(code)})
          << c.name << " / " << family.endpoint;
      // Nothing is kept for the next fetch, and a fetch without a callback hears nothing.
      EXPECT_FALSE(memoryCache->objectForKey(HXMemoryCache::cacheKeyForUrl(url(family))).has_value())
          << c.name << " / " << family.endpoint;
      // The fault is still in place, so this fetch fails as well, and silently.
      family.fetch(backend.apiKey(), "en", false);
      EXPECT_TRUE(settled().empty()) << c.name << " / " << family.endpoint;
    }
  }
}

TEST_F(RecordFamilyProvidersTest, AnEmptyStoredFileFallsBackToTheResourcesOnlyForUserRoles) {
  state->offline = true;
  for (const auto& family : families()) {
    const auto resource = *backend.content(url(family));
    // The resource holds a complete, valid record. An error from the other two families therefore
    // means that they stopped at the empty file, not that the resource was unusable.
    storeInResources(backend.apiKey(), resourceName(family), resource);
    storeInDataSet(url(family), backend.apiKey(), "");
    family.fetch(backend.apiKey(), "en", true);
    const auto expected =
        family.endpoint == "appuserroles"
            ? delivered(family, Json::parse(resource))
            : std::vector<std::string>{"callback error " + std::to_string(HXErrorCode::OfflineNothingCached)};
    EXPECT_EQ(settled(), expected) << family.endpoint;
  }
  // Also shows that backend.content() reads the sample directly: it was called for each family,
  // yet no request was counted.
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(RecordFamilyProvidersTest, OfflineTheDataSetAndThenTheResourcesAreUsed) {
  state->offline = true;
  for (const auto& family : families()) {
    // Resources only: the language's file.
    storeInResources(backend.apiKey(), resourceName(family, "da"), *backend.content(url(family, "da")));
    // Danish is used for the resources and English for the data set below. The two have different
    // URLs, so the record fetched here cannot answer the later fetch from memory.
    family.fetch(backend.apiKey(), "da", true);
    EXPECT_EQ(settled(), delivered(family, Json::parse(*backend.content(url(family, "da")))))
        << family.endpoint;

    // The data set comes first.
    storeInDataSet(url(family), backend.apiKey(), family.changedBody);
    storeInResources(backend.apiKey(), resourceName(family), *backend.content(url(family)));
    family.fetch(backend.apiKey(), "en", true);
    EXPECT_EQ(settled(), delivered(family, Json::parse(family.changedBody))) << family.endpoint;
  }
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(RecordFamilyProvidersTest, TheOfflineChecksLookInMemoryTheDataSetAndTheResources) {
  const std::string other = "another-solution";
  for (const auto& family : families()) {
    // User roles find the "en" file in the data set even when asked for "da", so this flag is also
    // the expected answer to the "da" questions below.
    const bool currentLanguageOnly = family.endpoint == "appuserroles";
    EXPECT_FALSE(family.offlineAvailable(other, "en")) << family.endpoint;

    // The data set holds the current language ("en") only. User roles look there for the
    // current language whatever language is asked for.
    storeInDataSet(url(family, "en", other), other, family.changedBody);
    EXPECT_TRUE(family.offlineAvailable(other, "en")) << family.endpoint;
    EXPECT_TRUE(family.offlineAvailable(other, std::nullopt)) << family.endpoint;
    EXPECT_EQ(family.offlineAvailable(other, "da"), currentLanguageOnly) << family.endpoint;

    // The resources are asked for the given language.
    storeInResources(other, resourceName(family, "ja"), family.changedBody);
    // For user roles the data set already makes this true, so it is app data and categories that
    // show the resource being found by its language.
    EXPECT_TRUE(family.offlineAvailable(other, "ja")) << family.endpoint;
    // A "ja" resource does not count for "da": the answers are the same as before it was written.
    EXPECT_EQ(family.offlineAvailable(other, "da"), currentLanguageOnly) << family.endpoint;

    // In memory after a fetch of the backend's solution, even once its file has gone.
    EXPECT_FALSE(family.offlineAvailable(backend.apiKey(), "en")) << family.endpoint;
    family.fetch(backend.apiKey(), "en", false);
    EXPECT_TRUE(platform.settle());
    // The fetch has settled, so its file is complete before it is removed. The resources belong to
    // the other solution, which leaves memory as the only place that can still say yes.
    std::filesystem::remove(*HXDataSetPaths::pathForCachedUrl(url(family), backend.apiKey()));
    EXPECT_TRUE(family.offlineAvailable(backend.apiKey(), "en")) << family.endpoint;
  }
  // The delegate heard the fetches of the loop; what it heard is not part of this test and is
  // dropped.
  heard->take();
}

TEST(UserRolesFromData, KeepsTheObjectsThatMakeRolesAndGivesNoListForAnythingButAnArray) {
  // An expected nullopt means that the data as a whole was refused, while an empty vector is a
  // valid list without roles. Inside an array, bad elements are skipped one by one: in the third
  // row the object with an empty id, the string, the null and the inner array all go, and "Guest"
  // remains.
  const std::pair<std::string, std::optional<std::vector<std::string>>> cases[] = {
      {R"([{"id":"a","name":"Staff"},{"id":"b","name":"Visitor"}])", {{"Staff", "Visitor"}}},
      {R"([{"id":"a","name":"Staff"},7])", {{"Staff"}}},
      {R"([{"id":"","name":"Nobody"},"text",null,[],{"id":"c","name":"Guest"}])", {{"Guest"}}},
      {"[]", std::vector<std::string>{}},
      {R"({"id":"a","name":"Staff"})", std::nullopt},
      {"[{", std::nullopt},
      {"", std::nullopt},
      {"17", std::nullopt},
  };
  for (const auto& [data, names] : cases) {
    const auto roles = HXUserRoleProvider::userRolesFromData(data);
    // Asserted before the contents are compared, so that dereferencing names below is valid
    // whenever roles has a value.
    ASSERT_EQ(roles.has_value(), names.has_value()) << data;
    if (!roles) continue;
    std::vector<std::string> found;
    for (const auto& role : *roles) found.push_back(role->userRoleName());
    EXPECT_EQ(found, *names) << data;
  }
}

TEST_F(RecordFamilyProvidersTest, TheUserRoleUrlNamesTheEndpointTheSolutionAndTheLanguage) {
  EXPECT_EQ(HXUserRoleProvider::urlForFetchingUserRoles(backend.apiKey(), "da"),
            backend.syncUrl("appuserroles", "da"));
  // Without a language the URL carries the current one, which is "en" in this fixture.
  EXPECT_EQ(HXUserRoleProvider::urlForFetchingUserRoles(backend.apiKey(), std::nullopt),
            backend.syncUrl("appuserroles", "en"));
}

TEST_F(RecordFamilyProvidersTest, TheSolutionProviderHandsUserRolesToItsUserRoleProvider) {
  HXSolutionProvider solutionProvider;
  const auto made = solutionProvider.userRoleProvider();
  ASSERT_TRUE(made);
  // Asking twice must give the same object, so that whatever is set on the provider is still there
  // the next time it is asked for.
  EXPECT_EQ(solutionProvider.userRoleProvider(), made);
  const auto own = std::make_shared<HXUserRoleProvider>();
  solutionProvider.setUserRoleProvider(own);
  EXPECT_EQ(solutionProvider.userRoleProvider(), own);

  const auto roles = families()[1];
  // No solution id or language is passed. The expected events are those of the backend's solution
  // in "en", so both must come from the services.
  solutionProvider.getUserRolesWithCompletion(
      [this](HXUserRoleProvider::UserRoleList list, std::optional<HXError> error) {
        error ? hearError(error) : heard->add("callback " + rolesText(list));
      });
  EXPECT_EQ(settled(), deliveredFromBackend(roles));
}

TEST_F(RecordFamilyProvidersTest, TheLoggersConfigurationComesFromTheAppData) {
  installServices([](HXServices& services) { fillContentServicesFromProviders(services.content); });
  const auto services = HXServices::current();
  // The auto makes a copy of the "logConfig" element, so it outlives the temporary document it is
  // taken from.
  const auto expected = Json::parse(*backend.content(backend.syncUrl("appconfig", "en")))["logConfig"];

  // The inner optional separates "no configuration" from a configuration with event logging
  // switched off, which would be heard as false.
  std::vector<std::optional<bool>> heardConfigs;
  auto ask = [&] {
    services->content.appDataLoggingConfig([&](std::optional<HXLoggingConfig> config) {
      heardConfigs.push_back(config ? std::optional<bool>(config->eventLoggingEnabled()) : std::nullopt);
    });
    EXPECT_TRUE(platform.settle());
  };
  ask();
  // The list is never cleared: one entry after the first question and two after the second show
  // that each got exactly one answer, also when there was nothing to give.
  ASSERT_EQ(heardConfigs.size(), 1u);
  EXPECT_EQ(heardConfigs[0], expected["eventLoggingEnabled"].get<bool>());

  // No app data to be had: none.
  state->apiKey = "no-such-solution";
  backend.failOn("/sync/appconfig", LoopbackAnswer::withStatus(500));
  ask();
  ASSERT_EQ(heardConfigs.size(), 2u);
  EXPECT_EQ(heardConfigs[1], std::nullopt);
}

}  // namespace
}  // namespace corvella::testing
