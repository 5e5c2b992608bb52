#pragma once
// What the live-data tests share: the entry class on the sample venue's loopback backend,
// which also serves the live-data REST service (the active domain types and the topics'
// states, each request recorded), the default location source loaded with the sample's
// locations and observed, and recorders of the manager's delegate and of the source's
// batches. The live-data manager is reset after each test.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/LiveData/HXLiveDataManager.h"
#include "Public/data/LiveData/HXOccupancyLiveUpdate.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "platform/foundation/date_format.h"
#include "platform/net/url_text.h"
#include "tests/data/entry/corvella_fixture.h"
#include "tests/support/mqtt_test_broker.h"

namespace corvella::testing {

// What the manager told its delegate.
class LiveRecorder : public HXLiveDataManagerDelegate {
 public:
  void didReceiveLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update) override {
    std::lock_guard lock(mutex_);
    updates_.push_back(update);
  }
  void didSubscribe(const std::shared_ptr<const HXLiveUpdateTopic>& topic) override {
    std::lock_guard lock(mutex_);
    subscribed_.push_back(topic->topicString());
  }
  void onSubscriptionError(const HXError& error,
                           const std::shared_ptr<const HXLiveUpdateTopic>& topic) override {
    std::lock_guard lock(mutex_);
    subscriptionErrors_.push_back({error.code, topic->topicString()});
  }
  void onError(const HXError& error) override {
    std::lock_guard lock(mutex_);
    errors_.push_back(error);
  }
  std::vector<std::shared_ptr<HXLiveUpdate>> updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
  }
  std::vector<std::string> subscribed() const {
    std::lock_guard lock(mutex_);
    return subscribed_;
  }
  std::vector<std::pair<std::int64_t, std::string>> subscriptionErrors() const {
    std::lock_guard lock(mutex_);
    return subscriptionErrors_;
  }
  std::vector<HXError> errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<HXLiveUpdate>> updates_;
  std::vector<std::string> subscribed_;
  std::vector<std::pair<std::int64_t, std::string>> subscriptionErrors_;
  std::vector<HXError> errors_;
};

// The batches the default source's observers hear: the number of locations in each.
class BatchRecorder : public HXLocationsObserver {
 public:
  void onLocationsUpdate(const std::vector<std::shared_ptr<HXLocation>>& locations,
                         const std::shared_ptr<HXLocationSource>&) override {
    std::lock_guard lock(mutex_);
    batches_.push_back(locations.size());
    changed_.notify_all();
  }
  void onLocationsDelete(const std::vector<std::string>&, const std::shared_ptr<HXLocationSource>&) override {
  }
  void onStatusChange(HXLocationSourceStatus, const std::shared_ptr<HXLocationSource>&) override {}

  std::vector<std::size_t> batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }
  // Waits (bounded, real time) until `count` batches were heard.
  bool waitForBatches(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return batches_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> batches_;
};

class LiveDataTest : public CorvellaTest {
 protected:
  void SetUp() override {
    CorvellaTest::SetUp();
    // The routes hold the service's state themselves: a request answered after the test
    // ended finds it still there.
    auto& server = backend->server();
    server.answer("GET", "/api/livedata/details/" + backend->apiKey(), [live = live](const RecordedRequest&) {
      std::lock_guard lock(live->mutex);
      auto answer = LoopbackAnswer::ok(nlohmann::json{{"domainTypes", live->activeTypes}}.dump());
      answer.gate = live->detailsGate;
      return answer;
    });
    server.answer("GET", "/api/state", [live = live](const RecordedRequest& request) {
      std::string topic;
      for (const auto& item : platform::urlQueryItems(request.target))
        if (item.name == "topic" && item.value) topic = *item.value;
      std::lock_guard lock(live->mutex);
      live->stateRequests.push_back(topic);
      auto answer = live->stateAnswers.find(topic);
      return answer == live->stateAnswers.end() ? LoopbackAnswer::ok("[]") : answer->second;
    });
    installServices([this](HXServices& services) {
      services.backend.endpoints.liveDataUrl = backend->baseUrl();
      services.backend.endpoints.liveDataDevelopmentUrl = backend->baseUrl();
    });
    provideSampleKey();
    auto synchronised = std::make_shared<std::optional<std::optional<HXError>>>();
    Corvella::synchronizeContent([synchronised](std::optional<HXError> error) { *synchronised = error; });
    ASSERT_TRUE(platform.runMainUntil([&] { return synchronised->has_value(); }, std::chrono::seconds(60)));
    ASSERT_FALSE(**synchronised) << (*synchronised)->value().description();
    source = Corvella::defaultLocationSource();
    ASSERT_TRUE(source);
    ASSERT_TRUE(platform.runMainUntil(
        [&] { return source->status() == HXLocationSourceStatusReady && !source->getLocations().empty(); }));
    source->addLocationsObserver(batches);
    // Active rooms and points of interest the location index knows, each under its id.
    const auto index = HXLocationSourceIndex::current();
    ASSERT_TRUE(index);
    for (const auto& location : source->getLocations()) {
      if (!location->locationId() || !location->hx_isActive() || location->activeFrom() ||
          location->activeTo())
        continue;
      if (index->locationForStringId(*location->locationId()) != location) continue;
      items.push_back(location);
      if (venueId.empty() && location->venue()) venueId = *location->venue();
    }
    ASSERT_GE(items.size(), 60u);
  }
  void TearDown() override {
    resetLiveDataManagerForTesting();
    CorvellaTest::TearDown();
  }

  // The live-data manager connects to the test's broker, over TLS on loopback.
  void useBroker(const MqttTestBroker& broker) {
    installServices([&broker](HXServices& services) {
      auto& endpoints = services.backend.endpoints;
      endpoints.liveUpdateHost = endpoints.liveUpdateDevelopmentHost = "127.0.0.1";
      endpoints.liveUpdatePort = broker.port();
      endpoints.liveUpdateTrustedCertificates = broker.authority().certificate;
    });
  }
  // The sample's data set (its key is also its data set's id, of 32 characters).
  std::string dataset() const { return backend->apiKey(); }
  std::shared_ptr<const HXLiveUpdateTopic> occupancyTopic() const {
    return HXLiveUpdateTopic().dataset(dataset())->venue(venueId)->domainType("occupancy");
  }
  // The topic a message about `location` is published on.
  std::string messageTopic(const HXLocation& location, const std::string& type) const {
    return dataset() + "/" + venueId + "/b/f/r/" + *location.locationId() + "/" + type;
  }
  // An occupancy message `second` seconds after the clock's start.
  static std::string occupancyMessage(const HXLocation& location, int second, int people) {
    return nlohmann::json{{"id", *location.locationId()},
                          {"timestamp", platform::iso8601String(platform::ManualClock::defaultStart() +
                                                                std::chrono::seconds(second))},
                          {"properties", {{"nrOfPeople", people}}}}
        .dump();
  }
  static std::optional<int> people(const HXLocation& location) {
    const auto value = location.getLiveValueForKey("nrOfPeople", "occupancy");
    return value && value->is_number_integer() ? std::optional<int>(value->get<int>()) : std::nullopt;
  }
  void setStateAnswer(const std::string& topic, LoopbackAnswer answer) {
    std::lock_guard lock(live->mutex);
    live->stateAnswers[topic] = std::move(answer);
  }
  std::vector<std::string> stateRequestsSoFar() {
    std::lock_guard lock(live->mutex);
    return live->stateRequests;
  }

  // The loopback live-data service: the active domain types, the state answers by topic
  // (an empty list for others) and the topics whose state was asked for.
  struct LiveService {
    std::mutex mutex;
    std::vector<std::string> activeTypes{"occupancy", "count"};
    std::shared_ptr<LoopbackGate> detailsGate;  // holds the answers of the domain types while set
    std::map<std::string, LoopbackAnswer> stateAnswers;
    std::vector<std::string> stateRequests;
  };
  std::shared_ptr<LiveService> live = std::make_shared<LiveService>();

  std::shared_ptr<HXCorvellaLocationSource> source;
  std::shared_ptr<BatchRecorder> batches = std::make_shared<BatchRecorder>();
  std::shared_ptr<LiveRecorder> recorder = std::make_shared<LiveRecorder>();
  std::vector<std::shared_ptr<HXLocation>> items;
  std::string venueId;
};

}  // namespace corvella::testing
