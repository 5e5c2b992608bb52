// Live messages per second from a publisher through a mosquitto broker over TLS on
// loopback to the live-data manager's observer (its delegate's didReceiveLiveUpdate, on
// the main queue), against a bare libmosquitto subscriber on the same broker in the same
// run (QoS 2 throughout). Each iteration publishes one burst to the reference and one to
// the SDK. Counters: both rates and their ratio (the goal: at least 0.5), lost messages
// and per-topic order breaks (the goal: none), and the latency from publishing to the
// observer (p50, p95).
#include <benchmark/benchmark.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/livedata/HXMQTTSubscriptionClient.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/LiveData/HXLiveDataManager.h"
#include "Public/data/entry/Corvella.h"
#include "platform/dispatch/main_loop.h"
#include "platform/runtime/install.h"
#include "platform/storage/paths.h"
#include "tests/support/loopback_server.h"
#include "tests/support/mqtt_test_broker.h"
#include "tests/support/mqtt_test_publisher.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace corvella;
using Clock = std::chrono::steady_clock;

constexpr int kTopics = 4;
constexpr int kMessagesPerTopic = 500;
// 4 * 500 = 2000 messages in a burst. An iteration sends two bursts, so three iterations publish
// 12000.
constexpr int kMessages = kTopics * kMessagesPerTopic;
const std::string kDataset = "bench0123456789abcdef0123456789";
// The reference's bursts go to another data set, which the SDK does not subscribe to.
const std::string kReferenceDataset = "reference0123456789abcdef012345";

// The steady clock has an arbitrary starting point, so these values compare only within one
// process. That holds here, as the burst is stamped and received in the same one.
std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// What a receiver saw of one burst: arrivals per topic in order, and each latency.
class Tally {
 public:
  // Needed before each burst because the numbering starts again at 0: with 499 left over from the
  // last burst, the first message of every topic would count as an order break.
  void reset() {
    std::lock_guard lock(mutex_);
    received_ = 0;
    orderBreaks_ = 0;
    lastSeq_.clear();
    latencies_.clear();
  }
  void note(int item, int seq, std::int64_t sentNanos) {
    std::lock_guard lock(mutex_);
    // emplace inserts only for a topic not seen yet; otherwise last points to the previous number.
    // Arrivals 0, 1, 3, 2 make one break, at the 2. A repeated number counts as a break too, while
    // a gap does not.
    auto [last, fresh] = lastSeq_.emplace(item, seq);
    if (!fresh) {
      if (seq <= last->second) ++orderBreaks_;
      last->second = seq;
    }
    // Taken after the message has been parsed and the lock obtained, so both are part of the
    // latency. Dividing by 1e6 turns nanoseconds into milliseconds.
    latencies_.push_back(static_cast<double>(nowNanos() - sentNanos) / 1e6);
    ++received_;
    changed_.notify_all();
  }
  int received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Returns false when the limit passes first. The benchmark ignores that result and derives the
  // loss from received() instead.
  bool waitFor(int count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return received_ >= count; });
  }
  int orderBreaks() const {
    std::lock_guard lock(mutex_);
    return orderBreaks_;
  }
  double percentile(double p) const {
    std::lock_guard lock(mutex_);
    if (latencies_.empty()) return 0.0;
    auto sorted = latencies_;
    std::sort(sorted.begin(), sorted.end());
    // With 2000 latencies, 0.50 picks index 1000 and 0.95 index 1900 of the sorted copy. The min
    // keeps p = 1.0 on the last element, 1999, instead of one past it.
    return sorted[std::min(sorted.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
  }

 private:
  // Mutable so that the const readers can lock it too; notes arrive on another thread than the one
  // that asks in the reference's case.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int received_ = 0;
  int orderBreaks_ = 0;
  std::map<int, int> lastSeq_;
  std::vector<double> latencies_;
};

void noteMessage(Tally& tally, const nlohmann::json& message) {
  const auto& properties = message.at("properties");
  // The id is one letter followed by the topic's number, as publishBurst builds it: "L2" gives 2.
  tally.note(std::stoi(message.at("id").get<std::string>().substr(1)), properties.at("seq").get<int>(),
             properties.at("sent").get<std::int64_t>());
}

// The reference: libmosquitto with nothing around it, reading each message's JSON.
class BareSubscriber {
 public:
  BareSubscriber(const testing::MqttTestBroker& broker, const std::string& filter, Tally& tally)
      : tally_(tally) {
    // The object itself is the user data. The callbacks below are lambdas without captures, as a C
    // function pointer requires, and get back to the subscriber through that pointer.
    mosq_ = mosquitto_new("bench-bare-subscriber", true, this);
    mosquitto_tls_set(mosq_, broker.authority().certificate.c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* message) {
      const auto json =
          nlohmann::json::parse(static_cast<const char*>(message->payload),
                                static_cast<const char*>(message->payload) + message->payloadlen);
      noteMessage(static_cast<BareSubscriber*>(self)->tally_, json);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      static_cast<BareSubscriber*>(self)->subscribed_ = true;
    });
    // Subscribing waits for the connection, since a subscription cannot be sent before it.
    mosquitto_connect_callback_set(mosq_, [](mosquitto* mosq, void* self, int) {
      mosquitto_subscribe(mosq, nullptr, static_cast<BareSubscriber*>(self)->filter_.c_str(), 2);
    });
    // Has to be set before the loop thread starts, because the connect callback reads it there.
    filter_ = filter;
    mosquitto_connect(mosq_, "127.0.0.1", broker.port(), 60);
    mosquitto_loop_start(mosq_);
    // The broker does not pass on messages published before the subscription stands, so the
    // constructor waits for its confirmation. After ten seconds it returns anyway, and
    // subscribed() tells the caller which it was.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!subscribed_ && Clock::now() < deadline) std::this_thread::yield();
  }
  ~BareSubscriber() {
    // Disconnecting lets the network loop end, so loop_stop can join its thread without force.
    // Only then is the handle freed, when no callback can use it or this object any more.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
  }
  bool subscribed() const { return subscribed_; }

 private:
  Tally& tally_;
  mosquitto* mosq_ = nullptr;
  std::string filter_;
  std::atomic<bool> subscribed_{false};
};

// The SDK's observer.
class Observer : public HXLiveDataManagerDelegate {
 public:
  explicit Observer(Tally& tally) : tally_(tally) {}
  void didReceiveLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update) override {
    tally_.note(std::stoi(update->itemId().substr(1)), update->getLiveValueForKey("seq")->get<int>(),
                update->getLiveValueForKey("sent")->get<std::int64_t>());
  }

 private:
  Tally& tally_;
};

struct LiveEnvironment {
  LiveEnvironment() {
    // The library has to be initialised before mosquitto_new is called for the reference
    // subscriber.
    mosquitto_lib_init();
    platform::install();
    platform::Paths paths;
    paths.cachesDirectory = folder.path() / "caches";
    paths.userDefaultsDirectory = folder.path() / "defaults";
    platform::setPaths(paths);
    HXCRAPI::sharedInstance()->setSessionToken("bench-session");
    server.answer("GET", "/api/livedata/details/" + kDataset,
                  testing::LoopbackAnswer::ok(R"({"domainTypes": ["occupancy"]})"));
    server.answer("GET", "/api/state", testing::LoopbackAnswer::ok("[]"));
    // The entry class installs its services when it starts: it starts first, and the
    // benchmark's key and addresses go over them.
    (void)Corvella::defaultLocationSource();
    // A copy of what the entry class installed, so the fields not overwritten below keep its
    // values.
    HXServices services = *HXServices::current();
    services.entryClass.apiKey = [] { return std::optional<std::string>(kDataset); };
    services.backend.loopbackBackendsAllowed = true;
    auto& endpoints = services.backend.endpoints;
    // The live and the development addresses get the same value, so either choice ends at the
    // loopback servers.
    endpoints.liveDataUrl = endpoints.liveDataDevelopmentUrl = server.baseUrl();
    endpoints.liveUpdateHost = endpoints.liveUpdateDevelopmentHost = "127.0.0.1";
    endpoints.liveUpdatePort = broker.port();
    endpoints.liveUpdateTrustedCertificates = broker.authority().certificate;
    HXServices::install(std::move(services));

    manager = HXLiveDataManager::createWithClient(HXMQTTSubscriptionClient::create());
    manager->setDelegate(observer);
    manager->subscribe(topic);
    manager->start();
    // Being ready is not enough: a burst sent before the subscription is listed could be missed.
    // The main loop is pumped meanwhile, and a timeout leaves ready false for the benchmark to
    // report.
    ready = platform::MainLoop::instance().runUntil(
        [&] { return manager->readyForLiveUpdates() && !manager->subscriptions().empty(); },
        std::chrono::seconds(30));
  }

  // Publishes one burst: every topic in turn, each message numbered within its topic.
  void publishBurst(testing::MqttTestPublisher& publisher, const std::string& dataset) {
    // The topics alternate: L0 to L3 with number 0, then the four with number 1, and so on. Within
    // a topic the numbers rise by one, which is what the order check in Tally relies on.
    for (int seq = 0; seq < kMessagesPerTopic; ++seq)
      for (int item = 0; item < kTopics; ++item) {
        const std::string id = "L" + std::to_string(item);
        const nlohmann::json message = {
            {"id", id},
            {"timestamp", HXLiveDataManager::currentISODateString()},
            {"properties", {{"nrOfPeople", seq}, {"seq", seq}, {"sent", nowNanos()}}}};
        // Seven levels, the data set first and the id sixth. The reference's filter has a plus
        // sign for each of the five between data set and occupancy.
        publisher.publish(dataset + "/v/b/f/r/" + id + "/occupancy", message.dump(), 2);
      }
  }

  testing::TempDir folder{"corvella-bench-live"};
  testing::MqttTestBroker broker;
  testing::LoopbackServer server;
  // Declared before the observer, whose initialiser takes a reference to sdkTally, and destroyed
  // after it.
  Tally sdkTally, bareTally;
  std::shared_ptr<Observer> observer = std::make_shared<Observer>(sdkTally);
  std::shared_ptr<const HXLiveUpdateTopic> topic =
      HXLiveUpdateTopic().dataset(kDataset)->domainType("occupancy");
  std::shared_ptr<HXLiveDataManager> manager;
  bool ready = false;
};

void BM_LiveMessagesToTheObserverAgainstABareSubscriber(benchmark::State& state) {
  // Static, so the broker, the server and the manager are set up once even if the library calls
  // this function again.
  static LiveEnvironment env;
  if (!env.ready) return state.SkipWithError("the live-data manager did not get ready");
  testing::MqttTestPublisher publisher(env.broker, "bench-publisher");
  double bareSeconds = 0, sdkSeconds = 0;
  int lost = 0, orderBreaks = 0;
  for (auto _ : state) {
    env.bareTally.reset();
    {
      // Connecting and subscribing happen before the clock starts, and the inner scope ends this
      // subscriber before the SDK's burst, so it takes no time from it.
      BareSubscriber bare(env.broker, kReferenceDataset + "/+/+/+/+/+/occupancy", env.bareTally);
      if (!bare.subscribed()) return state.SkipWithError("the reference did not subscribe");
      const auto start = Clock::now();
      env.publishBurst(publisher, kReferenceDataset);
      env.bareTally.waitFor(kMessages, std::chrono::seconds(60));
      bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      lost += kMessages - env.bareTally.received();
    }
    env.sdkTally.reset();
    const auto start = Clock::now();
    env.publishBurst(publisher, kDataset);
    // Here the main loop has to be pumped: the observer is called on the main queue, and blocking
    // as waitFor does would hold up the very messages awaited.
    platform::MainLoop::instance().runUntil([&] { return env.sdkTally.received() >= kMessages; },
                                            std::chrono::seconds(60));
    sdkSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    lost += kMessages - env.sdkTally.received();
    // Both tallies still hold this iteration's bursts, since they are reset at the start of the
    // next.
    orderBreaks += env.sdkTally.orderBreaks() + env.bareTally.orderBreaks();
  }
  const double iterations = static_cast<double>(state.iterations());
  // Messages of all iterations over the seconds of all bursts: 3 * 2000 messages in 1.5 seconds
  // would give 4000 a second. The seconds come from the clocks above, as the library's own time
  // covers both receivers together.
  const double bareRate = kMessages * iterations / bareSeconds;
  const double sdkRate = kMessages * iterations / sdkSeconds;
  state.counters["bare_msgs_per_s"] = bareRate;
  state.counters["sdk_msgs_per_s"] = sdkRate;
  state.counters["sdk_to_bare"] = sdkRate / bareRate;
  state.counters["lost"] = lost;
  state.counters["order_breaks"] = orderBreaks;
  // The percentiles describe the last iteration's bursts, because each reset clears the latencies;
  // the rates, losses and order breaks cover the whole run.
  state.counters["sdk_p50_ms"] = env.sdkTally.percentile(0.50);
  state.counters["sdk_p95_ms"] = env.sdkTally.percentile(0.95);
  state.counters["bare_p50_ms"] = env.bareTally.percentile(0.50);
  state.counters["bare_p95_ms"] = env.bareTally.percentile(0.95);
}
BENCHMARK(BM_LiveMessagesToTheObserverAgainstABareSubscriber)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
