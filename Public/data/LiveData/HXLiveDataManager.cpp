#include "Public/data/LiveData/HXLiveDataManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/datasets/HXDataSetCache.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/data/livedata/HXMQTTSubscriptionClient.h"
#include "Private/data/logger/HXLogger.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/LiveData/HXLiveDataService.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "Public/data/records/HXSolution.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/property_observation.h"
#include "platform/json/json_parse.h"
#include "platform/mqtt/mqtt_topic_filter.h"
#include "platform/runtime/application.h"

namespace corvella {
namespace {

// A topic's data-set id is the backend's own from this length on.
constexpr std::size_t kFullDatasetIdLength = 24;

platform::Mutex& instanceMutex() {
  static platform::Mutex mutex;
  return mutex;
}
std::shared_ptr<HXLiveDataManager>& instanceSlot() {
  static std::shared_ptr<HXLiveDataManager> instance;
  return instance;
}

std::string_view textOf(const platform::Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::shared_ptr<const HXLiveUpdateTopic> asLiveTopic(
    const std::shared_ptr<const HXSubscriptionTopic>& topic) {
  return std::dynamic_pointer_cast<const HXLiveUpdateTopic>(topic);
}

void logUsage(HXLogEventName event, const HXLiveUpdateTopic& topic) {
  HXLogger::eventWithName(event, HXLogDomain::LiveData,
                          nlohmann::json{{"domain_type", topic.domainType().value_or("all")}});
}

}  // namespace

// ---- making and ending ----------------------------------------------------------------------

HXLiveDataManager::HXLiveDataManager(std::shared_ptr<HXSubscriptionClient> client)
    : client_(std::move(client)) {}

HXLiveDataManager::~HXLiveDataManager() { shutdown(); }

std::shared_ptr<HXLiveDataManager> HXLiveDataManager::createWithClient(
    std::shared_ptr<HXSubscriptionClient> client) {
  std::shared_ptr<HXLiveDataManager> manager(new HXLiveDataManager(std::move(client)));
  manager->begin();
  return manager;
}

std::shared_ptr<HXLiveDataManager> HXLiveDataManager::sharedInstance() {
  std::shared_ptr<HXLiveDataManager> made;
  {
    platform::MutexLock lock(instanceMutex());
    if (instanceSlot()) return instanceSlot();
    made = std::shared_ptr<HXLiveDataManager>(new HXLiveDataManager(HXMQTTSubscriptionClient::create()));
    instanceSlot() = made;
  }
  made->begin();
  return made;
}

std::shared_ptr<HXLiveDataManager> HXLiveDataManager::existingInstance() {
  platform::MutexLock lock(instanceMutex());
  return instanceSlot();
}

void resetLiveDataManagerForTesting() {
  std::shared_ptr<HXLiveDataManager> manager;
  {
    platform::MutexLock lock(instanceMutex());
    manager.swap(instanceSlot());
  }
  if (manager) manager->shutdown();
  manager.reset();
  HXLiveDataManager::sharedLiveServiceQueue()->sync([] {});
  HXMQTTSubscriptionClient::queue()->sync([] {});
}

void HXLiveDataManager::begin() {
  client_->setDelegate(weak_from_this());
  registerAsObserver();
  updateLiveDataInfo();
  std::weak_ptr<HXLiveDataManager> weak = weak_from_this();
  auto& center = platform::NotificationCenter::defaultCenter();
  std::vector<platform::ObserverToken> tokens;
  tokens.push_back(center.addObserver(platform::kApplicationWillEnterForegroundNotification,
                                      [weak](const platform::Notification&) {
                                        if (auto self = weak.lock()) self->updateSubscriptions();
                                      }));
  tokens.push_back(center.addObserver(platform::kApplicationDidEnterBackgroundNotification,
                                      [weak](const platform::Notification&) {
                                        auto self = weak.lock();
                                        if (!self) return;
                                        // The confirmed topics are tried again on the way back.
                                        platform::MutexLock lock(self->mutex_);
                                        for (const auto& [text, topic] : self->topics_)
                                          self->pendingSubscriptions_.emplace(text, topic);
                                      }));
  platform::MutexLock lock(mutex_);
  observations_ = std::move(tokens);
}

void HXLiveDataManager::shutdown() {
  std::vector<platform::ObserverToken> observations;
  {
    platform::MutexLock lock(mutex_);
    if (shutDown_) return;
    shutDown_ = true;
    observations.swap(observations_);
  }
  observations.clear();
  {
    platform::MutexLock lock(timersMutex_);
    reconnectCall_.cancel();
    stopCall_.cancel();
  }
  retries_.cancelAll();
  client_->disconnect();
}

const std::shared_ptr<platform::DispatchQueue>& HXLiveDataManager::sharedLiveServiceQueue() {
  static const auto queue = platform::DispatchQueue::makeSerial("com.corvella.sdk.HXLiveDataManager.live");
  return queue;
}

std::string HXLiveDataManager::currentISODateString() {
  return platform::iso8601SevenDigitString(platform::clock().wallNow());
}

void HXLiveDataManager::onLiveQueue(std::function<void(HXLiveDataManager&)> work) {
  sharedLiveServiceQueue()->async([weak = weak_from_this(), work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

// ---- readers --------------------------------------------------------------------------------

HXLiveDataManager::Topics HXLiveDataManager::subscriptions() const {
  platform::MutexLock lock(mutex_);
  Topics list;
  for (const auto& [text, topic] : topics_) list.push_back(topic);
  return list;
}

HXLiveDataManager::Topics HXLiveDataManager::allTopics() const {
  platform::MutexLock lock(mutex_);
  TopicTable all = topics_;
  all.insert(pendingSubscriptions_.begin(), pendingSubscriptions_.end());
  Topics list;
  for (const auto& [text, topic] : all) list.push_back(topic);
  return list;
}

bool HXLiveDataManager::liveStateFetchedLocked() const {
  for (const auto* table : {&topics_, &pendingSubscriptions_})
    for (const auto& [text, topic] : *table)
      if (!liveStateFetchedForTopics_.count(text)) return false;
  return true;
}

bool HXLiveDataManager::liveStateFetched() const {
  platform::MutexLock lock(mutex_);
  return liveStateFetchedLocked();
}

bool HXLiveDataManager::readyForLiveUpdates() const {
  platform::MutexLock lock(mutex_);
  return state_ == HXSubscriptionStateConnected && liveStateFetchedLocked();
}

bool HXLiveDataManager::readyForLocked(const std::shared_ptr<HXLiveUpdate>& update) const {
  if (state_ != HXSubscriptionStateConnected) return false;
  // Only the topics that cover the update hold it back.
  const std::string name = update->topic() ? update->topic()->topicString() : std::string();
  for (const auto* table : {&topics_, &pendingSubscriptions_})
    for (const auto& [text, topic] : *table)
      if (!liveStateFetchedForTopics_.count(text) && platform::mqttTopicFilterMatches(text, name))
        return false;
  return true;
}

HXSubscriptionState HXLiveDataManager::state() const {
  platform::MutexLock lock(mutex_);
  return state_;
}

std::shared_ptr<HXLiveDataManagerDelegate> HXLiveDataManager::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_.lock();
}

void HXLiveDataManager::setDelegate(std::weak_ptr<HXLiveDataManagerDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

std::optional<std::vector<std::string>> HXLiveDataManager::activeDomainTypes() const {
  platform::MutexLock lock(mutex_);
  return activeDomainTypes_;
}

std::shared_ptr<HXCorvellaLocationSource> HXLiveDataManager::defaultSource() const {
  platform::MutexLock lock(mutex_);
  return defaultSource_.lock();
}

void HXLiveDataManager::tellDelegate(const std::function<void(HXLiveDataManagerDelegate&)>& call) {
  if (auto listener = delegate()) call(*listener);
}

void HXLiveDataManager::tellDelegateOnMain(std::function<void(HXLiveDataManagerDelegate&)> call) {
  auto listener = delegate();
  if (!listener) return;
  if (platform::isMainThread()) return call(*listener);
  platform::DispatchQueue::main().async([listener, call = std::move(call)] { call(*listener); });
}

// ---- subscribing ----------------------------------------------------------------------------

void HXLiveDataManager::subscribe(const Topic& topic) {
  if (!topic) return;
  onLiveQueue([topic](HXLiveDataManager& self) { self.trySubscribe(topic, 0); });
}

void HXLiveDataManager::unsubscribe(const Topic& topic) {
  if (!topic) return;
  onLiveQueue([topic](HXLiveDataManager& self) { self.tryUnsubscribe(topic); });
}

void HXLiveDataManager::unsubscribeAll() {
  for (const auto& topic : subscriptions()) unsubscribe(topic);
}

void HXLiveDataManager::updateSubscriptions() {
  // Each attempt queues its own work behind these two blocks, so neither set changes while
  // it is walked.
  onLiveQueue([](HXLiveDataManager& self) {
    TopicTable pending;
    {
      platform::MutexLock lock(self.mutex_);
      pending = self.pendingSubscriptions_;
    }
    for (const auto& [text, topic] : pending) self.subscribe(topic);
  });
  onLiveQueue([](HXLiveDataManager& self) {
    TopicTable pending;
    {
      platform::MutexLock lock(self.mutex_);
      pending = self.pendingUnsubscriptions_;
    }
    for (const auto& [text, topic] : pending) self.unsubscribe(topic);
  });
}

void HXLiveDataManager::trySubscribe(const Topic& topic, int solutionAttempt) {
  const std::string text = topic->topicString();
  if (topic->datasetId().size() < kFullDatasetIdLength) return resolveDataset(topic, solutionAttempt);
  registerAsObserver();
  std::optional<std::vector<std::string>> types;
  HXSubscriptionState state;
  {
    platform::MutexLock lock(mutex_);
    pendingSubscriptions_[text] = topic;
    pendingUnsubscriptions_.erase(text);
    types = activeDomainTypes_;
    state = state_;
  }
  {
    platform::MutexLock lock(timersMutex_);
    stopCall_.cancel();
  }
  if (!types) return updateLiveDataInfo();  // the topic waits for the domain types
  if (const auto& type = topic->domainType();
      type && std::find(types->begin(), types->end(), *type) == types->end()) {
    const HXError error = HXSDKError(HXErrorCode::LiveDomainNotActive);
    return tellDelegate([&](HXLiveDataManagerDelegate& d) { d.onSubscriptionError(error, topic); });
  }
  if (state == HXSubscriptionStateConnected) {
    client_->subscribe(topic);
    fetchLiveStateIfNeeded(topic);
  } else if (state == HXSubscriptionStateDisconnected) {
    const auto source = defaultSource();
    if (source && source->status() == HXLocationSourceStatusReady) start();
  }
}

void HXLiveDataManager::resolveDataset(const Topic& topic, int solutionAttempt) {
  if (solutionAttempt >= kSolutionAttempts) {
    platform::devLog("Live data: no data-set id for " + topic->topicString() + " after " +
                         std::to_string(kSolutionAttempts) +
                         " requests for the solution; the topic is not subscribed",
                     platform::LogLevel::Warning);
    return;
  }
  // The solution names the data set; the next attempt comes after the back-off unless
  // this one gave the id.
  auto provider = std::make_shared<HXSolutionProvider>();
  std::weak_ptr<HXLiveDataManager> weak = weak_from_this();
  provider->getSolutionWithCompletion([weak, topic, solutionAttempt, provider](auto solution, auto) {
    auto self = weak.lock();
    if (!self) return;
    const auto dataSet = Corvella::dataSetCacheManager()->dataSetForCurrentCorvellaAPIKey();
    if (solution && dataSet && !solution->dataSetId().empty()) {
      dataSet->setRealDatasetId(solution->dataSetId());
      if (topic->datasetId().size() >= kFullDatasetIdLength)
        return self->onLiveQueue(
            [topic, solutionAttempt](HXLiveDataManager& m) { m.trySubscribe(topic, solutionAttempt + 1); });
    }
    self->retries_.schedule(*sharedLiveServiceQueue(), kRetryDelay, [weak, topic, solutionAttempt] {
      if (auto again = weak.lock()) again->trySubscribe(topic, solutionAttempt + 1);
    });
  });
}

void HXLiveDataManager::tryUnsubscribe(const Topic& topic) {
  const std::string text = topic->topicString();
  HXSubscriptionState state;
  {
    platform::MutexLock lock(mutex_);
    pendingUnsubscriptions_[text] = topic;
    pendingSubscriptions_.erase(text);
    state = state_;
  }
  if (state == HXSubscriptionStateConnected) client_->unsubscribe(topic);
}

void HXLiveDataManager::registerAsObserver() {
  const auto source = Corvella::defaultLocationSource();
  if (!source) {
    platform::devLog("No Corvella default source found. Required for Live Data to work...",
                     platform::LogLevel::Warning);
    return;
  }
  {
    platform::MutexLock lock(mutex_);
    // One registration per source: a replaced default source is observed too.
    if (defaultSource_.lock() == source) return;
    defaultSource_ = source;
  }
  source->addLocationsObserver(shared_from_this());
  if (source->status() == HXLocationSourceStatusNotInitialised) source->synchronizeContentWithCompletion();
}

void HXLiveDataManager::updateLiveDataInfo() {
  {
    platform::MutexLock lock(mutex_);
    if (fetchingActiveDomainTypes_ || shutDown_) return;
    fetchingActiveDomainTypes_ = true;
  }
  std::weak_ptr<HXLiveDataManager> weak = weak_from_this();
  HXLiveDataService::sharedInstance()->getLiveDataInfo([weak](auto info, auto error) {
    auto self = weak.lock();
    if (!self) return;
    if (error) {
      {
        platform::MutexLock lock(self->mutex_);
        self->fetchingActiveDomainTypes_ = false;
      }
      return self->tellDelegate([&](HXLiveDataManagerDelegate& d) { d.onError(*error); });
    }
    platform::PropertyObservation::willChangeProperty(self, kDomainTypesProperty);
    {
      platform::MutexLock lock(self->mutex_);
      self->activeDomainTypes_ = info->activeDomainTypes();
      self->fetchingActiveDomainTypes_ = false;
    }
    platform::PropertyObservation::didChangeProperty(self, kDomainTypesProperty);
    self->tellDelegate([&](HXLiveDataManagerDelegate& d) { d.didReceiveLiveDataInfo(info); });
    // Without a list the pending topics keep waiting; they ask again with the next attempt.
    if (info->activeDomainTypes()) self->updateSubscriptions();
  });
}

// ---- connecting -----------------------------------------------------------------------------

void HXLiveDataManager::start() {
  reconnectIfNeeded();
  fetchLiveStatesIfNeeded();
}

void HXLiveDataManager::reconnectIfNeeded() {
  const auto clientState = client_->state();
  if (clientState == HXSubscriptionStateConnected || clientState == HXSubscriptionStateConnecting) return;
  setState(HXSubscriptionStateConnecting);
  reconnect();
}

void HXLiveDataManager::reconnect() {
  onLiveQueue([](HXLiveDataManager& self) {
    // A clean session forgets the broker's subscriptions and what it kept for the client:
    // every topic is subscribed and fetched again once connected.
    const bool clean = !self.liveStateFetched();
    if (clean) self.invalidateSubscriptionState();
    self.client_->connect(clean);
  });
}

void HXLiveDataManager::handleReachabilityIfNeeded() {
  onLiveQueue([](HXLiveDataManager& self) {
    if (!HXNetworkReachabilityManager::sharedManager()->isReachable()) self.invalidateSubscriptionState();
    std::weak_ptr<HXLiveDataManager> weak = self.weak_from_this();
    platform::MutexLock lock(self.timersMutex_);
    if (self.reconnectCall_.pending()) return;
    self.reconnectCall_ =
        platform::DelayedCall::schedule(platform::DispatchQueue::main(), kRetryDelay, [weak] {
          auto again = weak.lock();
          if (!again) return;
          {
            platform::MutexLock lock(again->mutex_);
            if (again->shutDown_ || (again->topics_.empty() && again->pendingSubscriptions_.empty())) return;
          }
          if (again->state() == HXSubscriptionStateDisconnected) again->reconnectIfNeeded();
        });
  });
}

void HXLiveDataManager::stop() {
  onLiveQueue([](HXLiveDataManager& self) {
    {
      platform::MutexLock lock(self.timersMutex_);
      self.stopCall_.cancel();
      self.reconnectCall_.cancel();
    }
    // A client that is not connected reports no closing: the manager is then at rest at once.
    self.setState(self.client_->state() == HXSubscriptionStateDisconnected ? HXSubscriptionStateDisconnected
                                                                           : HXSubscriptionStateStopped);
    {
      platform::MutexLock lock(self.mutex_);
      self.pendingSubscriptions_.clear();
      self.pendingUnsubscriptions_.clear();
      self.topics_.clear();
      self.liveStateFetchedForTopics_.clear();
    }
    self.client_->disconnect();
  });
}

void HXLiveDataManager::stopIfNeeded() {
  {
    platform::MutexLock lock(mutex_);
    if (!topics_.empty() || !pendingSubscriptions_.empty()) return;
  }
  stop();
}

void HXLiveDataManager::invalidateSubscriptionState() {
  platform::MutexLock lock(mutex_);
  liveStateFetchedForTopics_.clear();
  for (const auto& [text, topic] : topics_) pendingSubscriptions_.emplace(text, topic);
}

void HXLiveDataManager::setState(HXSubscriptionState state) {
  {
    platform::MutexLock lock(mutex_);
    if (state_ == state) return;
    state_ = state;
  }
  tellDelegate([state](HXLiveDataManagerDelegate& d) { d.didUpdateState(state); });
  processPendingLiveUpdates();
}

// ---- live states ----------------------------------------------------------------------------

void HXLiveDataManager::fetchLiveStatesIfNeeded() {
  for (const auto& topic : allTopics()) fetchLiveStateIfNeeded(topic);
}

void HXLiveDataManager::fetchLiveStateIfNeeded(const Topic& topic) {
  const std::string text = topic->topicString();
  bool fetched = false;
  {
    platform::MutexLock lock(mutex_);
    fetched = liveStateFetchedForTopics_.count(text) > 0;
    if (!fetched && !stateFetchesUnderWay_.insert(text).second) return;  // its answer is awaited
  }
  if (fetched) return processPendingLiveUpdates();
  const std::string url = HXCRAPI::sharedInstance()->liveDataStateUrl(topic->topicStringUrlEscaped());
  std::weak_ptr<HXLiveDataManager> weak = weak_from_this();
  HXDataProvider::dataWithContentsOfURL(
      url, std::nullopt, std::nullopt, true,
      [weak, topic](std::optional<platform::Bytes> data, std::optional<HXError> error, auto) {
        if (auto self = weak.lock())
          self->onLiveQueue(
              [topic, data = std::move(data), error = std::move(error)](HXLiveDataManager& m) mutable {
                m.finishStateFetch(topic, std::move(data), std::move(error));
              });
      });
}

void HXLiveDataManager::finishStateFetch(const Topic& topic, std::optional<platform::Bytes> data,
                                         std::optional<HXError> error) {
  const std::string text = topic->topicString();
  if (!error && data) {
    platform::JsonParseError parseError;
    if (const auto json = platform::parseJson(textOf(*data), &parseError)) {
      processLiveState(*json);
    } else {
      error = HXLiveDataJSONError("The live state of " + text + " is no JSON: " + parseError.description());
    }
  }
  bool wanted = false;
  {
    platform::MutexLock lock(mutex_);
    stateFetchesUnderWay_.erase(text);
    wanted = topics_.count(text) || pendingSubscriptions_.count(text);
    if (!error && wanted) liveStateFetchedForTopics_.insert(text);
  }
  if (!error) return processPendingLiveUpdates();
  // Only this topic's updates wait; its state is asked for again after the back-off.
  tellDelegateOnMain([error = *error](HXLiveDataManagerDelegate& d) { d.onError(error); });
  if (!wanted) return;
  std::weak_ptr<HXLiveDataManager> weak = weak_from_this();
  retries_.schedule(*sharedLiveServiceQueue(), kRetryDelay, [weak, topic] {
    if (auto self = weak.lock()) self->fetchLiveStateIfNeeded(topic);
  });
}

void HXLiveDataManager::processLiveState(const nlohmann::json& answer) {
  if (!answer.is_array()) {
    platform::devLog("Live data: a state answer that is no list was left unread",
                     platform::LogLevel::Warning);
    return;
  }
  std::vector<std::shared_ptr<HXLiveUpdate>> updates;
  for (const auto& message : answer)
    if (auto update = HXLiveUpdate::liveUpdateWithDictionary(message, std::nullopt))
      updates.push_back(std::move(update));
  for (const auto& update : updates) processLiveUpdate(update);
}

// ---- live updates ---------------------------------------------------------------------------

void HXLiveDataManager::processLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update) {
  {
    platform::MutexLock lock(mutex_);
    if (!readyForLocked(update)) {
      // Of the parked updates the newest per item and domain type stays.
      auto& slot = pendingLiveUpdates_[{update->itemId(), update->topic()->domainType().value_or("")}];
      if (!slot.update || HXLiveUpdate::compareTimestamps(update->timestamp(), slot.update->timestamp()) >= 0)
        slot = Parked{update, ++arrivals_};
      return;
    }
  }
  deliver(update);
}

void HXLiveDataManager::processPendingLiveUpdates() {
  std::vector<Parked> ready;
  {
    platform::MutexLock lock(mutex_);
    for (auto it = pendingLiveUpdates_.begin(); it != pendingLiveUpdates_.end();) {
      if (readyForLocked(it->second.update)) {
        ready.push_back(std::move(it->second));
        it = pendingLiveUpdates_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Oldest first, so that each location ends with the newest value.
  std::sort(ready.begin(), ready.end(), [](const Parked& a, const Parked& b) {
    const int order = HXLiveUpdate::compareTimestamps(a.update->timestamp(), b.update->timestamp());
    return order != 0 ? order < 0 : a.arrival < b.arrival;
  });
  for (const auto& parked : ready) deliver(parked.update);
}

void HXLiveDataManager::deliver(const std::shared_ptr<HXLiveUpdate>& update) {
  tellDelegateOnMain([update](HXLiveDataManagerDelegate& d) { d.didReceiveLiveUpdate(update); });
  if (const auto source = defaultSource()) source->notifyLiveUpdate(update);
}

// ---- the subscription client's reports ------------------------------------------------------

void HXLiveDataManager::didReceiveMessage(const platform::Bytes& message, const std::string& topic) {
  platform::JsonParseError parseError;
  const auto json = platform::parseJson(textOf(message), &parseError);
  if (!json) {
    const HXError error =
        HXLiveDataJSONError("A live message on " + topic + " is no JSON: " + parseError.description());
    return tellDelegate([&](HXLiveDataManagerDelegate& d) { d.onError(error); });
  }
  auto update = HXLiveUpdate::liveUpdateWithDictionary(*json, topic);
  if (!update) {
    const HXError error =
        HXLiveDataJSONError("A live message on " + topic + " is no JSON object of a live topic");
    return tellDelegate([&](HXLiveDataManagerDelegate& d) { d.onError(error); });
  }
  processLiveUpdate(update);
}

void HXLiveDataManager::didUpdateState(HXSubscriptionState state) {
  if (state < 0 || state > HXSubscriptionStateStopped) return;
  setState(state);
  if (this->state() != HXSubscriptionStateConnected) return;
  {
    // The confirmed topics are subscribed again: a broker that lost the stored session
    // meanwhile has them back, one that kept it keeps them as they were.
    platform::MutexLock lock(mutex_);
    for (const auto& [text, topic] : topics_) pendingSubscriptions_.emplace(text, topic);
  }
  updateSubscriptions();
}

void HXLiveDataManager::didSubscribe(const std::shared_ptr<const HXSubscriptionTopic>& subscribed) {
  const auto topic = asLiveTopic(subscribed);
  if (!topic) return;
  onLiveQueue([topic](HXLiveDataManager& self) {
    const std::string text = topic->topicString();
    {
      platform::MutexLock lock(self.mutex_);
      if (self.pendingUnsubscriptions_.count(text)) return;  // left again meanwhile
      self.topics_[text] = topic;
      self.pendingSubscriptions_.erase(text);
    }
    logUsage(HXLogEventName::SubscriptionStarted, *topic);
    self.tellDelegateOnMain([topic](HXLiveDataManagerDelegate& d) { d.didSubscribe(topic); });
    self.processPendingLiveUpdates();
  });
}

void HXLiveDataManager::didUnsubscribe(const std::shared_ptr<const HXSubscriptionTopic>& unsubscribed) {
  const auto topic = asLiveTopic(unsubscribed);
  if (!topic) return;
  onLiveQueue([topic](HXLiveDataManager& self) {
    const std::string text = topic->topicString();
    logUsage(HXLogEventName::SubscriptionStopped, *topic);
    {
      platform::MutexLock lock(self.mutex_);
      self.liveStateFetchedForTopics_.erase(text);
      self.topics_.erase(text);
      self.pendingUnsubscriptions_.erase(text);
    }
    self.tellDelegateOnMain([topic](HXLiveDataManagerDelegate& d) { d.didUnsubscribe(topic); });
    // The topics the unsubscribed one held back may go now.
    self.processPendingLiveUpdates();
    std::weak_ptr<HXLiveDataManager> weak = self.weak_from_this();
    platform::MutexLock lock(self.timersMutex_);
    self.stopCall_.cancel();
    self.stopCall_ = platform::DelayedCall::schedule(*sharedLiveServiceQueue(), kStopDelay, [weak] {
      if (auto again = weak.lock()) again->stopIfNeeded();
    });
  });
}

void HXLiveDataManager::onSubscriptionError(const platform::HXError& error,
                                            const std::shared_ptr<const HXSubscriptionTopic>& topic) {
  if (const auto live = asLiveTopic(topic))
    tellDelegate([&](HXLiveDataManagerDelegate& d) { d.onSubscriptionError(error, live); });
}

void HXLiveDataManager::onUnsubscriptionError(const platform::HXError& error,
                                              const std::shared_ptr<const HXSubscriptionTopic>& topic) {
  if (const auto live = asLiveTopic(topic))
    tellDelegate([&](HXLiveDataManagerDelegate& d) { d.onUnsubscriptionError(error, live); });
}

void HXLiveDataManager::onError(const platform::HXError& error) {
  tellDelegate([&](HXLiveDataManagerDelegate& d) { d.onError(error); });
  if (client_->state() != HXSubscriptionStateDisconnected) return;
  setState(HXSubscriptionStateDisconnected);
  handleReachabilityIfNeeded();
}

// ---- the default location source's reports --------------------------------------------------

void HXLiveDataManager::onLocationsUpdate(const std::vector<std::shared_ptr<HXLocation>>&,
                                          const std::shared_ptr<HXLocationSource>&) {}

void HXLiveDataManager::onLocationsDelete(const std::vector<std::string>&,
                                          const std::shared_ptr<HXLocationSource>&) {}

void HXLiveDataManager::onStatusChange(HXLocationSourceStatus status,
                                       const std::shared_ptr<HXLocationSource>&) {
  if (status == HXLocationSourceStatusReady) updateSubscriptions();
}

}  // namespace corvella
