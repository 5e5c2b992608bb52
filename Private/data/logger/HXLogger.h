#pragma once
// The usage logger: records the SDK's usage events, writes them in batches as log
// packages into the caches folder's "logs" and uploads them to the service.
//
// An event is recorded only while both the SDK's own configuration and the solution's
// (from its app data) have event logging on. Entries are appended on the logger's serial
// queue; when 1000 are held, or the last dispatch lies more than 60 s back (looked at
// when an entry is appended; there is no timer), they are written as one package under
// the current API key and the key's packages are uploaded. Entries recorded before the
// first API key stay in memory until a key is set.
//
// Uploads run while uploading is enabled (off in offline mode), when the network becomes
// reachable and when the application enters the background; a package left by an
// earlier run is found and uploaded then too.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/caches/HXFileCache.h"
#include "Private/data/logger/HXLogEntry.h"
#include "Public/data/records/HXLoggingConfig.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/notification_center.h"

namespace corvella {

// The events the SDK records, by index.
enum class HXLogEventName : int {
  EnteredForeground = 0,
  EnteredBackground,
  SdkLoaded,
  MapInstantiated,
  LanguageChanged,
  OfflineModeChanged,
  SearchPerformed,
  DirectionsRequested,
  DirectionsRendered,
  SubscriptionStarted,
  SubscriptionStopped,
  LivedataEnabledForMap,
  MapClicked,
  ClusteringModeChanged,
  LocationSourcesRegistered,
  DatasetAdded,
  DatasetRemoved,
  DatasetSynchronized,
};

// The domains of the events, by index.
enum class HXLogDomain : int {
  AppLifeTime = 0,
  Configuration,
  Search,
  Directions,
  LiveData,
  Map,
  LocationSources,
  DatasetManager,
};

class HXLogger : public std::enable_shared_from_this<HXLogger> {
 public:
  // The process-wide logger over "<caches>/logs".
  static std::shared_ptr<HXLogger> sharedInstance();
  // A logger over its own folder of packages.
  static std::shared_ptr<HXLogger> create(std::string logsFolder);
  ~HXLogger();

  // Records an event through the shared logger.
  static void eventWithName(HXLogEventName name, HXLogDomain domain,
                            std::optional<nlohmann::json> parameters = std::nullopt);
  static void eventWithNameStr(std::string name, std::string domain,
                               std::optional<nlohmann::json> parameters = std::nullopt);
  static std::string nameOfEvent(HXLogEventName name);
  static std::string nameOfDomain(HXLogDomain domain);

  // Drops the entry unless it may be logged; else appends it on the logger's queue.
  void log(HXLogEntry entry);
  bool canLogEvents() const;

  // Writes the held entries under the old key and uploads its packages, then keeps the
  // new key; asks for the solution's logging configuration first. Must not be called
  // from the logger's queue.
  void setApiKey(std::optional<std::string> apiKey);
  std::optional<std::string> apiKey() const;
  void setConfiguration(HXLoggingConfig configuration);
  HXLoggingConfig configuration() const;
  HXLoggingConfig solutionLoggingConfig() const;
  void setOverrideSolutionLoggingConfig(std::optional<HXLoggingConfig> config);
  void setUploadingEnabled(bool enabled);
  // The flag is on and an API key is set.
  bool uploadingEnabled() const;
  void uploadLog();

  const std::string& sessionId() const { return sessionId_; }
  corvella::platform::WallTime sessionStart() const { return sessionStart_; }
  std::string logsFolder() const;

  // Runs `block` on the logger's queue after everything queued before it (tests).
  void sync(const std::function<void()>& block);

 private:
  explicit HXLogger(std::string logsFolder);
  void observeNotifications();
  void refreshGlobalLoggingConfig();
  void dispatchLogIfNeeded();
  void dispatchLog();
  void persistLog();
  void persistLogForEntries(std::vector<HXLogEntry> entries, const std::string& apiKey);

  const std::string sessionId_;
  const corvella::platform::WallTime sessionStart_;
  // Read once: the last packages are written while the process ends.
  const std::string componentVersion_;
  std::shared_ptr<HXFileCache> loggingCache_;
  std::shared_ptr<corvella::platform::DispatchQueue> queue_;
  std::vector<corvella::platform::ObserverToken> observers_;

  std::atomic<bool> uploadingFlag_{true};
  std::atomic<bool> configurationEnabled_{true};
  std::atomic<bool> solutionLoggingEnabled_{true};
  mutable platform::Mutex mutex_;  // guards the fields below
  std::optional<std::string> apiKey_ CORVELLA_GUARDED_BY(mutex_);
  // Counts the keys given (the same key again too): a refusal that answers an upload made
  // under an earlier one changes nothing.
  std::uint64_t keyRound_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::optional<HXLoggingConfig> overrideSolutionLoggingConfig_ CORVELLA_GUARDED_BY(mutex_);

  // Touched on the logger's queue only.
  std::vector<HXLogEntry> mutableEntries_;
  corvella::platform::WallTime lastDispatchDate_;
};

}  // namespace corvella
