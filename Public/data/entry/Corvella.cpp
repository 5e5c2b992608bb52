// The entry class: start-up, keys, the solution, the session's outcome, location sources
// and the simple settings.
#include "Public/data/entry/Corvella.h"

#include <algorithm>
#include <filesystem>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/caches/HXFileCache.h"
#include "Private/data/caches/HXFileCacheKeyGenerator.h"
#include "Private/data/caches/HXFloorTileSize.h"
#include "Private/data/caches/HXMemoryCache.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/caches/HXSafeFileName.h"
#include "Private/data/caches/HXTileCache.h"
#include "Private/data/caches/HXUserDefaultCache.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/data/entry/HXCorvellaState.h"
#include "Private/data/entry/HXEntryClassServices.h"
#include "Private/data/logger/HXLogger.h"
#include "Private/testing/HXTestHooks.h"
#include "Public/data/base/HXLanguageStore.h"
#include "Public/data/base/HXSDKVersion.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "Public/data/providers/HXPngImageProvider.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/mapkit/map_view.h"
#include "platform/net/http.h"
#include "platform/net/url_text.h"
#include "platform/runtime/application.h"
#include "platform/storage/paths.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

// The texts do not all match the constants' names (kHXAppDataUpdateNotification reads
// "HX_APP_DATA_UPDATE"), so observers should register with the constants.
const char* const HXRequestClearCacheMemoryNotification = "HXRequestClearCacheMemoryNotification";
const char* const HXRequestResetMapNotification = "HXRequestResetMapNotification";
const char* const kCorvellaAPIKeyInvalidNotification = "CORVELLA_API_KEY_INVALID";
const char* const kHXAppDataUpdateNotification = "HX_APP_DATA_UPDATE";
const char* const kHXNotificationAppDataValueKey = "kHXNotificationAppDataValueKey";
const char* const kHXNotificationAppDataErrorKey = "kHXNotificationAppDataErrorKey";
const char* const kHXPositionProviderReassignedNotification = "HX_POSITION_PROVIDER_REASSIGNED";

namespace entry {

// Made on first use, which C++ guards against concurrent callers, so it does not depend on the
// order in which static objects are initialised.
platform::Mutex& stateMutex() {
  static platform::Mutex mutex;  // state()
  return mutex;
}

// Hands out a bare reference: the caller must hold stateMutex() for as long as it touches a
// member.
CorvellaState& state() {
  static CorvellaState* classState = new CorvellaState();  // lives as long as the process
  return *classState;
}

namespace {

constexpr char kSolutionIdDefaultsKey[] = "cr-solution-id";
constexpr char kOfflineUserRolesMessage[] =
    "Device is offline: unable to change userRoles. Please check your internet connection.";

// Returns a copy taken under the lock, so the caller can go on to call a delegate or callback with
// the mutex free. The copy may be outdated by the time it is used; a test followed by a write
// needs one lock around both.
template <class T>
T locked(T CorvellaState::*member) {
  platform::MutexLock lock(stateMutex());
  return state().*member;
}

// The state's object, made by `make` the first time it is asked for. It is made outside
// the state lock (making one may observe notifications, whose centre has its own lock); of
// two made at once, the first stored is kept.
template <class T, class Make>
std::shared_ptr<T> madeOnce(std::shared_ptr<T> CorvellaState::*member, Make make) {
  if (auto existing = locked(member)) return existing;
  std::shared_ptr<T> made = make();
  platform::MutexLock lock(stateMutex());
  // Tested again because another thread may have stored an object while `make` ran. The one made
  // here is then dropped and both callers share the first.
  if (!(state().*member)) state().*member = std::move(made);
  return state().*member;
}

// Unlike Corvella::memoryCache() this leaves out ensureStarted(), because installServices() needs
// it while startOnce() is still running.
std::shared_ptr<HXMemoryCache> sharedMemoryCache() {
  return madeOnce(&CorvellaState::memoryCache, [] { return HXMemoryCache::create(); });
}

// Hands the services functions in place of values, so each question reads the state of that
// moment: a key or delegate set later is seen without installing again. The lambdas that go
// through Corvella call ensureStarted(), so they must not be run from here, while start-up is in
// progress.
void installServices() {
  HXServices::EntryClass entryClass;
  entryClass.apiKey = [] { return locked(&CorvellaState::apiKey); };
  entryClass.googleApiKey = [] { return locked(&CorvellaState::googleApiKey); };
  entryClass.offlineMode = [] { return Corvella::getOfflineMode(); };
  entryClass.language = [] { return cr_getLanguage(); };
  entryClass.userRoles = [] { return locked(&CorvellaState::userRoles); };
  entryClass.onError = [](const HXError& error) {
    // The copied pointer keeps the delegate alive through the call, even if setDelegate() replaces
    // it meanwhile.
    if (auto delegate = locked(&CorvellaState::delegate)) delegate->onError(error);
  };
  HXInstallEntryClassServices(std::move(entryClass), sharedMemoryCache(),
                              [] { return Corvella::imageProvider(); });
}

// Serves both application notifications. Whatever is not the foreground one is treated as entering
// the background, so registering it for a third notification would need a further branch.
void onApplicationEvent(const platform::Notification& notification) {
  if (notification.name == platform::kApplicationWillEnterForegroundNotification) {
    HXLogger::eventWithName(HXLogEventName::EnteredForeground, HXLogDomain::AppLifeTime);
  } else {
    HXLogger::eventWithName(HXLogEventName::EnteredBackground, HXLogDomain::AppLifeTime);
    HXLogger::sharedInstance()->uploadLog();
  }
}

void startOnce() {
  platform::devLog("Corvella SDK version " + HXSDKVersion::versionString().value_or("unknown"));
  platform::DispatchQueue::main().async(
      [] { platform::devLog("Map view kit version " + platform::MapView::kitVersion()); });
  installServices();
  HXLogger::eventWithName(HXLogEventName::SdkLoaded, HXLogDomain::AppLifeTime);
  auto& centre = platform::NotificationCenter::defaultCenter();
  // These two registrations are not stored in the state, unlike the tile cache and reachability
  // observers, so nothing here removes them later. Running start-up twice would log each event
  // twice.
  centre.addObserver(platform::kApplicationWillEnterForegroundNotification, onApplicationEvent).detach();
  centre.addObserver(platform::kApplicationDidEnterBackgroundNotification, onApplicationEvent).detach();
  HXFileCache::setCacheKeyGenerator(std::make_shared<HXFileCacheUrlSanitizingKeyGenerator>());
  HXNetworkReachabilityManager::sharedManager()->startMonitoring();
  HXCRAPI::sharedInstance()->scheduleBackendResolution();
}

// A key the SDK can use as a folder name and in a URL as it stands: letters, digits and
// "-", "_", ".", "~" (URL-safe without encoding), and not "." or "..".
bool isUsableAPIKey(const std::string& key) {
  // The empty text is tested by itself because all_of is true for an empty range. "abc-12" passes;
  // "a/b" and "a b" fail at the slash and the space.
  return !key.empty() && HXIsSafeFileName(key) && std::all_of(key.begin(), key.end(), [](unsigned char c) {
    return platform::isUnreservedUrlCharacter(c);
  });
}

// Called just for a key that was given but cannot be used. Both provideSolutionId() overloads
// answer false to a missing key without reporting an error.
void refuseAPIKey() {
  const HXError error = HXSDKError(
      HXErrorCode::InvalidParameter,
      {{"msg",
        std::string("The API key was refused: it must be letters, digits, \"-\", \"_\", \".\" or \"~\".")}});
  platform::devLog(error.description(), platform::LogLevel::Error);
  if (auto delegate = Corvella::delegate()) delegate->onError(error);
}

// Tells the developer and the delegate why a key was not validated: the backend refused it
// (its HTTP status), or it could not be asked (the connection error).
void reportKeyNotValidated(const std::optional<HXDataProvider::HttpResponse>& response,
                           const std::optional<HXError>& cause) {
  HXError error;
  // Any response means the backend was reached, so its status decides: 403 gives Forbidden, 500
  // gives HTTPError with the status in the message. No response also gives HTTPError, so only the
  // message tells those two apart.
  if (response && (response->statusCode == 401 || response->statusCode == 403)) {
    error = HXSDKError(HXErrorCode::Forbidden, {{"msg", "The backend refused the API key: HTTP " +
                                                            std::to_string(response->statusCode) + "."}});
  } else if (response) {
    error = HXSDKError(HXErrorCode::HTTPError, {{"msg", "The backend could not check the API key: HTTP " +
                                                            std::to_string(response->statusCode) + "."}});
  } else {
    error = HXSDKError(HXErrorCode::HTTPError,
                       {{"msg", "The backend cannot be reached to check the API key: connection error" +
                                    (cause ? " (" + cause->description() + ")" : std::string()) + "."}});
  }
  platform::devLog(error.description(), platform::LogLevel::Error);
  if (auto delegate = Corvella::delegate()) delegate->onError(error);
}

// Refused covers each HTTP status other than 200, even a 500, and a key for which no URL could be
// made. Unreachable means that no response came at all, and it alone lets content held on the
// device stand in for the backend's consent.
enum class KeyCheck { Valid, Refused, Unreachable };

// Asks the backend whether it takes the key; the answer on the main queue.
void checkAPIKey(const std::string& apiKey, std::function<void(KeyCheck)> completion) {
  // Both the early exit and the HTTP callback answer through this wrapper, so the completion runs
  // in a main queue turn of its own and not on the caller's stack, even when no request is sent.
  auto answer = [completion = std::move(completion)](KeyCheck check) {
    platform::DispatchQueue::main().async([completion, check] { completion(check); });
  };
  const std::string url = HXCRAPI::sharedInstance()->validateKeyURL(apiKey);
  if (url.empty()) return answer(KeyCheck::Refused);
  // Through the SDK's own HTTP path, so the application's proxy settings hold.
  HXDataProvider::RequestOptions options;
  // The check can run before any key is in force, when waiting for a session token could hold it
  // up. Reporting is switched off because reportKeyNotValidated() tells the delegate itself, which
  // would otherwise hear of one failure twice.
  options.waitForSessionToken = false;
  options.reportErrorsToDelegate = false;
  HXDataProvider::dataWithContentsOfURL(
      url, std::nullopt, std::nullopt, options,
      [answer](std::optional<HXDataProvider::Bytes>, std::optional<HXError> error,
               std::optional<HXDataProvider::HttpResponse> response) {
        if (response && response->statusCode == 200) return answer(KeyCheck::Valid);
        reportKeyNotValidated(response, error);
        answer(response ? KeyCheck::Refused : KeyCheck::Unreachable);
      });
}

// Whether the device holds the key's content: bundled with the application, or stored.
bool deviceHoldsContentOf(const std::string& apiKey) {
  // With nothing bundled the optional is empty and equals no key, so the answer then rests on
  // stored content.
  return HXOfflineBundleHelper::offlineDataSolutionId() == apiKey ||
         HXSolutionProvider::isOfflineDataAvailableForSolutionId(apiKey);
}

// Runs the clean-up after an SDK update (or on the first run ever) once per process. It
// forgets what earlier runs stored; an offline mode the application chose in this very
// process, typically just before its first key, stays chosen.
void clearUserDefaultsAfterVersionChange() {
  // versionWasChanged() keeps its answer for the whole process, so without this flag each later
  // key would clear the defaults again.
  static std::once_flag cleared;
  std::call_once(cleared, [] {
    if (!HXSDKVersion::versionWasChanged()) return;
    // Read before the clean-up and set again after it. An offline mode left over from an earlier
    // run is not restored, because offlineModeChosen is false until the application chooses in
    // this process.
    const bool keepOffline = locked(&CorvellaState::offlineModeChosen) && Corvella::getOfflineMode();
    HXUserDefaultCache::clearCache();
    if (keepOffline) Corvella::setOfflineMode(true);
  });
}

void notifyAuthDetails() {
  // Called from a copy with the mutex free, so the callback may call the entry class again. It
  // stays registered and hears later session refreshes too, until another callback replaces it or
  // provideSolutionId() clears it.
  auto callback = locked(&CorvellaState::authorisationCallback);
  if (!callback) return;
  auto api = HXCRAPI::sharedInstance();
  callback(api->authDetails(), api->sessionTokenRefreshError());
}

// Runs on the main queue when the refresh begun by provideSolutionId() ends. It runs even if the
// key has changed since, as the test for that comes after it.
void onSessionRefreshed() {
  if (!HXCRAPI::sharedInstance()->apiKeyValid())
    platform::NotificationCenter::defaultCenter().post(kCorvellaAPIKeyInvalidNotification);
  notifyAuthDetails();
}

// Sets the tile cache up for the new key's data set.
void setUpTileCache(const std::string& apiKey, const std::shared_ptr<HXDataSetCache>& dataSet,
                    bool haveTileDataTimestamp) {
  auto manager = Corvella::dataSetCacheManager();
  auto tileCache = HXTileCache::defaultTileCache();
  if (auto folder = manager->pathForCachingDataSetId(apiKey)) tileCache->setBasePath(*folder);
  const bool fullScope = dataSet && dataSet->cacheItem()->cachingScope() == HXCachingScopeFull;
  // A cache already on tile packages keeps them only for a data set of full scope. Any other
  // strategy is chosen anew: a timestamp with full scope gives packages, while a timestamp with
  // basic scope gives Online.
  if (tileCache->strategy() == HXTileCacheStrategy_TilePackage) {
    if (!fullScope) tileCache->setStrategy(HXTileCacheStrategy_Online);
  } else {
    tileCache->setStrategy(haveTileDataTimestamp && fullScope ? HXTileCacheStrategy_TilePackage
                                                              : HXTileCacheStrategy_Online);
  }
  // Registered after the strategy was set, so for the first key no observer hears that choice; the
  // direct call at the end brings the tile size in line. The registration is made outside the
  // state lock because the notification centre has a lock of its own.
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kHXNotificationTileCacheStrategyChanged,
      [](const platform::Notification&) { Corvella::updateTileSizeToMatchCacheStrategy(); });
  {
    platform::MutexLock lock(stateMutex());
    state().tileCacheObserver = std::move(observer);
  }
  Corvella::updateTileSizeToMatchCacheStrategy();
}

// Adds the data set unless the manager has it; a new one is evictable, with `scope`.
void addEvictableDataSet(HXDataSetCacheManager& manager, const std::string& dataSetId, HXCachingScope scope) {
  auto added = manager.addDataSet(dataSetId);
  // Leaving here keeps the strategy and scope of a known data set. One the application chose to
  // keep does not become evictable again when its key is provided once more.
  if (!added) return;
  added->setCachingStrategy(HXCachingStrategyEvictable);
  manager.setCachingStrategy(HXCachingStrategyEvictable, added->cacheItem());
  manager.setCachingScope(scope, added->cacheItem());
}

void applyUserRoles(const Corvella::UserRoles& roles) {
  {
    // The lock closes before the source is called, so a source that asks for the roles finds the
    // new ones and does not wait on a held mutex.
    platform::MutexLock lock(stateMutex());
    state().userRoles = roles;
  }
  if (auto source = Corvella::defaultLocationSource()) source->setUserRoles(roles);
}

// Applies roles kept while the network's state was unknown, once it is known.
void onReachabilityKnown(const platform::Notification&) {
  const auto status = HXNetworkReachabilityManager::sharedManager()->networkReachabilityStatus();
  // A notification that arrives while the state is still unknown leaves both the waiting roles and
  // the observer in place.
  if (status == HXNetworkReachabilityStatusUnknown) return;
  std::optional<Corvella::UserRoles> pending;
  {
    platform::MutexLock lock(stateMutex());
    pending = std::move(state().pendingUserRoles);
    // Moving from an optional leaves it engaged, so this reset is what marks the roles as taken.
    // iRegisterLocationSources() tests exactly that and would otherwise never set the roles again.
    state().pendingUserRoles.reset();
    state().reachabilityObserver.remove();
  }
  // Goes through setUserRoles() and not straight to applyUserRoles(), because the state now known
  // may be "not reachable", in which case the roles are refused there.
  if (pending) Corvella::setUserRoles(pending);
}

// Tells the developer and the delegate that the key's solution cannot be had, and what is
// missing for it on the device.
void reportMissingSolution(const std::string& apiKey, const std::optional<HXError>& cause) {
  const auto resources = platform::paths().appResourcesDirectory;
  const auto bundled = HXOfflineBundleHelper::offlineDataSolutionId();
  std::string missing;
  // The tests run from the broadest cause to the narrowest, and each relies on those before it: no
  // folder, no bundled id, the id of another key, and last this key's own content, which then must
  // be unreadable. With key "a" given and "b" bundled, the message names "b".
  if (!std::filesystem::is_directory(resources)) {
    missing = "the application's resources folder " + resources.string() + " does not exist";
  } else if (!bundled) {
    missing = "the application's resources hold no offline content (" +
              (resources / "res" / "cr_sync_solutionid.json").string() + " is missing or unreadable)";
  } else if (*bundled != apiKey) {
    missing = "the application's resources in " + resources.string() + " hold the content of another key (" +
              *bundled + ")";
  } else {
    missing = "the solution in the application's resources cannot be read";
  }
  const std::string how = Corvella::getOfflineMode() ? "offline" : "from the backend or the device";
  const HXError error =
      HXSDKError(cause ? cause->code : HXErrorCode::SolutionNotLoaded,
                 {{"msg", "No solution for the API key " + apiKey + " " + how + ": " + missing +
                              (cause ? " (" + cause->description() + ")" : std::string()) + "."}});
  platform::devLog(error.description(), platform::LogLevel::Error);
  if (auto delegate = Corvella::delegate()) delegate->onError(error);
}

void iRegisterLocationSources(const Corvella::Sources& sources) {
  Corvella::locationService()->registerLocationSources(sources);
  // Roles still waiting for the network's state are the newest: they reach the default
  // source once that state is known, and re-applying the older ones would replace them.
  if (locked(&CorvellaState::pendingUserRoles)) return;
  // The roles in force are set again after the registration so that, with the network reachable,
  // they get to a default source that has just come in.
  Corvella::setUserRoles(Corvella::userRoles());
}

}  // namespace

// The public methods come through here, so the application may call them in any order. A second
// thread waits until start-up has finished. Code that startOnce() runs must not come back here on
// the same thread: entering a call_once from within itself deadlocks.
void ensureStarted() {
  static std::once_flag started;
  std::call_once(started, startOnce);
}

}  // namespace entry

using namespace entry;

// ---- keys and solution -----------------------------------------------------------------------

void Corvella::provideAPIKey(const std::optional<std::string>& apiKey,
                             const std::optional<std::string>& googleApiKey, BoolCompletion completion) {
  ensureStarted();
  {
    // Stored before the solution key is looked at, so the new value stays even when that key is
    // refused, and nullopt clears the old one.
    platform::MutexLock lock(stateMutex());
    state().googleApiKey = googleApiKey;
  }
  provideSolutionId(apiKey, std::move(completion));
}

bool Corvella::provideAPIKey(const std::optional<std::string>& apiKey,
                             const std::optional<std::string>& googleApiKey) {
  ensureStarted();
  {
    platform::MutexLock lock(stateMutex());
    state().googleApiKey = googleApiKey;
  }
  // True means that the key is well formed and was taken. Unlike the overload with a completion,
  // this one does not ask the backend first.
  return provideSolutionId(apiKey);
}

void Corvella::provideSolutionId(const std::optional<std::string>& apiKey, BoolCompletion completion) {
  ensureStarted();
  // Calling an empty std::function throws, so the wrapper lets the caller leave the completion
  // out.
  auto answer = [completion = std::move(completion)](bool accepted) {
    if (completion) completion(accepted);
  };
  if (!apiKey || !isUsableAPIKey(*apiKey)) {
    if (apiKey) refuseAPIKey();
    // Answered through the main queue as on the checked path, so the completion does not run on
    // the caller's stack.
    platform::DispatchQueue::main().async([answer] { answer(false); });
    return;
  }
  // A backend that cannot be reached does not refuse the key: when the device holds the
  // key's content, the key is taken and that content served, as offline.
  checkAPIKey(*apiKey, [apiKey, answer](KeyCheck check) {
    // Content on the device helps only when no response came; a key answered with 403 is not taken
    // even if its content is stored. The overload without a completion then does the work, and
    // runs only when `take` is true.
    const bool take =
        check == KeyCheck::Valid || (check == KeyCheck::Unreachable && deviceHoldsContentOf(*apiKey));
    answer(take && provideSolutionId(apiKey));
  });
}

// Takes the key in a fixed order: old settings go first, then the key is stored, then its data set
// and tile cache are set up, and last the session refresh starts, whose completion loads the
// content. True therefore means that the key was taken, not that its solution is there.
bool Corvella::provideSolutionId(const std::optional<std::string>& apiKey) {
  ensureStarted();
  // The SDK's version header goes with every request of the data provider.
  if (!apiKey) return false;
  if (!isUsableAPIKey(*apiKey)) {
    refuseAPIKey();
    return false;
  }
  const std::string key = *apiKey;
  // Runs before this call stores anything of its own, so the clean-up cannot take the new key's
  // settings with it.
  clearUserDefaultsAfterVersionChange();
  {
    // The callback is dropped, and empty roles are requested below, even when the same key is
    // given again, because the test for an unchanged key comes later.
    platform::MutexLock lock(stateMutex());
    state().authorisationCallback = nullptr;
  }
  setUserRoles(std::nullopt);

  std::optional<std::string> previousKey = getCorvellaAPIKey();
  // Giving the key in force again succeeds without a refresh, a notification or a reload.
  if (previousKey == key) return true;
  // The timestamp describes the previous key's tiles. Changing from "k1" to "k2" drops it, so a
  // new data set for "k2" starts with basic scope. With no key in force it is kept, and can still
  // select full scope below.
  if (previousKey) HXOfflineBundleHelper::setTileDataTimestamp(std::nullopt);
  {
    platform::MutexLock lock(stateMutex());
    state().offlineDataAvailable = false;
    state().apiKey = key;
  }
  HXLogger::sharedInstance()->setApiKey(key);
  const bool haveTileDataTimestamp = HXOfflineBundleHelper::tileDataTimestamp().has_value();

  auto manager = dataSetCacheManager();
  addEvictableDataSet(*manager, key, haveTileDataTimestamp ? HXCachingScopeFull : HXCachingScopeBasic);
  manager->registerActiveDataSetId(key);
  // Depends on the key stored above and on the data set just added. Asked earlier, it could give
  // null, which setUpTileCache() reads as "not full scope".
  const auto dataSet = manager->dataSetForCurrentCorvellaAPIKey();

  platform::NotificationCenter::defaultCenter().post(HXRequestClearCacheMemoryNotification);
  platform::UserDefaults::standard().set(kSolutionIdDefaultsKey, key);
  setUpTileCache(key, dataSet, haveTileDataTimestamp);

  // The completion moves to the main queue, so the notification, the authorisation callback and
  // the delegate are called there whatever thread ends the refresh. The key is captured by value
  // to be compared with the one then in force.
  HXCRAPI::sharedInstance()->refreshSessionWithCompletion([key] {
    platform::DispatchQueue::main().async([key] {
      onSessionRefreshed();
      // A refresh that ends after the key was changed or withdrawn reloads nothing.
      if (getCorvellaAPIKey() != key) return;
      if (HXCRAPI::sharedInstance()->isAuthorised()) {
        reloadContent(key);
      } else if (auto delegate = Corvella::delegate()) {
        delegate->onError(HXSDKError(HXErrorCode::NotAuthorised));
      }
    });
  });
  return true;
}

void Corvella::validateAPIKey(const std::string& apiKey, BoolCompletion completion) {
  ensureStarted();
  // Asks without taking the key, and device content plays no part: an unreachable backend gives
  // false here, where provideSolutionId() might still accept the key.
  checkAPIKey(apiKey, [completion = std::move(completion)](KeyCheck check) {
    if (completion) completion(check == KeyCheck::Valid);
  });
}

std::optional<std::string> Corvella::getCorvellaAPIKey() {
  ensureStarted();
  return locked(&CorvellaState::apiKey);
}

std::optional<std::string> Corvella::getGoogleAPIKey() {
  ensureStarted();
  return locked(&CorvellaState::googleApiKey);
}

std::shared_ptr<HXSolution> Corvella::currentSolution() {
  ensureStarted();
  return locked(&CorvellaState::currentSolution);
}

void Corvella::unProvideAPIKey() {
  ensureStarted();
  {
    platform::MutexLock lock(stateMutex());
    // Withdrawn before the session is ended, so a refresh or solution load that finishes from now
    // on no longer matches the key and loads nothing.
    state().apiKey.reset();
  }
  HXCRAPI::sharedInstance()->endSessionForWithdrawnKey(
      platform::urlError(platform::HXURLError::Cancelled, std::string(), "the API key was withdrawn"));
  platform::NotificationCenter::defaultCenter().post(HXRequestClearCacheMemoryNotification);
}

void Corvella::reloadContent(const std::string& apiKey) {
  ensureStarted();
  HXSolutionProvider().getSolutionWithCompletion(
      [apiKey](std::shared_ptr<HXSolution> solution, std::optional<HXError> error) {
        // The solution may arrive after another key was provided. Without this test the old key's
        // solution would replace the current one.
        if (getCorvellaAPIKey() != apiKey) return;
        if (!solution) {
          reportMissingSolution(apiKey, error);
          return;
        }
        {
          platform::MutexLock lock(stateMutex());
          state().currentSolution = solution;
        }
        checkOfflineDataAvailability();
        // The data set was filed under the API key; the solution's own id is known only once the
        // solution has arrived.
        if (auto dataSet = dataSetCacheManager()->dataSetForCurrentCorvellaAPIKey())
          dataSet->setRealDatasetId(solution->solutionId());
      });
  // These steps follow the request and not its completion, so the sources are renewed and the map
  // reset is announced even when the solution cannot be had.
  locationService()->reinitWithNewSolutionId(apiKey);
  registerCurrentSources();
  platform::NotificationCenter::defaultCenter().post(HXRequestResetMapNotification);
}

void Corvella::registerCurrentSources() {
  ensureStarted();
  const auto registered = sources();
  Sources selected;
  for (const auto& source : registered)
    if (!std::dynamic_pointer_cast<HXCorvellaLocationSource>(source)) selected.push_back(source);
  // A default source is replaced by a new one, and one is added when nothing else is left.
  // [custom] stays as it is, [default, custom] becomes [custom, new default], and an empty list
  // becomes [new default].
  if (selected.empty() || selected.size() < registered.size())
    selected.push_back(HXCorvellaLocationSource::create());
  iRegisterLocationSources(selected);
}

// ---- settings --------------------------------------------------------------------------------

void Corvella::setLanguage(const std::string& language) {
  ensureStarted();
  if (cr_setLanguage(language))
    HXLogger::eventWithName(HXLogEventName::LanguageChanged, HXLogDomain::Configuration,
                            nlohmann::json{{"language", language}});
}

std::string Corvella::getLanguage() {
  ensureStarted();
  // "en" is only the answer given here; it is not stored, so cr_getLanguage() still gives nullopt.
  return cr_getLanguage().value_or("en");
}

void Corvella::setUserRoles(const std::optional<UserRoles>& roles) {
  ensureStarted();
  auto reachability = HXNetworkReachabilityManager::sharedManager();
  const bool offline = getOfflineMode();
  // Offline mode is asked first: with it on, the roles are refused at once and do not wait for a
  // network state that would not matter.
  if (!offline && reachability->networkReachabilityStatus() == HXNetworkReachabilityStatusUnknown) {
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        HXNetworkingReachabilityDidChangeNotification, onReachabilityKnown);
    platform::MutexLock lock(stateMutex());
    // Each call made while the state is unknown overwrites the waiting roles, so the newest win
    // and one observer serves them all. A nullopt is kept as empty roles, because an empty
    // optional would mean that nothing is waiting.
    state().pendingUserRoles = roles.value_or(UserRoles{});
    if (!state().reachabilityObserver.active()) state().reachabilityObserver = std::move(observer);
    return;
  }
  if (offline || !reachability->isReachable()) {
    // Only a change that is refused is worth a warning: start-up and every registration
    // of sources hand the roles already in force back.
    if (HXCorvellaLocationSource::userRolesString(roles.value_or(UserRoles{})) !=
        HXCorvellaLocationSource::userRolesString(userRoles()))
      platform::devLog(kOfflineUserRolesMessage, platform::LogLevel::Warning);
    // Roles refused here are not kept for later, unlike those set while the state was unknown; the
    // caller has to set them again once online.
    return;
  }
  applyUserRoles(roles.value_or(UserRoles{}));
}

Corvella::UserRoles Corvella::userRoles() {
  ensureStarted();
  return locked(&CorvellaState::userRoles);
}

void Corvella::setAccessToken(const std::string& token) {
  ensureStarted();
  auto api = HXCRAPI::sharedInstance();
  // Read before the token is set, since setting it may change the answer. Only a session that was
  // not authorised until now reloads its content; replacing the token of an authorised one does
  // not.
  const bool wasAuthorised = api->isAuthorised();
  api->setAccessToken(token);
  if (wasAuthorised) return;
  if (auto key = getCorvellaAPIKey()) reloadContent(*key);
}

std::string Corvella::accessToken() {
  ensureStarted();
  return HXCRAPI::sharedInstance()->accessToken();
}

void Corvella::setEventLoggingDisabled(bool disabled) {
  ensureStarted();
  HXLogger::sharedInstance()->setConfiguration(disabled ? HXLoggingConfig::noLogging()
                                                        : HXLoggingConfig::eventLogging());
}

bool Corvella::eventLoggingDisabled() {
  ensureStarted();
  return !HXLogger::sharedInstance()->configuration().eventLoggingEnabled();
}

void Corvella::setDelegate(std::shared_ptr<HXCorvellaDelegate> delegate) {
  ensureStarted();
  platform::MutexLock lock(stateMutex());
  state().delegate = std::move(delegate);
}

std::shared_ptr<HXCorvellaDelegate> Corvella::delegate() {
  ensureStarted();
  return locked(&CorvellaState::delegate);
}

// ---- providers and sources -------------------------------------------------------------------

void Corvella::setImageProvider(std::shared_ptr<HXImageProvider> provider) {
  ensureStarted();
  platform::MutexLock lock(stateMutex());
  state().imageProvider = std::move(provider);
}

std::shared_ptr<HXImageProvider> Corvella::imageProvider() {
  ensureStarted();
  // A null provider set by the application counts as none, so the next call makes and stores the
  // PNG provider again. locationsProvider() treats null the same way.
  return madeOnce(&CorvellaState::imageProvider,
                  [] { return std::shared_ptr<HXImageProvider>(std::make_shared<HXPngImageProvider>()); });
}

void Corvella::registerLocationSources(const Sources& sources) {
  ensureStarted();
  // Logged for registrations by the application only: registerCurrentSources() goes straight to
  // iRegisterLocationSources().
  HXLogger::eventWithName(HXLogEventName::LocationSourcesRegistered, HXLogDomain::LocationSources,
                          nlohmann::json{{"sources_count", std::to_string(sources.size())}});
  iRegisterLocationSources(sources);
}

void Corvella::setLocationsProvider(std::shared_ptr<HXLocationsProvider> provider) {
  ensureStarted();
  platform::MutexLock lock(stateMutex());
  state().locationsProvider = std::move(provider);
}

std::shared_ptr<HXLocationsProvider> Corvella::locationsProvider() {
  ensureStarted();
  return madeOnce(&CorvellaState::locationsProvider, [] { return std::make_shared<HXLocationsProvider>(); });
}

void Corvella::setPositionProvider(std::shared_ptr<HXPositionProvider> provider) {
  ensureStarted();
  // Observers hear the new provider before it replaces the old one (outside the state lock:
  // they may ask the entry class again).
  platform::NotificationCenter::defaultCenter().post(kHXPositionProviderReassignedNotification, provider);
  platform::MutexLock lock(stateMutex());
  state().positionProvider = std::move(provider);
}

std::shared_ptr<HXPositionProvider> Corvella::positionProvider() {
  ensureStarted();
  // Null until the application sets one; unlike the image and locations providers, no default is
  // made.
  return locked(&CorvellaState::positionProvider);
}

std::shared_ptr<HXLocationService> Corvella::locationService() {
  ensureStarted();
  return HXLocationService::sharedInstance();
}

Corvella::Sources Corvella::sources() { return locationService()->sources(); }

std::shared_ptr<HXCorvellaLocationSource> Corvella::defaultLocationSource() {
  return locationService()->defaultLocationSource();
}

std::shared_ptr<HXMemoryCache> Corvella::memoryCache() {
  ensureStarted();
  return sharedMemoryCache();
}

std::shared_ptr<HXDataSetCacheManager> Corvella::dataSetCacheManager() {
  ensureStarted();
  {
    platform::MutexLock lock(stateMutex());
    if (state().dataSetCacheManager) return state().dataSetCacheManager;
  }
  // A manager left here by resetCorvellaForTesting() goes before the shared one.
  auto manager = locked(&CorvellaState::dataSetCacheManagerToTake);
  if (!manager) manager = HXDataSetCacheManager::sharedInstance();
  {
    platform::MutexLock lock(stateMutex());
    // Of two threads that both found no manager, one stores it and goes on to the set-up below,
    // while the other returns here, so that set-up runs once. Storing comes before the set-up, so
    // code reached from it that asks for the manager gets it from the first test.
    if (state().dataSetCacheManager) return state().dataSetCacheManager;
    state().dataSetCacheManager = manager;
  }
  auto api = HXCRAPI::sharedInstance();
  // A refresh already waited for keeps its completion.
  if (api->sessionToken().empty() && !api->refreshSessionCompletionBlock())
    api->refreshSessionWithCompletion({});
  // Bundled content gets a data set of its own, whichever key is in force: full scope when map
  // tiles are bundled with it, otherwise basic.
  if (auto bundled = HXOfflineBundleHelper::offlineDataSolutionId()) {
    addEvictableDataSet(*manager, *bundled,
                        HXOfflineBundleHelper::offlineDataHaveMapTilesForSolution(*bundled)
                            ? HXCachingScopeFull
                            : HXCachingScopeBasic);
  }
  return manager;
}

// ---- session ---------------------------------------------------------------------------------

void Corvella::fetchAuthenticationDetails(AuthDetailsCompletion completion) {
  ensureStarted();
  {
    platform::MutexLock lock(stateMutex());
    state().authorisationCallback = std::move(completion);
  }
  auto api = HXCRAPI::sharedInstance();
  // With details or an error already at hand the callback runs at once, on the caller's thread.
  // Otherwise it waits for the refresh that provideSolutionId() started.
  if (api->authDetails() || api->sessionTokenRefreshError()) notifyAuthDetails();
}

bool Corvella::isAPIKeyValid() {
  ensureStarted();
  return HXCRAPI::sharedInstance()->apiKeyValid();
}

// ---- tiles, app data, application life -------------------------------------------------------

void Corvella::updateTileSizeToMatchCacheStrategy() {
  ensureStarted();
  // Online gives 512 and any other strategy 256. The setter is called only for a different size,
  // so repeated calls from the observer and from setUpTileCache() cost nothing.
  const int wanted = HXTileCache::defaultTileCache()->strategy() == HXTileCacheStrategy_Online ? 512 : 256;
  if (HXFloorTileSize::tileSize() != wanted) HXFloorTileSize::setTileSize(wanted);
}

void Corvella::onAppDataReceived(const std::shared_ptr<HXAppData>& appData,
                                 const std::optional<HXError>& error) {
  ensureStarted();
  platform::UserInfo info;
  // Both keys are present in each notification, with NullValue standing for what is missing.
  // Observers must test the type they find, not whether the key exists.
  info[kHXNotificationAppDataValueKey] = appData ? std::any(appData) : std::any(platform::NullValue{});
  info[kHXNotificationAppDataErrorKey] = error ? std::any(*error) : std::any(platform::NullValue{});
  platform::NotificationCenter::defaultCenter().post(kHXAppDataUpdateNotification, std::move(info));
}

void Corvella::willEnterForeground() {
  ensureStarted();
  platform::Application::shared().willEnterForeground();
}

void Corvella::didEnterBackground() {
  ensureStarted();
  platform::Application::shared().didEnterBackground();
}

// ---- tests -----------------------------------------------------------------------------------

void resetCorvellaForTesting() {
  // Start-up itself is not undone: its once-flag stays set, so the application observers remain
  // registered, and the clean-up after a version change does not run again either.
  ensureStarted();
  // Over the caches folder the test set up, as a new process would find it.
  auto manager = HXDataSetCacheManager::create();
  {
    platform::MutexLock lock(stateMutex());
    auto& s = state();
    s.apiKey.reset();
    s.googleApiKey.reset();
    s.currentSolution.reset();
    s.dataSetCacheManager.reset();
    s.dataSetCacheManagerToTake = std::move(manager);
    s.authorisationCallback = nullptr;
    s.offlineDataAvailable = false;
    s.offlineModeChosen = false;
    s.delegate.reset();
    s.userRoles.clear();
    s.pendingUserRoles.reset();
    s.memoryCache.reset();
    s.imageProvider.reset();
    s.locationsProvider.reset();
    s.positionProvider.reset();
    s.tileCacheObserver.remove();
    s.reachabilityObserver.remove();
  }
  // The services hold the memory cache as an object and not through a function, so they would go
  // on using the one just dropped unless they were installed again.
  installServices();
}

}  // namespace corvella
