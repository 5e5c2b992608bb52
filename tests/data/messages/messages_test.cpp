// Messages from the sample venue's loopback backend with the SDK started on the sample's
// key: the provider's argument checks, queues and errors; the notifications helper's
// stored messages, regions and deliveries through recording fakes of the application's
// location manager and notification centre.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/messages/HXMessagesProvider.h"
#include "Public/data/messages/HXNotificationsHelper.h"
#include "platform/graphics/image.h"
#include "platform/runtime/application.h"
#include "platform/runtime/user_notifications.h"
#include "tests/data/entry/corvella_fixture.h"

namespace corvella::testing {
namespace {

using nlohmann::json;

const std::string kUuid = "F7826DA6-4FA2-4E98-8024-BC5B71E0893E";
// Entrance and lobby share one UUID and differ only in major and minor, so a test that mixes them
// up shows the wrong region. Both strings are built from kUuid at start-up and must stay below it.
const std::string kEntrance = kUuid + "-100-7";
const std::string kLobby = kUuid + "-200-1";
const std::string kStorage = "9ca08e4058dac9915c0252b1d1d87d42";

// Stands in for the application's notification centre. The mutex is needed because requests,
// answers and the test's own reads can come from different threads; a refused request is answered
// with an error and never appears in shown().
class RecordingNotificationCenter : public platform::UserNotificationCenter {
 public:
  void requestAuthorization(unsigned options, AuthorizationCompletion completion) override {
    {
      std::lock_guard lock(mutex_);
      authorizations_.push_back(options);
    }
    // Called after the lock is released, so a completion that calls back into this object does not
    // block on the mutex.
    completion(true, std::nullopt);
  }
  // Answers from another thread, as a real centre does.
  void addNotificationRequest(const platform::UserNotificationRequest& request,
                              AddCompletion completion) override {
    bool refuse;
    {
      std::lock_guard lock(mutex_);
      // The decision is copied under the lock, so a later setRefuse does not change the answer to
      // a request already made.
      refuse = refuse_;
      if (!refuse) shown_.push_back(request);
    }
    platform::DispatchQueue::global().async([refuse, completion] {
      completion(refuse ? std::optional<HXError>(HXError("test", 1)) : std::nullopt);
    });
  }
  std::vector<platform::UserNotificationRequest> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<unsigned> authorizations() const {
    std::lock_guard lock(mutex_);
    return authorizations_;
  }
  void setRefuse(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<platform::UserNotificationRequest> shown_;
  std::vector<unsigned> authorizations_;
  bool refuse_ = false;
};

// Keeps whole regions for starts, so that UUID, major and minor can be checked, but only
// identifiers for stops. Repeated starts of one region are kept as separate entries.
class RecordingLocationManager : public platform::LocationManager {
 public:
  void startMonitoring(const platform::BeaconRegion& region) override {
    std::lock_guard lock(mutex_);
    started_.push_back(region);
  }
  void stopMonitoring(const platform::BeaconRegion& region) override {
    std::lock_guard lock(mutex_);
    stopped_.push_back(region.identifier);
  }
  void requestAlwaysAuthorization() override { ++alwaysRequests_; }

  std::vector<platform::BeaconRegion> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<std::string> stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  int alwaysRequests() const { return alwaysRequests_.load(); }

 private:
  mutable std::mutex mutex_;
  std::vector<platform::BeaconRegion> started_;
  std::vector<std::string> stopped_;
  std::atomic<int> alwaysRequests_{0};
};

// The application's image provider: answers every request with a small image.
class RecordingImageProvider : public HXImageProvider {
 public:
  RecordingImageProvider() : HXImageProvider(AnswersItself{}) {}
  void getImageFromUrlStringAsync(const std::string& url, platform::Size,
                                  HXImageCompletion completion) override {
    {
      std::lock_guard lock(mutex_);
      urls_.push_back(url);
    }
    // Answers on the caller's thread before the request returns, and outside the lock. The URL is
    // already recorded by then.
    completion(platform::Image::transparent(platform::Size{3, 3}, 1.0), std::nullopt);
  }
  std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> urls_;
};

json message(const std::string& id, const std::string& beacon, const std::string& title, json extra = {}) {
  json m = {{"id", id}, {"beaconId", beacon}, {"title", title}, {"content", title + " text"}};
  // Without extra fields the default argument is a JSON null, on which update would throw, hence
  // the check. A field in extra replaces the basic one of the same name.
  if (extra.is_object()) m.update(extra);
  return m;
}

class MessagesTest : public CorvellaTest {
 protected:
  void SetUp() override {
    // The base comes first, as it provides the backend the rest relies on. Stored messages outlive
    // a single test, so they are cleared here as well as in TearDown.
    CorvellaTest::SetUp();
    provideSampleKey();
    resetStoredMessagesForTesting();
    platform::setUserNotificationCenter(center);
  }
  void TearDown() override {
    platform::setUserNotificationCenter(nullptr);
    resetStoredMessagesForTesting();
    // Tests leave the application in the background, and the next one must not start there.
    platform::Application::shared().reset();
    CorvellaTest::TearDown();
  }

  std::string messagesPath() const { return "/" + backend->apiKey() + "/api/messages/"; }
  void serveMessages(const json& list) {
    backend->changeContent(messagesPath(), list.dump(), backend->contentTime());
  }

  // The helper's fetch, waited for: the result and the messages handed out.
  struct Fetched {
    std::optional<platform::BackgroundFetchResult> result;
    std::vector<std::shared_ptr<HXMessage>> messages;
  };
  Fetched fetch() {
    // The state is shared with the callbacks rather than captured by reference: if the wait runs
    // out, a callback that comes late still writes to living memory.
    auto fetched = std::make_shared<Fetched>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    HXNotificationsHelper::fetchMessagesForSolution(
        nullptr,
        [fetched, done](platform::BackgroundFetchResult result) {
          fetched->result = result;
          *done = true;
        },
        [fetched](const std::shared_ptr<HXMessage>& message) { fetched->messages.push_back(message); });
    EXPECT_TRUE(platform.runMainUntil([done] { return done->load(); }));
    // The copy is taken once the result has arrived, so a message handed out after the result
    // would be missing from it.
    return *fetched;
  }
  // Every message handed out, watched on the manager.
  Fetched fetchAndMonitor() {
    auto fetched = fetch();
    // Messages without a usable beacon are passed on too; leaving them unwatched is the helper's
    // task, and one of the tests relies on that.
    for (const auto& m : fetched.messages) HXNotificationsHelper::monitorRegionForMessage(m, manager);
    return fetched;
  }
  // The region entered in the background; waits until the deliveries ended.
  void enter(const std::string& beaconId) {
    // Major and minor are 0 whatever beacon is entered, and only the identifier is real. The
    // deliveries these tests expect therefore depend on matching messages by the region's
    // identifier.
    HXNotificationsHelper::locationManager(
        manager, platform::BeaconRegion{*platform::Uuid::parse(kUuid), 0, 0, beaconId});
    // The centre answers from another thread, and counts and dates change only after its answer,
    // so a test may read them only once everything has settled.
    EXPECT_TRUE(platform.settle());
  }
  void goToBackground() {
    platform::Application::shared().didEnterBackground();
    EXPECT_TRUE(platform.settle());
  }

  std::shared_ptr<RecordingNotificationCenter> center = std::make_shared<RecordingNotificationCenter>();
  std::shared_ptr<RecordingLocationManager> manager = std::make_shared<RecordingLocationManager>();
};

// Writes each call down as text, so one comparison covers order and content. Only the details
// entry also tells whether it came on the main thread.
class RecordingMessagesDelegate : public HXMessageProviderDelegate {
 public:
  void onMessagesReady(const std::vector<std::shared_ptr<HXMessage>>& messages) override {
    heard.push_back("list " + std::to_string(messages.size()));
  }
  void onMessageDetailsReady(const std::shared_ptr<HXMessage>& message) override {
    heard.push_back("details " + message->messageId() + (platform::isMainThread() ? " on main" : ""));
  }
  std::vector<std::string> heard;
};

TEST_F(MessagesTest, TheProviderRefusesBadArgumentsAtOnceWithTheFailedConditionInMsg) {
  HXMessagesProvider provider;
  struct Case {
    std::optional<std::string> solutionId, messageId, language;
    const char* condition;
  };
  // Each row breaks one condition and keeps the other arguments valid, so the message can name
  // only that one. The messageId column is not used by the list call.
  const std::vector<Case> messagesCases = {{std::nullopt, {}, "en", "solutionId"},
                                           {"", {}, "en", "solutionId.length"},
                                           {"key", {}, std::nullopt, "language"},
                                           {"key", {}, "eng", "language.length == 2"}};
  for (const auto& c : messagesCases) {
    std::optional<HXError> error;
    // Nothing runs the main queue between this call and the check, so the error has to be
    // delivered before the call returns.
    provider.getMessagesAsync(c.solutionId, c.language, [&](auto, auto e) { error = e; });
    ASSERT_TRUE(error) << c.condition << ": at once";
    EXPECT_EQ(error->code, HXErrorCode::InvalidParameter);
    // The trailing " in" makes the match exact: "satisfying: solutionId in" is not found in a
    // message about "solutionId.length".
    EXPECT_NE(error->stringInfo("msg").value_or("").find(std::string("satisfying: ") + c.condition + " in"),
              std::string::npos)
        << *error->stringInfo("msg");
  }
  const std::vector<Case> detailsCases = {{"key", std::nullopt, "en", "messageId"},
                                          {"key", "", "en", "messageId.length"},
                                          {"key", "m1", "e", "language.length == 2"}};
  for (const auto& c : detailsCases) {
    std::optional<HXError> error;
    provider.getMessageDetailsAsync(c.solutionId, c.messageId, c.language, [&](auto, auto e) { error = e; });
    ASSERT_TRUE(error) << c.condition;
    EXPECT_NE(error->stringInfo("msg").value_or("").find(c.condition), std::string::npos) << c.condition;
  }
  // Without a handler there is nobody to give the error to, so the failed condition goes to the
  // log instead.
  provider.getMessagesAsync("key", "en", nullptr);
  EXPECT_TRUE(platform.logContains("Invalid parameter not satisfying: handler in getMessagesAsync"));
  // Settling first gives a wrongly started request time to arrive; only then does a count of 0
  // show that no refused call reached the backend.
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(backend->requestCount(messagesPath()), 0u);
}

TEST_F(MessagesTest, TheListComesOnTheHttpQueueAndTheDetailsOnTheMainQueueDelegateFirst) {
  serveMessages(json{message("m1", kEntrance, "Welcome"), message("m2", kLobby, "Lobby")});
  backend->changeContent(messagesPath() + "details/m2", message("m2", kLobby, "Lobby").dump(),
                         backend->contentTime());
  HXMessagesProvider provider;
  auto delegate = std::make_shared<RecordingMessagesDelegate>();
  provider.setDelegate(delegate);

  // The list completion runs off the main thread while the test polls, hence the atomics. The
  // plain count is written before calls is raised and read only after calls is seen as 1, which
  // orders the two.
  std::atomic<int> calls{0};
  // Starts as true, the opposite of what is expected, so the check below cannot pass unless the
  // completion has set it.
  std::atomic<bool> listOnMain{true};
  std::size_t count = 0;
  provider.getMessagesWithCompletion([&](auto messages, auto error) {
    EXPECT_FALSE(error);
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"list 2"})) << "the delegate first";
    count = messages.size();
    listOnMain = platform::isMainThread();
    ++calls;
  });
  ASSERT_TRUE(platform.runMainUntil([&] { return calls.load() == 1; }));
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(listOnMain.load());
  ASSERT_EQ(backend->server().requestsTo(messagesPath()).size(), 1u);
  // The call named no language; "en" is added to the request as the lr parameter.
  EXPECT_EQ(backend->server().requestsTo(messagesPath())[0].target, messagesPath() + "?lr=en");

  std::shared_ptr<HXMessage> details;
  bool detailsOnMain = false;
  provider.getMessageWithId(std::string("m2"), [&](auto message, auto error) {
    EXPECT_FALSE(error);
    details = message;
    detailsOnMain = platform::isMainThread();
  });
  ASSERT_TRUE(platform.runMainUntil([&] { return details != nullptr; }));
  EXPECT_TRUE(detailsOnMain);
  EXPECT_EQ(details->title(), "Lobby");
  EXPECT_EQ(delegate->heard.back(), "details m2 on main");
}

TEST_F(MessagesTest, AFailedOrUnreadableAnswerIs100500And100510) {
  HXMessagesProvider provider;
  // One answer fails as a request, the other succeeds but holds a message without an id. Both must
  // give an empty list and the same error code.
  for (auto reply : {LoopbackAnswer::withStatus(500), LoopbackAnswer::ok("[{\"title\": \"no id\"}]")}) {
    // The failure is set for one request only, so each round meets its own reply.
    backend->failOn(messagesPath(), reply, 1);
    std::optional<HXError> error;
    std::atomic<bool> done{false};
    provider.getMessagesWithCompletion([&](auto messages, auto e) {
      EXPECT_TRUE(messages.empty());
      error = e;
      done = true;
    });
    ASSERT_TRUE(platform.runMainUntil([&] { return done.load(); }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, HXErrorCode::MessagesNotLoaded);
    // Unlike a refused argument, which explains itself under "msg", a failed load carries nothing
    // beyond its code.
    EXPECT_TRUE(error->userInfo.empty());
  }
  std::optional<HXError> detailsError;
  // No details were set up for this id, so the request itself fails and the details call reports
  // its own code, not that of the list.
  provider.getMessageWithId(std::string("unknown"), [&](auto, auto e) { detailsError = e; });
  ASSERT_TRUE(platform.runMainUntil([&] { return detailsError.has_value(); }));
  EXPECT_EQ(detailsError->code, HXErrorCode::MessageDetailsNotLoaded);
}

TEST_F(MessagesTest, EnteringARegionInTheBackgroundShowsEachOfItsMessagesUnderItsOwnIdentifier) {
  // m1 and m2 share a beacon and m3 has another, so one entry has to show exactly two
  // notifications. Only m1 has a location, which must reach the notification's userInfo.
  serveMessages(json{message("m1", kEntrance, "Welcome", {{"locationId", kStorage}}),
                     message("m2", kEntrance, "Coffee"), message("m3", kLobby, "Lobby")});
  auto fetched = fetchAndMonitor();
  EXPECT_EQ(fetched.result, platform::BackgroundFetchResult::NewData);
  ASSERT_EQ(fetched.messages.size(), 3u);
  auto started = manager->started();
  // Watching is started once per message, not once per region, so the shared entrance is counted
  // twice.
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].identifier, kEntrance);
  EXPECT_EQ(started[0].proximityUuid.text(), kUuid);
  EXPECT_EQ(started[0].major, 100);
  EXPECT_EQ(started[0].minor, 7);

  goToBackground();
  // Moves the clock away from the time of the fetch, so the delivered date can match only if it is
  // taken at delivery. The clock moves by hand, which allows an exact comparison.
  platform.advance(std::chrono::seconds(30));
  const auto now = platform.clock().wallNow();
  enter(kEntrance);
  auto shown = center->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].identifier, "m1");
  EXPECT_EQ(shown[0].content.title, "Welcome");
  EXPECT_EQ(shown[0].content.body, "Welcome text");
  EXPECT_EQ(shown[0].content.userInfo, (std::map<std::string, std::string>{{"locationId", kStorage}}));
  EXPECT_EQ(shown[1].identifier, "m2") << "its own identifier: it does not replace the first";
  EXPECT_TRUE(shown[1].content.userInfo.empty());
  EXPECT_EQ(fetched.messages[0]->notificationCount(), 1);
  EXPECT_EQ(fetched.messages[0]->deliveredDate(), now);
  // A message never shown has no count at all, which is not the same as a count of 0.
  EXPECT_EQ(fetched.messages[2]->notificationCount(), std::nullopt) << "another region";
  EXPECT_TRUE(manager->stopped().empty()) << "no limits";
}

TEST_F(MessagesTest, NothingIsShownInTheForegroundAndANotificationNotAddedIsNotCounted) {
  serveMessages(json{message("m1", kEntrance, "Welcome")});
  auto fetched = fetchAndMonitor();
  enter(kEntrance);
  EXPECT_TRUE(center->shown().empty());

  goToBackground();
  center->setRefuse(true);
  enter(kEntrance);
  // Three entries must leave no trace: one in the foreground, one refused by the centre and one
  // with no centre installed.
  platform::setUserNotificationCenter(nullptr);
  enter(kEntrance);  // nowhere to show it
  EXPECT_EQ(fetched.messages[0]->notificationCount(), std::nullopt);
  EXPECT_EQ(fetched.messages[0]->deliveredDate(), std::nullopt);

  platform::setUserNotificationCenter(center);
  center->setRefuse(false);
  enter(kEntrance);
  // A count of 1 after the earlier failures shows that the count goes up when the centre accepts a
  // notification, not when one is attempted.
  EXPECT_EQ(fetched.messages[0]->notificationCount(), 1) << "refusals reserved nothing";
}

TEST_F(MessagesTest, DeliveryStopsWhenTheCountReachesTheLimitAndNoLimitNeverStops) {
  // A limit of 3 ends the deliveries at the third, while 0 means no limit. Different beacons keep
  // the two counts and their stops apart.
  serveMessages(json{message("m1", kEntrance, "Three times", {{"maxPushTimes", 3}}),
                     message("m2", kLobby, "Always", {{"maxPushTimes", 0}})});
  auto fetched = fetchAndMonitor();
  goToBackground();
  for (int entry = 1; entry <= 2; ++entry) enter(kEntrance);
  EXPECT_TRUE(manager->stopped().empty()) << "two of three";
  // Two entries have brought the count to 2, below the limit. This one makes it 3, and the region
  // must be stopped as part of the same delivery.
  enter(kEntrance);
  EXPECT_EQ(fetched.messages[0]->notificationCount(), 3);
  EXPECT_EQ(manager->stopped(), (std::vector<std::string>{kEntrance}))
      << "stopped at the third, not after a fourth";
  // An entry can still be reported after the watch has stopped, so the limit is checked again on
  // delivery: the total stays at 3.
  enter(kEntrance);
  EXPECT_EQ(center->shown().size(), 3u) << "a late entry shows nothing more";

  const auto startsBefore = manager->started().size();
  HXNotificationsHelper::monitorRegionForMessage(fetched.messages[0], manager);
  EXPECT_EQ(manager->started().size(), startsBefore) << "used up: not watched again";

  for (int entry = 0; entry < 5; ++entry) enter(kLobby);
  EXPECT_EQ(fetched.messages[1]->notificationCount(), 5);
  // Five lobby entries add no stop; the one recorded is still the entrance's.
  EXPECT_EQ(manager->stopped().size(), 1u);
}

TEST_F(MessagesTest, ARefetchUpdatesStoredMessagesKeepingTheirCountsAndDropsRemovedOnes) {
  serveMessages(json{message("m1", kEntrance, "Welcome"), message("m3", kLobby, "Lobby")});
  auto first = fetchAndMonitor();
  goToBackground();
  enter(kEntrance);
  const auto delivered = first.messages[0]->deliveredDate();
  ASSERT_TRUE(delivered);

  // The new list changes m1's title and gives it a limit of 2, and leaves m3 out. m1 has already
  // been shown once, so one more delivery uses it up.
  serveMessages(json{message("m1", kEntrance, "Welcome back", {{"maxPushTimes", 2}})});
  auto second = fetch();
  ASSERT_EQ(second.messages.size(), 1u);
  // The pointers are compared, not the contents: the stored object is updated in place, so
  // references held since the first fetch see the new title and keep the count.
  EXPECT_EQ(second.messages[0], first.messages[0]) << "the stored object";
  EXPECT_EQ(second.messages[0]->title(), "Welcome back");
  EXPECT_EQ(second.messages[0]->notificationCount(), 1);
  EXPECT_EQ(second.messages[0]->deliveredDate(), delivered);
  EXPECT_EQ(manager->stopped(), (std::vector<std::string>{kLobby})) << "the removed message's region";

  // m3 is gone from the store, so this entry shows nothing. The next one takes m1 from 1 to 2,
  // which gives two notifications in all and stops the entrance.
  enter(kLobby);
  enter(kEntrance);
  auto shown = center->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].content.title, "Welcome back");
  EXPECT_EQ(manager->stopped(), (std::vector<std::string>{kLobby, kEntrance})) << "its new limit, 2, reached";

  backend->failOn(messagesPath(), LoopbackAnswer::withStatus(500));
  EXPECT_EQ(fetch().result, platform::BackgroundFetchResult::Failed);
}

TEST_F(MessagesTest, MessagesWithoutAUsableBeaconAreNotWatchedAndOnlyHttpsImagesAreFetched) {
  auto images = std::make_shared<RecordingImageProvider>();
  // Set before the fetch, because the icons are requested as part of it.
  Corvella::setImageProvider(images);
  // Beacon and icon are judged apart: m1 has a major above 65535 and is not watched, yet its https
  // icon is fetched, while m2 is watched but its http icon is not. The icon of m3, which has no
  // beacon, is not requested either.
  serveMessages(json{message("m1", kUuid + "-70000-7", "Cut", {{"icon", "https://img.test/a.png"}}),
                     message("m2", kEntrance, "Plain", {{"icon", "http://img.test/b.png"}}),
                     {{"id", "m3"}, {"title", "No beacon"}, {"icon", "https://img.test/c.png"}}});
  auto fetched = fetchAndMonitor();
  ASSERT_TRUE(platform.settle());
  ASSERT_EQ(manager->started().size(), 1u);
  EXPECT_EQ(manager->started()[0].identifier, kEntrance);
  EXPECT_EQ(images->urls(), (std::vector<std::string>{"https://img.test/a.png"}));
  EXPECT_TRUE(fetched.messages[0]->image());
  EXPECT_FALSE(fetched.messages[1]->image());
}

TEST_F(MessagesTest, SetUpAsksForNotificationsAndBackgroundPositionsForASolutionWithMessages) {
  // Starts at one hour, so the 0 found at the end can only have been set by the helper.
  platform::Application::shared().setMinimumBackgroundFetchInterval(std::chrono::hours(1));
  HXNotificationsHelper::setupNotificationsForApp(manager);
  // The request for authorization comes some time after the call has returned, so the main queue
  // has to run until the centre has recorded it.
  ASSERT_TRUE(platform.runMainUntil([this] { return !center->authorizations().empty(); }));
  EXPECT_EQ(center->authorizations(), (std::vector<unsigned>{7}));
  EXPECT_EQ(manager->alwaysRequests(), 1);
  EXPECT_EQ(platform::Application::shared().minimumBackgroundFetchInterval(), std::chrono::seconds(0));
}

}  // namespace
}  // namespace corvella::testing
