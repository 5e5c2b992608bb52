#pragma once
// The process-wide owner of the SDK's live-data subscriptions.
//
// subscribe() puts a live topic into the pending set. The manager connects to the
// live-data broker (MQTT over TLS, the services' broker host, port and trust anchors)
// through its subscription client, subscribes each topic at QoS 2 once its domain type is
// known to be active for the solution (else error 102000 to the delegate), and fetches
// each topic's current state from the live-data REST service. Every message becomes a
// live update (HXLiveUpdate) that goes to the delegate and to the default location
// source, which attaches it to its location.
//
// Readiness is per topic: an update waits ("is parked") while the manager is not
// connected or while the state of a subscribed topic that covers it has not been
// fetched. Of the parked updates only the newest per item and domain type is kept; they
// are released oldest first once their topics are ready.
//
// Connection loss: 10 s later (the clock's time) the client reconnects, with a persistent
// session when every topic's state is known, else with a clean one after which every
// topic is subscribed and fetched again; while the network is unreachable the topics go
// back to pending first. A failed state request is tried again 10 s later; it holds back
// only the updates of its own topic. 60 s after the last confirmed unsubscription the
// manager stops, unless a topic was subscribed or asked for meanwhile.
//
// Threads: subscription work runs on the manager's serial live queue, messages are read
// on the client's queue. The delegate hears didReceiveLiveUpdate, didSubscribe,
// didUnsubscribe and the errors of state requests on the main queue; didUpdateState on
// the queue that changed the state; onSubscriptionError (102000) on the live queue; the
// client's errors on the client's queue; didReceiveLiveDataInfo on the HTTP callback
// queue. Safe from any thread.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Public/data/LiveData/HXLiveDataManagerDelegate.h"
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "Public/data/LiveData/HXLiveUpdateTopic.h"
#include "Public/data/LiveData/HXSubscriptionClient.h"
#include "Public/data/LiveData/HXSubscriptionState.h"
#include "Public/data/locations/HXLocationSource.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"

namespace corvella {

class HXCorvellaLocationSource;

class CORVELLA_EXPORT HXLiveDataManager : public HXSubscriptionClientDelegate,
                                          public HXLocationsObserver,
                                          public std::enable_shared_from_this<HXLiveDataManager> {
 public:
  using Topic = std::shared_ptr<const HXLiveUpdateTopic>;
  using Topics = std::vector<Topic>;

  // The back-off before a reconnect and before a failed state request is tried again.
  static constexpr std::chrono::seconds kRetryDelay{10};
  // How long after the last unsubscription the manager stops.
  static constexpr std::chrono::seconds kStopDelay{60};
  // How often the solution is asked for to learn the data set's id, per topic.
  static constexpr int kSolutionAttempts = 3;

  // The one manager, made on first use.
  static std::shared_ptr<HXLiveDataManager> sharedInstance();
  // The manager when one was made; none otherwise (none is made).
  static std::shared_ptr<HXLiveDataManager> existingInstance();
  ~HXLiveDataManager() override;
  HXLiveDataManager(const HXLiveDataManager&) = delete;
  HXLiveDataManager& operator=(const HXLiveDataManager&) = delete;

  // Return at once; the work runs on the live queue.
  void subscribe(const Topic& topic);
  void unsubscribe(const Topic& topic);
  void unsubscribeAll();
  // Connects unless connected or connecting, and fetches the topics' states.
  void start();
  // Forgets every topic and disconnects; the parked updates and the domain types stay.
  void stop();
  // Tries every pending subscription and unsubscription again.
  void updateSubscriptions();
  // Forgets which topics' states were fetched and puts every confirmed topic back into
  // the pending set.
  void invalidateSubscriptionState();

  // The topics the broker confirmed.
  Topics subscriptions() const;
  // The confirmed and the pending topics.
  Topics allTopics() const;
  // Whether every topic's state was fetched (true without topics).
  bool liveStateFetched() const;
  // Connected, and every topic's state fetched.
  bool readyForLiveUpdates() const;
  HXSubscriptionState state() const;
  std::shared_ptr<HXLiveDataManagerDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXLiveDataManagerDelegate> delegate);
  // The domain types active for the solution; none until the live-data service told.
  std::optional<std::vector<std::string>> activeDomainTypes() const;
  // The same; its observers (platform::PropertyObservation on the manager and this name)
  // are told before and after each answer of the live-data service, on the HTTP callback
  // queue.
  static constexpr char kDomainTypesProperty[] = "domainTypesForCurrentDataset";
  std::optional<std::vector<std::string>> domainTypesForCurrentDataset() const { return activeDomainTypes(); }

  // The current time as "yyyy-MM-ddTHH:mm:ss.SSSSSSSZ", in UTC, whatever the locale.
  static std::string currentISODateString();
  // The live queue.
  static const std::shared_ptr<platform::DispatchQueue>& sharedLiveServiceQueue();

  // ---- as the subscription client's delegate ------------------------------------------------
  void didReceiveMessage(const platform::Bytes& message, const std::string& topic) override;
  void didUpdateState(HXSubscriptionState state) override;
  void didSubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) override;
  void didUnsubscribe(const std::shared_ptr<const HXSubscriptionTopic>& topic) override;
  void onSubscriptionError(const platform::HXError& error,
                           const std::shared_ptr<const HXSubscriptionTopic>& topic) override;
  void onUnsubscriptionError(const platform::HXError& error,
                             const std::shared_ptr<const HXSubscriptionTopic>& topic) override;
  void onError(const platform::HXError& error) override;

  // ---- as an observer of the default location source ----------------------------------------
  // The source becoming available (status 0) tries the pending subscriptions again.
  void onLocationsUpdate(const std::vector<std::shared_ptr<HXLocation>>& locations,
                         const std::shared_ptr<HXLocationSource>& source) override;
  void onLocationsDelete(const std::vector<std::string>& locationIds,
                         const std::shared_ptr<HXLocationSource>& source) override;
  void onStatusChange(HXLocationSourceStatus status,
                      const std::shared_ptr<HXLocationSource>& source) override;

  // For tests: a manager over a client of the test's own (the client's delegate is set).
  static std::shared_ptr<HXLiveDataManager> createWithClient(std::shared_ptr<HXSubscriptionClient> client);
  // Ends the manager's work: the client disconnects, timers and observations end.
  void shutdown();

 private:
  struct Parked {
    std::shared_ptr<HXLiveUpdate> update;
    std::uint64_t arrival = 0;
  };
  using TopicTable = std::map<std::string, Topic>;

  explicit HXLiveDataManager(std::shared_ptr<HXSubscriptionClient> client);
  void begin();

  void trySubscribe(const Topic& topic, int solutionAttempt);
  void tryUnsubscribe(const Topic& topic);
  void resolveDataset(const Topic& topic, int solutionAttempt);
  void registerAsObserver();
  void updateLiveDataInfo();
  void reconnectIfNeeded();
  void reconnect();
  void fetchLiveStatesIfNeeded();
  void fetchLiveStateIfNeeded(const Topic& topic);
  void finishStateFetch(const Topic& topic, std::optional<platform::Bytes> data,
                        std::optional<HXError> error);
  void processLiveState(const nlohmann::json& answer);
  void processLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update);
  void processPendingLiveUpdates();
  void deliver(const std::shared_ptr<HXLiveUpdate>& update);
  void setState(HXSubscriptionState state);
  void handleReachabilityIfNeeded();
  void stopIfNeeded();
  void tellDelegateOnMain(std::function<void(HXLiveDataManagerDelegate&)> call);
  void tellDelegate(const std::function<void(HXLiveDataManagerDelegate&)>& call);
  void onLiveQueue(std::function<void(HXLiveDataManager&)> work);
  std::shared_ptr<HXCorvellaLocationSource> defaultSource() const;

  bool liveStateFetchedLocked() const CORVELLA_REQUIRES(mutex_);
  bool readyForLocked(const std::shared_ptr<HXLiveUpdate>& update) const CORVELLA_REQUIRES(mutex_);

  const std::shared_ptr<HXSubscriptionClient> client_;

  mutable platform::Mutex mutex_;  // every field below
  std::weak_ptr<HXLiveDataManagerDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  HXSubscriptionState state_ CORVELLA_GUARDED_BY(mutex_) = HXSubscriptionStateDisconnected;
  bool fetchingActiveDomainTypes_ CORVELLA_GUARDED_BY(mutex_) = false;
  std::optional<std::vector<std::string>> activeDomainTypes_ CORVELLA_GUARDED_BY(mutex_);
  TopicTable topics_ CORVELLA_GUARDED_BY(mutex_);
  TopicTable pendingSubscriptions_ CORVELLA_GUARDED_BY(mutex_);
  TopicTable pendingUnsubscriptions_ CORVELLA_GUARDED_BY(mutex_);
  std::set<std::string> liveStateFetchedForTopics_ CORVELLA_GUARDED_BY(mutex_);
  std::set<std::string> stateFetchesUnderWay_ CORVELLA_GUARDED_BY(mutex_);
  // By item id and domain type.
  std::map<std::pair<std::string, std::string>, Parked> pendingLiveUpdates_ CORVELLA_GUARDED_BY(mutex_);
  std::uint64_t arrivals_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::weak_ptr<HXCorvellaLocationSource> defaultSource_ CORVELLA_GUARDED_BY(mutex_);
  bool shutDown_ CORVELLA_GUARDED_BY(mutex_) = false;

  platform::Mutex timersMutex_;  // reconnectCall_, stopCall_
  platform::DelayedCall reconnectCall_ CORVELLA_GUARDED_BY(timersMutex_);
  platform::DelayedCall stopCall_ CORVELLA_GUARDED_BY(timersMutex_);
  platform::DelayedCallSet retries_;
  std::vector<platform::ObserverToken> observations_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
