// The live-data manager's rules, over a subscription client of the test's own (the test
// plays the broker) and the sample venue's loopback live-data service: domain types that
// are not active, updates parked per topic until its state is known, reconnects after the
// back-off, failed state requests tried again, and when the manager stops.
#include <gtest/gtest.h>

#include "Private/data/datasets/HXDataSetCache.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Public/data/LiveData/HXLiveDataService.h"
#include "platform/foundation/property_observation.h"
#include "tests/data/livedata/live_data_fixture.h"

namespace corvella::testing {
namespace {

// Records what the manager asks of it; the test reports back through the manager.
class ScriptedClient : public HXSubscriptionClient {
 public:
  void connect(bool cleanSession) override { record(cleanSession ? "connect clean" : "connect persistent"); }
  void disconnect() override { record("disconnect"); }
  void subscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) override {
    record("subscribe " + topic->topicString());
  }
  void unsubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) override {
    record("unsubscribe " + topic->topicString());
  }
  void setDelegate(std::weak_ptr<HXSubscriptionClientDelegate> delegate) override {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  HXSubscriptionState state() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  void setState(HXSubscriptionState state) override {
    std::shared_ptr<HXSubscriptionClientDelegate> delegate;
    {
      std::lock_guard lock(mutex_);
      if (state_ == state) return;
      state_ = state;
      delegate = delegate_.lock();
    }
    if (delegate) delegate->didUpdateState(state);
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool called(const std::string& call) const {
    const auto all = calls();
    return std::find(all.begin(), all.end(), call) != all.end();
  }
  std::size_t count(const std::string& call) const {
    const auto all = calls();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), call));
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::weak_ptr<HXSubscriptionClientDelegate> delegate_;
  HXSubscriptionState state_ = HXSubscriptionStateDisconnected;
  std::vector<std::string> calls_;
};

class LiveDataManagerTest : public LiveDataTest {
 protected:
  void SetUp() override {
    LiveDataTest::SetUp();
    if (HasFatalFailure()) return;
    manager = HXLiveDataManager::createWithClient(client);
    manager->setDelegate(recorder);
  }
  void TearDown() override {
    if (manager) manager->shutdown();
    manager.reset();
    LiveDataTest::TearDown();
  }
  // Lets the manager's queues and the loopback answers run out.
  bool settle() {
    for (int i = 0; i < 3; ++i) {
      HXLiveDataManager::sharedLiveServiceQueue()->sync([] {});
      if (!platform.settle()) return false;
    }
    return true;
  }
  // The same while an HTTP answer is held (its request keeps a thread busy): the live queue
  // and the main queue only.
  void drain() {
    HXLiveDataManager::sharedLiveServiceQueue()->sync([] {});
    platform.drainMain();
  }
  // Subscribes, connects (the client reports connected) and confirms the subscription.
  void subscribeConnected(const std::shared_ptr<const HXLiveUpdateTopic>& topic) {
    manager->subscribe(topic);
    ASSERT_TRUE(platform.runMainUntil([&] {
      return client->called("connect clean") || client->called("subscribe " + topic->topicString());
    }));
    client->setState(HXSubscriptionStateConnected);
    ASSERT_TRUE(platform.runMainUntil([&] { return client->called("subscribe " + topic->topicString()); }));
    manager->didSubscribe(topic);
    ASSERT_TRUE(settle());
  }
  void message(const HXLocation& location, const std::string& type, const std::string& body) {
    const std::string text = body;
    manager->didReceiveMessage(platform::Bytes(text.begin(), text.end()), messageTopic(location, type));
  }
  std::vector<std::string> deliveredItems() {
    std::vector<std::string> ids;
    for (const auto& update : recorder->updates())
      ids.push_back(update->itemId() + "@" + update->timestamp());
    return ids;
  }
  static std::string at(int second) {
    return platform::iso8601String(platform::ManualClock::defaultStart() + std::chrono::seconds(second));
  }

  std::shared_ptr<ScriptedClient> client = std::make_shared<ScriptedClient>();
  std::shared_ptr<HXLiveDataManager> manager;
};

TEST_F(LiveDataManagerTest, ASubscriptionFetchesTheStateBeforeItSubscribes) {
  const auto topic = occupancyTopic();
  manager->subscribe(topic);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("connect clean"); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(stateRequestsSoFar(), std::vector<std::string>{topic->topicString()})
      << "the state is asked for as the connection starts, before any subscription";
  EXPECT_FALSE(client->called("subscribe " + topic->topicString()));
  client->setState(HXSubscriptionStateConnected);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("subscribe " + topic->topicString()); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(stateRequestsSoFar().size(), 1u) << "a fetched state is not asked for again";
}

// A topic made without a data set stands for the current one; when its id is not known
// yet, the solution's data-set id becomes it.
TEST_F(LiveDataManagerTest, ATopicWithoutADataSetTakesTheSolutionsDataSetId) {
  const auto dataSet = Corvella::dataSetCacheManager()->dataSetForCurrentCorvellaAPIKey();
  ASSERT_TRUE(dataSet);
  dataSet->setRealDatasetId(std::nullopt);
  const auto topic = HXLiveUpdateTopic().venue(venueId)->domainType("occupancy");
  EXPECT_EQ(topic->datasetId(), "");
  manager->subscribe(topic);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("connect clean"); }));
  EXPECT_EQ(dataSet->realDatasetId(), dataset());
  EXPECT_EQ(topic->topicString(), dataset() + "/" + venueId + "/+/+/+/+/occupancy");
  ASSERT_TRUE(settle());
  EXPECT_EQ(stateRequestsSoFar(), std::vector<std::string>{topic->topicString()});
}

TEST_F(LiveDataManagerTest, ObserversOfTheDomainTypesHearEachAnswer) {
  ASSERT_TRUE(platform.runMainUntil([&] { return manager->domainTypesForCurrentDataset().has_value(); }));
  EXPECT_EQ(*manager->domainTypesForCurrentDataset(), (std::vector<std::string>{"occupancy", "count"}));
  auto gate = std::make_shared<LoopbackGate>();
  {
    std::lock_guard lock(live->mutex);
    live->activeTypes = {"co2"};
    live->detailsGate = gate;
  }
  // A second manager asks as it is made; its answer is held until it is watched.
  auto second = HXLiveDataManager::createWithClient(std::make_shared<ScriptedClient>());
  std::mutex mutex;
  std::vector<std::pair<bool, bool>> heard;  // (before the change, whether types were known then)
  auto token = platform::PropertyObservation::observe(
      second, HXLiveDataManager::kDomainTypesProperty,
      [&](const platform::PropertyChange& change) {
        std::lock_guard lock(mutex);
        heard.emplace_back(change.isPrior, second->domainTypesForCurrentDataset().has_value());
      },
      true);
  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return second->domainTypesForCurrentDataset().has_value(); }));
  EXPECT_EQ(*second->domainTypesForCurrentDataset(), std::vector<std::string>{"co2"});
  std::lock_guard lock(mutex);
  EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
  token.remove();
  second->shutdown();
}

TEST_F(LiveDataManagerTest, ADomainTypeThatIsNotActiveGives102000AndNoSubscription) {
  const auto co2 = HXLiveUpdateTopic().dataset(dataset())->venue(venueId)->domainType("co2");
  subscribeConnected(occupancyTopic());
  manager->subscribe(co2);
  ASSERT_TRUE(platform.runMainUntil([&] { return !recorder->subscriptionErrors().empty(); }));
  EXPECT_EQ(recorder->subscriptionErrors().front(), std::make_pair(std::int64_t{102000}, co2->topicString()));
  EXPECT_FALSE(client->called("subscribe " + co2->topicString()));
  // A topic of every domain type needs no active type.
  const auto all = HXLiveUpdateTopic().dataset(dataset())->venue(venueId);
  manager->subscribe(all);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("subscribe " + all->topicString()); }));
}

// Readiness is per topic: while one topic's state is awaited, the updates it covers wait,
// only the newest per item and domain type, and they follow the state oldest first; the
// other topics' updates flow.
TEST_F(LiveDataManagerTest, UpdatesWaitForTheirOwnTopicsStateOnly) {
  const auto occupancy = occupancyTopic();
  const auto count = HXLiveUpdateTopic().dataset(dataset())->venue(venueId)->domainType("count");
  auto gate = std::make_shared<LoopbackGate>();
  nlohmann::json state = nlohmann::json::parse(occupancyMessage(*items[0], 2, 20));
  state["topic"] = messageTopic(*items[0], "occupancy");
  auto held = LoopbackAnswer::ok(nlohmann::json::array({state}).dump());
  held.gate = gate;
  setStateAnswer(occupancy->topicString(), held);

  subscribeConnected(count);
  manager->subscribe(occupancy);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("subscribe " + occupancy->topicString()); }));
  manager->didSubscribe(occupancy);
  drain();

  message(*items[0], "occupancy", occupancyMessage(*items[0], 3, 3));
  message(*items[0], "occupancy", occupancyMessage(*items[0], 1, 1));  // older: dropped while waiting
  message(*items[1], "occupancy", occupancyMessage(*items[1], 2, 2));
  message(*items[2], "count", nlohmann::json{{"id", *items[2]->locationId()}, {"timestamp", at(5)}}.dump());
  drain();
  EXPECT_EQ(deliveredItems(), std::vector<std::string>{*items[2]->locationId() + "@" + at(5)})
      << "the count topic's state is known: its update is not held back";

  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return recorder->updates().size() >= 3; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(deliveredItems(), (std::vector<std::string>{*items[2]->locationId() + "@" + at(5),
                                                        *items[1]->locationId() + "@" + at(2),
                                                        *items[0]->locationId() + "@" + at(3)}))
      << "oldest first, one per item and type, the state's older value of the first item left out";
  platform.advance(HXCorvellaLocationSource::kLiveUpdateBatchInterval);  // the source's next batch
  ASSERT_TRUE(platform.runMainUntil([&] { return people(*items[0]) == 3 && people(*items[1]) == 2; }));
}

TEST_F(LiveDataManagerTest, AMessageThatIsNoLiveUpdateReachesOnErrorAndNothingElse) {
  subscribeConnected(occupancyTopic());
  ASSERT_TRUE(platform.runMainUntil([&] { return manager->readyForLiveUpdates(); }));
  message(*items[0], "occupancy", "{not json");
  message(*items[0], "occupancy", "[1, 2]");
  manager->didReceiveMessage(platform::Bytes{'{', '}'}, dataset() + "/V/B+/F/R/L/occupancy");
  ASSERT_TRUE(settle());
  const auto errors = recorder->errors();
  ASSERT_EQ(errors.size(), 3u);
  for (const auto& error : errors) EXPECT_EQ(error.domain, HXLiveDataJSONErrorDomain) << error.description();
  EXPECT_TRUE(recorder->updates().empty());
  EXPECT_EQ(people(*items[0]), std::nullopt);
}

TEST_F(LiveDataManagerTest, ALostConnectionReconnectsAfterTheBackOff) {
  subscribeConnected(occupancyTopic());
  ASSERT_TRUE(platform.runMainUntil([&] { return manager->readyForLiveUpdates(); }));
  // The broker goes away: every state is known, so the session is resumed.
  client->setState(HXSubscriptionStateDisconnected);
  manager->onError(HXError("test", 1));
  ASSERT_TRUE(settle());
  platform.advance(HXLiveDataManager::kRetryDelay - std::chrono::seconds(1));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(client->called("connect persistent"));
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("connect persistent"); }));
  client->setState(HXSubscriptionStateConnected);
  ASSERT_TRUE(settle());

  // With the network gone the states are forgotten: the next session starts clean.
  reachability->change(0);
  ASSERT_TRUE(settle());
  client->setState(HXSubscriptionStateDisconnected);
  manager->onError(HXError("test", 2));
  ASSERT_TRUE(settle());
  platform.advance(HXLiveDataManager::kRetryDelay);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->count("connect clean") == 2; }));
}

TEST_F(LiveDataManagerTest, AFailedStateRequestIsTriedAgainAfterTheBackOff) {
  const auto topic = occupancyTopic();
  setStateAnswer(topic->topicString(), LoopbackAnswer::withStatus(500, "down"));
  subscribeConnected(topic);
  ASSERT_TRUE(platform.runMainUntil([&] { return !recorder->errors().empty(); }));
  EXPECT_FALSE(manager->readyForLiveUpdates());
  EXPECT_EQ(manager->state(), HXSubscriptionStateConnected) << "the session stays as it is";
  setStateAnswer(topic->topicString(), LoopbackAnswer::ok("[]"));
  const auto asked = stateRequestsSoFar().size();
  platform.advance(HXLiveDataManager::kRetryDelay);
  ASSERT_TRUE(platform.runMainUntil([&] { return manager->readyForLiveUpdates(); }));
  EXPECT_EQ(stateRequestsSoFar().size(), asked + 1);
}

// The manager stops 60 s after the last unsubscription only when no topic is subscribed
// or waiting to be.
TEST_F(LiveDataManagerTest, StopsOnlyWhenNoTopicIsSubscribedOrPending) {
  const auto occupancy = occupancyTopic();
  const auto co2 = HXLiveUpdateTopic().dataset(dataset())->venue(venueId)->domainType("co2");
  subscribeConnected(occupancy);
  manager->subscribe(co2);  // not active: it waits in the pending set
  ASSERT_TRUE(platform.runMainUntil([&] { return !recorder->subscriptionErrors().empty(); }));
  manager->unsubscribe(occupancy);
  ASSERT_TRUE(
      platform.runMainUntil([&] { return client->called("unsubscribe " + occupancy->topicString()); }));
  manager->didUnsubscribe(occupancy);
  ASSERT_TRUE(settle());
  platform.advance(HXLiveDataManager::kStopDelay);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(client->called("disconnect")) << "a pending topic keeps the manager running";
  EXPECT_EQ(manager->allTopics().size(), 1u);

  manager->unsubscribe(co2);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("unsubscribe " + co2->topicString()); }));
  manager->didUnsubscribe(co2);
  ASSERT_TRUE(settle());
  platform.advance(HXLiveDataManager::kStopDelay);
  ASSERT_TRUE(platform.runMainUntil([&] { return client->called("disconnect"); }));
  EXPECT_EQ(manager->state(), HXSubscriptionStateStopped);
}

}  // namespace
}  // namespace corvella::testing
