/*
 * Collects usage events in memory on a serial queue, writes them in batches as package files and
 * hands the folder to the uploader. The static event functions funnel into log(), which filters on
 * the caller's thread and appends on the queue; every append checks whether a batch is due, and a
 * due batch is written first and uploaded second. The API key, its round counter and the override
 * are shared between threads under mutex_, while the on/off flags are atomics. A refusal from the
 * service comes back through the handler in uploadLog(), which turns logging off and deletes that
 * key's packages.
 */
#include "Private/data/logger/HXLogger.h"

#include <array>
#include <filesystem>

#include "Private/data/logger/HXLogPackage.h"
#include "Private/data/logger/HXLogUploader.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/base/HXSDKVersion.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "corvella_build_config.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/storage/paths.h"

namespace corvella {

namespace {

constexpr std::size_t kDispatchEntryCount = 1000;
constexpr auto kDispatchAge = std::chrono::seconds(60);
constexpr const char* kComponent = "iOS Core SDK";

// Indexed by the value of HXLogEventName, so both lists must keep the same order: MapClicked is 12
// and finds "map_clicked". The size is written out, so a name left out would leave a null pointer
// at the end instead of failing to build.
constexpr std::array<const char*, 18> kEventNames = {
    "entered_foreground",   "entered_background",      "sdk_loaded",
    "map_instantiated",     "language_changed",        "offline_mode_changed",
    "search_performed",     "directions_requested",    "directions_rendered",
    "subscription_started", "subscription_stopped",    "livedata_enabled_for_map",
    "map_clicked",          "clustering_mode_changed", "location_sources_registered",
    "dataset_added",        "dataset_removed",         "dataset_synchronized"};
constexpr std::array<const char*, 8> kDomainNames = {"app_life_time",    "configuration",  "search",
                                                     "directions",       "live_data",      "map",
                                                     "location_sources", "dataset_manager"};

}  // namespace

std::shared_ptr<HXLogger> HXLogger::sharedInstance() {
  static const std::shared_ptr<HXLogger> shared =
      create((platform::paths().cachesDirectory / "logs").string());
  return shared;
}

std::shared_ptr<HXLogger> HXLogger::create(std::string logsFolder) {
  // The constructor is private, which rules out make_shared. Observers are added only once a
  // shared_ptr owns the logger, because shared_from_this() does not work inside the constructor.
  std::shared_ptr<HXLogger> logger(new HXLogger(std::move(logsFolder)));
  logger->observeNotifications();
  return logger;
}

HXLogger::HXLogger(std::string logsFolder)
    : sessionId_(platform::uuidString()),
      sessionStart_(platform::clock().wallNow()),
      componentVersion_(HXSDKVersion::versionString().value_or("")),
      loggingCache_(HXFileCache::newWithFolder(logsFolder)),
      queue_(platform::DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXLogger")),
      lastDispatchDate_(sessionStart_) {
  // The logger stays usable without a folder: persistLogForEntries() then discards its batch and
  // uploadLog() returns early.
  if (!loggingCache_)
    platform::devLog("HXLogger: cannot use the logs folder " + logsFolder, platform::LogLevel::Error);
}

// Blocks queued by log() hold a strong reference, so none is pending here and the entries can be
// read off the queue. The last batch is only written, not uploaded, since uploadLog() needs
// shared_from_this(), which throws during destruction. Without a key the held entries are lost.
HXLogger::~HXLogger() {
  observers_.clear();
  if (auto key = apiKey()) persistLogForEntries(std::move(mutableEntries_), *key);
}

void HXLogger::observeNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::shared_ptr<HXLogger> self = shared_from_this();
  observers_.push_back(
      center.addObserver<HXLogger>(self, HXNetworkingReachabilityDidChangeNotification,
                                   [](HXLogger& logger, const platform::Notification&) {
                                     // The notification reports changes of reachability, so the
                                     // current state is asked before uploading.
                                     if (HXNetworkReachabilityManager::sharedManager()->isReachable())
                                       logger.uploadLog();
                                   }));
  observers_.push_back(center.addObserver<HXLogger>(
      self, "UIApplicationDidEnterBackgroundNotification",
      [](HXLogger& logger, const platform::Notification&) { logger.uploadLog(); }));
}

std::string HXLogger::nameOfEvent(HXLogEventName name) {
  // at() throws std::out_of_range for a value outside the table.
  return kEventNames.at(static_cast<std::size_t>(name));
}
std::string HXLogger::nameOfDomain(HXLogDomain domain) {
  return kDomainNames.at(static_cast<std::size_t>(domain));
}

void HXLogger::eventWithName(HXLogEventName name, HXLogDomain domain,
                             std::optional<nlohmann::json> parameters) {
  eventWithNameStr(nameOfEvent(name), nameOfDomain(domain), std::move(parameters));
}

void HXLogger::eventWithNameStr(std::string name, std::string domain,
                                std::optional<nlohmann::json> parameters) {
  sharedInstance()->log(HXLogEntry::eventWithName(std::move(name), std::move(domain), std::move(parameters)));
}

void HXLogger::log(HXLogEntry entry) {
  // Checked when the event happens, not when the block runs: an entry accepted here is kept even
  // if logging is turned off before the queue reaches it.
  if (entry.logType() != "event" || !canLogEvents()) return;
  queue_->async([self = shared_from_this(), entry = std::move(entry)]() mutable {
    self->mutableEntries_.push_back(std::move(entry));
    self->dispatchLogIfNeeded();
  });
}

bool HXLogger::canLogEvents() const {
  if (!configurationEnabled_) return false;
  return solutionLoggingConfig().eventLoggingEnabled();
}

HXLoggingConfig HXLogger::solutionLoggingConfig() const {
  platform::MutexLock lock(mutex_);
  // The override wins over whatever the service or a refusal has set.
  if (overrideSolutionLoggingConfig_) return *overrideSolutionLoggingConfig_;
  return HXLoggingConfig(solutionLoggingEnabled_);
}

void HXLogger::setOverrideSolutionLoggingConfig(std::optional<HXLoggingConfig> config) {
  platform::MutexLock lock(mutex_);
  overrideSolutionLoggingConfig_ = config;
}

void HXLogger::setConfiguration(HXLoggingConfig configuration) {
  configurationEnabled_ = configuration.eventLoggingEnabled();
}

HXLoggingConfig HXLogger::configuration() const { return HXLoggingConfig(configurationEnabled_); }

void HXLogger::dispatchLogIfNeeded() {
  const auto now = platform::clock().wallNow();
  // The 1000th entry triggers a dispatch at once; otherwise an entry arriving 61 s after the last
  // one does, while one at exactly 60 s does not. The date moves even when the dispatch finds no
  // key and writes nothing.
  if (mutableEntries_.size() >= kDispatchEntryCount || now - lastDispatchDate_ > kDispatchAge) {
    lastDispatchDate_ = now;
    dispatchLog();
  }
}

void HXLogger::dispatchLog() {
  // Written first, so that the upload finds the new package in the folder.
  persistLog();
  uploadLog();
}

void HXLogger::persistLog() {
  auto key = apiKey();
  // Without a key the entries stay in memory for a later dispatch.
  if (!key) return;
  persistLogForEntries(std::move(mutableEntries_), *key);
  mutableEntries_.clear();
}

void HXLogger::persistLogForEntries(std::vector<HXLogEntry> entries, const std::string& apiKey) {
  if (entries.empty() || !loggingCache_) return;
  HXLogPackage package(apiKey, sessionId_, sessionStart_, std::move(entries), kComponent, componentVersion_);
  auto data = package.asData();
  // The package's file name starts with the key: a key that is no plain file name (the
  // file cache refuses it) never becomes part of a path.
  if (!data ||
      !loggingCache_->saveDataFilename(HXFileCache::Bytes(data->begin(), data->end()), package.filename())) {
    platform::devLog("HXLogger: a log package could not be written", platform::LogLevel::Error);
  }
}

std::string HXLogger::logsFolder() const {
  return loggingCache_ ? loggingCache_->cacheFolder() : std::string();
}

void HXLogger::uploadLog() {
  std::optional<std::string> apiKeyNow;
  std::uint64_t round = 0;
  {
    // Key and round are copied under one lock so that they belong together. The lock ends before
    // the checks below, because canLogEvents() takes mutex_ itself.
    platform::MutexLock lock(mutex_);
    apiKeyNow = apiKey_;
    round = keyRound_;
  }
  if (!uploadingFlag_ || !apiKeyNow || !canLogEvents() || !loggingCache_) return;
  const auto key = *apiKeyNow;
  // Weak, so an upload still running does not keep the logger alive.
  std::weak_ptr<HXLogger> weakSelf = shared_from_this();
  HXLogUploader::uploadLogFiles(logsFolder(), key, [weakSelf, key, round] {
    auto self = weakSelf.lock();
    if (!self) return;
    {
      platform::MutexLock lock(self->mutex_);
      // The round catches a key set again since, even the same one. The key comparison catches the
      // upload that setApiKey() itself starts: it carries the new round but still the old key.
      if (self->keyRound_ != round || self->apiKey_ != key) return;
      self->solutionLoggingEnabled_ = false;
    }
    HXLogRemover::removeLogFiles(self->logsFolder(), key);
  });
}

// The order matters: the round is raised, logging is turned back on, the held entries go out under
// the old key, and only then does the new key take its place. With no old key the entries stay
// held and are written later under the new one.
void HXLogger::setApiKey(std::optional<std::string> apiKey) {
  {
    // Before logging is turned back on, so a refusal answering an earlier upload cannot
    // turn it off again.
    platform::MutexLock lock(mutex_);
    ++keyRound_;
  }
  refreshGlobalLoggingConfig();
  // mutex_ must not be held here, since dispatchLog() takes it on the queue while this thread
  // waits.
  queue_->sync([this] { dispatchLog(); });
  platform::MutexLock lock(mutex_);
  apiKey_ = std::move(apiKey);
}

std::optional<std::string> HXLogger::apiKey() const {
  platform::MutexLock lock(mutex_);
  return apiKey_;
}

void HXLogger::refreshGlobalLoggingConfig() {
  {
    platform::MutexLock lock(mutex_);
    if (overrideSolutionLoggingConfig_) return;
  }
  // Logging counts as allowed until the service's configuration arrives; an answer without one
  // leaves it on. This also ends the state a refused key left behind.
  solutionLoggingEnabled_ = true;
  const auto services = HXServices::current();
  if (!services->content.appDataLoggingConfig) return;
  std::weak_ptr<HXLogger> weakSelf = shared_from_this();
  services->content.appDataLoggingConfig([weakSelf](std::optional<HXLoggingConfig> config) {
    auto self = weakSelf.lock();
    if (self && config) self->solutionLoggingEnabled_ = config->eventLoggingEnabled();
  });
}

void HXLogger::setUploadingEnabled(bool enabled) {
  uploadingFlag_ = enabled;
  // After switching off, this call returns at its first check.
  uploadLog();
}

bool HXLogger::uploadingEnabled() const { return uploadingFlag_ && apiKey().has_value(); }

void HXLogger::sync(const std::function<void()>& block) { queue_->sync(block); }

}  // namespace corvella
