// The solution provider against the sample venue's loopback backend: the argument check,
// the shared lookup with its one answer per fetch, the language check that switches to the
// solution's default language, and the refetch of every living provider that follows.
#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "Private/data/providers/HXContentServices.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/notification_center.h"
#include "platform/storage/user_defaults.h"
#include "tests/data/providers/provider_test_fixture.h"
#include "tests/support/sample_venue_backend.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;

// Tests with several providers give each delegate its own name, so one shared log shows which
// provider delivered.
class Delegate : public HXSolutionProviderDelegate {
 public:
  Delegate(std::shared_ptr<HeardEvents> heard, std::string name)
      : heard_(std::move(heard)), name_(std::move(name)) {}
  void onSolutionsReady(const std::shared_ptr<HXSolution>& solution) override {
    heard_->add(name_ + " " + solution->name());
  }

 private:
  std::shared_ptr<HeardEvents> heard_;
  std::string name_;
};

// The tests compare the shared log with names read from the backend's JSON. The provider gets its
// key and language from the services, so a test changes a fetch through the state rather than
// through arguments.
class SolutionProviderTest : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    api->setCurrentBaseUrl(backend.baseUrl());
    state->apiKey = backend.apiKey();
    provider.setDelegate(delegate);
  }
  std::string url(const std::string& language = "en") const { return backend.syncUrl("solutions", language); }
  // Reads the backend's present content, so a name that is needed after a change must be taken
  // before it.
  std::string solutionName(const std::string& language = "en") const {
    return Json::parse(*backend.content(url(language)))["name"].get<std::string>();
  }
  // The closure holds its own reference to the log and not the fixture, so an answer that comes
  // late still has somewhere to go. The error is dereferenced only when there is no solution, so a
  // failed fetch must bring one.
  HXSolutionProvider::SolutionCompletion callback() {
    return [heard = heard](std::shared_ptr<HXSolution> solution, std::optional<HXError> error) {
      if (solution) {
        heard->add("callback " + solution->name());
      } else {
        heard->add("callback error " + std::to_string(error->code) +
                   (error->userInfo.empty() ? "" : " with info"));
      }
    };
  }
  // Each call returns the events since the last, as taking them empties the log.
  std::vector<std::string> settled() {
    EXPECT_TRUE(platform.settle());
    return heard->take();
  }

  SampleVenueBackend backend;
  std::shared_ptr<HeardEvents> heard = std::make_shared<HeardEvents>();
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>(heard, "delegate");
  // Declared last and so destroyed first, while the backend and the log still exist.
  HXSolutionProvider provider;
};

TEST_F(SolutionProviderTest, AMissingSolutionIdIsAnsweredAtOnceWithItsReason) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {{std::nullopt, "solutionId"},
                                                                      {"", "solutionId.length"}};
  for (const auto& [solutionId, condition] : cases) {
    std::optional<HXError> error;
    bool onCallingThread = false;
    provider.getSolutionAsync(solutionId,
                              [&](std::shared_ptr<HXSolution> solution, std::optional<HXError> e) {
                                // True only if the answer comes on the main thread and without a
                                // solution. If the callback never ran, it would stay false.
                                onCallingThread = platform::isMainThread() && !solution;
                                error = e;
                              });
    // The callback writes to locals of this loop round, so it has to have run by now; nothing has
    // been settled.
    ASSERT_TRUE(error) << condition;  // before the call returned
    EXPECT_TRUE(onCallingThread);
    EXPECT_EQ(error->code, HXErrorCode::InvalidParameter);
    const auto message = std::get<std::string>(error->userInfo.at("msg"));
    EXPECT_TRUE(
        message.starts_with("Invalid parameter not satisfying: " + condition + " in getSolutionAsync ("))
        << message;
    EXPECT_TRUE(message.ends_with(").")) << message;
    EXPECT_TRUE(platform.logContains(message));
    // Without a callback only the log hears of it.
    provider.getSolutionAsync(solutionId);
  }
  EXPECT_TRUE(settled().empty());
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(SolutionProviderTest, ASolutionInMemoryIsDeliveredOnceAndAChangedOneServesTheNextFetch) {
  provider.getSolutionWithCompletion(callback());
  // Kept from before the change, because the second fetch must still hear this name.
  const auto name = solutionName();
  EXPECT_EQ(settled(), (std::vector<std::string>{"delegate " + name, "callback " + name}));

  auto changed = Json::parse(*backend.content(url()));
  changed["name"] = "Changed";
  // An hour later than the sample's own time, so the changed body counts as newer than the copy
  // already fetched.
  backend.changeContent(url(), changed.dump(), backend.contentTime() + std::chrono::hours(1));
  provider.getSolutionWithCompletion(callback());
  // The memory copy is delivered and the changed one is not announced on its own. It is picked up
  // while settling, and the next fetch delivers it.
  EXPECT_EQ(settled(), (std::vector<std::string>{"delegate " + name, "callback " + name}));
  provider.getSolutionWithCompletion(callback());
  EXPECT_EQ(settled(), (std::vector<std::string>{"delegate Changed", "callback Changed"}));
  EXPECT_FALSE(heard->offMain());
}

TEST_F(SolutionProviderTest, OfflineUsesTheDataSetAndNeverTheNetwork) {
  state->offline = true;
  provider.getSolutionWithCompletion(callback());
  // The code is written out as a number, so the test pins the value that callers see and not just
  // the name of a constant.
  EXPECT_EQ(settled(), std::vector<std::string>{"callback error 101010"});
  provider.getSolution();
  // Without a callback the failure is heard nowhere, not even by the delegate.
  EXPECT_TRUE(settled().empty());
  EXPECT_FALSE(HXSolutionProvider::isOfflineDataAvailableForSolutionId(backend.apiKey()));

  storeInDataSet(url(), backend.apiKey(), *backend.content(url()));
  EXPECT_TRUE(HXSolutionProvider::isOfflineDataAvailableForSolutionId(backend.apiKey()));
  provider.getSolutionWithCompletion(callback());
  EXPECT_EQ(settled(),
            (std::vector<std::string>{"delegate " + solutionName(), "callback " + solutionName()}));
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(SolutionProviderTest, ADownloadThatBringsNothingUsableGives100410Once) {
  // The stored copy gets exactly the time of the backend's content, which lets the server answer
  // that nothing has changed.
  const std::string lastModified = platform::httpDateString(platform::WallTime(backend.contentTime()));
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::function<void()> server;
  };
  // The rows depend on their order. The fault of the second row replaces that of the first, and
  // the third clears it so that the server really compares times. Only the third stores a file;
  // earlier, it would be there for the other rows too.
  const Case cases[] = {
      {"the server fails", std::nullopt,
       [&] { backend.failOn("/sync/solutions", LoopbackAnswer::withStatus(500)); }},
      {"the answer is no solution", std::nullopt,
       [&] { backend.failOn("/sync/solutions", LoopbackAnswer::ok("[]")); }},
      // The stored bytes do not parse and the server says they are current.
      {"a 304 for stored bytes that do not parse", "{broken", [&] { backend.clearFaults(); }},
  };
  for (const auto& c : cases) {
    c.server();
    if (c.stored) storeInDataSet(url(), backend.apiKey(), *c.stored, lastModified);
    provider.getSolutionWithCompletion(callback());
    EXPECT_EQ(settled(), std::vector<std::string>{"callback error 100410"}) << c.name;
  }
  // Proves that the last row took the intended path: its error followed a 304, and neither of the
  // other rows caused one.
  EXPECT_EQ(backend.answerCount("/sync/solutions", 304), 1u);
}

TEST_F(SolutionProviderTest, OnlyTheApplicationsResourceMakesItAvailableOffline) {
  storeInResources(backend.apiKey(), "cr_sync_solutions_en.json", *backend.content(url()));
  EXPECT_TRUE(HXSolutionProvider::isOfflineDataAvailableForSolutionId(backend.apiKey()));
  // The resources name the one solution they belong to, so the same file does not count for
  // another id.
  EXPECT_FALSE(HXSolutionProvider::isOfflineDataAvailableForSolutionId("another"));
}

// Adds a count of the language announcements, so a test can tell a switch that was announced from
// a language that was merely read.
class LanguageCheckTest : public SolutionProviderTest {
 protected:
  void SetUp() override {
    SolutionProviderTest::SetUp();
    observer = platform::NotificationCenter::defaultCenter().addObserver(
        kNotificationCorvellaLanguageChanged, [this](const platform::Notification&) {
          ++posted;
          postedOffMain |= !platform::isMainThread();
        });
  }
  // The language a previous run stored (no announcement in this process).
  void storedLanguage(const std::string& code) {
    // Writes the stored value directly. Going through cr_setLanguage would post the notification
    // and make the living providers fetch before the test begins.
    ASSERT_TRUE(platform::UserDefaults::standard().set("cr-language", code));
  }

  platform::ObserverToken observer;
  int posted = 0;
  bool postedOffMain = false;
};

TEST_F(LanguageCheckTest, ASolutionWithoutTheCurrentLanguageSwitchesToItsDefaultAndEveryProviderRefetches) {
  storedLanguage("fr");
  auto second = std::make_unique<HXSolutionProvider>();
  auto secondDelegate = std::make_shared<Delegate>(heard, "second");
  second->setDelegate(secondDelegate);
  {
    // A provider that has gone hears nothing.
    HXSolutionProvider gone;
    gone.setDelegate(std::make_shared<Delegate>(heard, "gone"));
  }

  provider.getSolutionWithCompletion(callback());
  auto events = settled();

  const auto name = solutionName();
  EXPECT_EQ(cr_getLanguage(), "en");
  EXPECT_EQ(cr_getDefaultLanguage(), "en");
  EXPECT_EQ(cr_getAvailableLanguages(), (std::vector<std::string>{"en", "da", "ja"}));
  // One announcement, although two providers fetch again because of it: their refetch is in "en",
  // which the solution offers, so the check does not switch a second time.
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(postedOffMain);
  // The fetch in "fr" (answered with the default language's content), then one refetch in
  // "en" by each living provider, heard only by the delegates.
  std::sort(events.begin() + 2, events.end());
  // The first two events must come in this order. The two refetches may finish in either order, so
  // they were sorted, which puts "delegate" before "second". There is no second "callback" event
  // and none from "gone".
  EXPECT_EQ(events, (std::vector<std::string>{"delegate " + name, "callback " + name, "delegate " + name,
                                              "second " + name}));
  EXPECT_EQ(backend.requestCount(url("fr")), 1u);
  // Only a lower bound, since the two refetches ask for the same URL and may share one request.
  EXPECT_GE(backend.requestCount(url("en")), 1u);

  // Now the language is available: nothing changes, nothing is posted.
  provider.getSolutionWithCompletion(callback());
  EXPECT_EQ(settled(), (std::vector<std::string>{"delegate " + name, "callback " + name}));
  EXPECT_EQ(posted, 1);
}

TEST_F(LanguageCheckTest, ASolutionWithNoLanguagesKeepsTheLanguageTheApplicationSet) {
  storedLanguage("da");
  Json solution = Json::parse(*backend.content(url("da")));
  solution["defaultLanguage"] = "";
  solution["availableLanguages"] = Json::array();
  // Nothing has been fetched yet, so there is no older copy and the body needs no later time.
  backend.changeContent(url("da"), solution.dump(), backend.contentTime());

  provider.getSolutionWithCompletion(callback());
  EXPECT_EQ(settled(),
            (std::vector<std::string>{"delegate " + solutionName("da"), "callback " + solutionName("da")}));
  EXPECT_EQ(cr_getLanguage(), "da");
  // The empty default language in the JSON is reported as no default at all. With nothing to
  // switch to, "da" stays and nothing is posted.
  EXPECT_EQ(cr_getDefaultLanguage(), std::nullopt);
  EXPECT_EQ(posted, 0);
}

TEST_F(LanguageCheckTest, TheNotificationWithoutAnApiKeyOnlyLogsTheMissingSolutionId) {
  // The fixture's apiKey function turns an empty key into nullopt, so the logged condition is
  // "solutionId" and not "solutionId.length".
  state->apiKey.clear();
  // Posts the notification, and the fixture's living provider answers it with a fetch that is
  // refused for want of an id.
  cr_setLanguage("da");
  EXPECT_TRUE(settled().empty());
  EXPECT_EQ(posted, 1);
  EXPECT_TRUE(platform.logContains("Invalid parameter not satisfying: solutionId in getSolutionAsync"));
  EXPECT_EQ(backend.server().requestCount(), 0u);
}

TEST_F(SolutionProviderTest, TheServicesReachTheProviders) {
  installServices([](HXServices& services) { fillContentServicesFromProviders(services.content); });
  const auto services = HXServices::current();
  // Asking for the current solution does not start a fetch; it stays null until one has brought a
  // solution.
  EXPECT_EQ(services->content.currentSolution(), nullptr);

  std::shared_ptr<HXSolution> fetched;
  services->content.solution([&fetched](std::shared_ptr<HXSolution> solution) { fetched = solution; });
  EXPECT_TRUE(platform.settle());
  ASSERT_TRUE(fetched);
  // Compares pointers: the current solution is the very object that was handed out, not an equal
  // copy.
  EXPECT_EQ(services->content.currentSolution(), fetched);

  // Not loaded yet: nothing at a point.
  const HXPoint inside(55.7859, 12.5204, 0);
  EXPECT_FALSE(services->content.venueAtPoint(inside).building);
  HXVenueProvider venues;
  // Both fetches must settle first, because the lookup below is expected to give a venue as well
  // as a building.
  venues.getVenues();
  venues.getBuildings();
  EXPECT_TRUE(platform.settle());
  const auto found = services->content.venueAtPoint(inside);
  // Asserted so that the building can be dereferenced in the next line.
  ASSERT_TRUE(found.venue && found.building);
  EXPECT_EQ(found.building->administrativeId(), "NEX");
}

}  // namespace
}  // namespace corvella::testing
