// The entry class's content synchronisation, offline mode and offline-data checks.
#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/data/entry/HXCorvellaState.h"
#include "Private/data/logger/HXLogger.h"
#include "Private/data/providers/HXContentSyncRun.h"
#include "Private/routing/network/HXRouteNetworkService.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/network/HXNetworkReachabilityManager.h"
#include "Public/data/providers/HXAppDataProvider.h"
#include "Public/data/providers/HXCategoriesProvider.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "Public/data/providers/HXUserRoleProvider.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

using namespace entry;

namespace {

// Content synchronisation is described here as a set of closures, one per kind of content, and
// handed to HXContentSyncRun, which receives each result through a Report callback. The offline
// switch lives in the user defaults, while the last availability answer lives in the shared state
// under stateMutex. synchronizeContent reads both: the switch can refuse the run, and the stored
// answer is passed to it. That answer changes here only when checkOfflineDataAvailability runs, so
// call it again after content, key or language has changed.
constexpr char kOfflineModeDefaultsKey[] = "cr-offline";

// Builds the closures without starting any of them; loading begins only when the run calls a part.
// Each callback captures its own copy of report, so it does not depend on the temporary provider
// that made the request.
HXContentSyncRun::Parts synchronisationParts() {
  using Report = HXContentSyncRun::Report;
  HXContentSyncRun::Parts parts;
  parts.dataSet = [](Report report) {
    Corvella::dataSetCacheManager()->synchronizeCurrentDataSetContent(report);
  };
  parts.solution = [](Report report) {
    HXSolutionProvider().getSolutionWithCompletion(
        [report](std::shared_ptr<HXSolution>, std::optional<HXError> error) { report(std::move(error)); });
  };
  parts.defaultLocationSource = [](Report report) {
    auto source = Corvella::defaultLocationSource();
    // Having no default source counts as success, so the part reports at once instead of leaving
    // the run without an answer.
    if (!source) return report(std::nullopt);
    source->synchronizeContent(true, report);
  };
  parts.categories = [](Report report) {
    HXCategoriesProvider().getCategoriesWithCompletion(
        [report](HXCategoriesProvider::CategoryList, std::optional<HXError> error) {
          report(std::move(error));
        });
  };
  parts.appData = [](Report report) {
    HXAppDataProvider().getAppDataWithCompletion(
        [report](std::shared_ptr<HXAppData> appData, std::optional<HXError> error) {
          // Posted before the report and also on failure, so observers hear of the app data or its
          // error before the run learns that this part has ended.
          Corvella::onAppDataReceived(appData, error);
          report(std::move(error));
        });
  };
  parts.userRoles = [](Report report) {
    HXUserRoleProvider().getUserRolesWithCompletion(
        [report](HXUserRoleProvider::UserRoleList, std::optional<HXError> error) {
          report(std::move(error));
        });
  };
  parts.routeNetwork = [](Report report) {
    const bool queued = HXRouteNetworkService::getRouteNetworkForCurrentSolutionWithCompletion(
        [report](std::shared_ptr<HXRouteNetworkData>, std::optional<HXError> error) {
          report(std::move(error));
        });
    // False means the request was not queued, so the part reports an error itself to give the run
    // its answer.
    if (!queued)
      report(HXSDKError(HXErrorCode::InvalidParameter, {{"msg", std::string("No route network to load.")}}));
  };
  return parts;
}

bool locationsAvailableOffline(const std::string& apiKey, const std::string& language) {
  // The registered default source is an HXCorvellaLocationSource: both questions are one.
  return HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(apiKey, language);
}

}  // namespace

void Corvella::synchronizeContent(ErrorCompletion completion) {
  ensureStarted();
  const auto apiKey = getCorvellaAPIKey();
  if (!apiKey || getOfflineMode()) {
    // Refused, on the main queue as every other answer.
    if (completion) {
      // The missing key is tested first: without a key the error is InvalidParameter, even when
      // offline mode is on as well.
      HXError error =
          apiKey ? HXSDKError(HXErrorCode::SynchronisationRefusedOffline)
                 : HXSDKError(HXErrorCode::InvalidParameter,
                              {{"msg", std::string("There is no API key to synchronise the content of.")}});
      platform::DispatchQueue::main().async(
          [completion = std::move(completion), error = std::move(error)] { completion(error); });
    }
    return;
  }
  HXContentSyncRun::Environment environment;
  // Read afresh at each call, unlike the key passed to start, which stays the one the run began
  // with.
  environment.currentAPIKey = [] { return getCorvellaAPIKey(); };
  environment.networkReachable = [] { return HXNetworkReachabilityManager::sharedManager()->isReachable(); };
  HXContentSyncRun::start(*apiKey, isOfflineDataAvailable(), synchronisationParts(), std::move(environment),
                          std::move(completion));
}

void Corvella::fetchDataForOfflineUse(ErrorCompletion completion) {
  synchronizeContent(std::move(completion));
}

HXError Corvella::createDataLoadingErrorWithUnderlyingErrors(
    const std::optional<std::vector<HXError>>& errors) {
  return HXDataLoadingError(errors);
}

void Corvella::setOfflineMode(bool offline) {
  ensureStarted();
  {
    // Marks the choice even when the value does not change. The inner scope releases the mutex
    // before the defaults, the logger and the backend are used.
    platform::MutexLock lock(stateMutex());
    state().offlineModeChosen = true;
  }
  // With nothing stored, setOfflineMode(false) compares false with false and returns here: no
  // write, no event, no change to uploading.
  if (offline == getOfflineMode()) return;
  platform::UserDefaults::standard().set(kOfflineModeDefaultsKey, offline);
  HXLogger::eventWithName(HXLogEventName::OfflineModeChanged, HXLogDomain::Configuration,
                          nlohmann::json{{"offline_mode", offline ? "offline" : "online"}});
  HXLogger::sharedInstance()->setUploadingEnabled(!offline);
  if (!offline && getCorvellaAPIKey()) HXCRAPI::sharedInstance()->resolveBackendUrl();
}

bool Corvella::getOfflineMode() {
  return platform::UserDefaults::standard().boolean(kOfflineModeDefaultsKey).value_or(false);
}

bool Corvella::checkOfflineDataAvailability() {
  ensureStarted();
  const auto apiKey = getCorvellaAPIKey();
  const std::string language = getLanguage();
  bool available = false;
  if (apiKey && !apiKey->empty() && !language.empty()) {
    // A bundle made for this very key is enough by itself. Otherwise every check must pass, and
    // the first one to fail ends the chain.
    available = HXOfflineBundleHelper::offlineDataSolutionId() == *apiKey ||
                (HXSolutionProvider::isOfflineDataAvailableForSolutionId(*apiKey) &&
                 HXVenueProvider::isOfflineDataAvailableForSolutionId(*apiKey, language) &&
                 locationsAvailableOffline(*apiKey, language) &&
                 HXCategoriesProvider::isOfflineDataAvailableForSolutionId(*apiKey, language) &&
                 HXAppDataProvider::isOfflineDataAvailableForSolutionId(*apiKey, language) &&
                 HXUserRoleProvider::isOfflineDataAvailableForSolutionId(*apiKey, language));
  }
  // Locked only for the store, after the checks are done; a missing key or empty language stores
  // false over an earlier true.
  platform::MutexLock lock(stateMutex());
  state().offlineDataAvailable = available;
  return available;
}

void Corvella::checkOfflineDataAvailabilityAsync(std::function<void()> completion) {
  ensureStarted();
  if (!completion) return;
  if (isOfflineDataAvailable()) return completion();
  HXSolutionProvider().getSolutionWithCompletion(
      [completion = std::move(completion)](std::shared_ptr<HXSolution> solution, std::optional<HXError>) {
        // Without a solution the stored answer stays as it was, but the completion still runs. It
        // receives no result, so the caller reads isOfflineDataAvailable.
        if (solution) checkOfflineDataAvailability();
        completion();
      });
}

bool Corvella::isOfflineDataAvailable() {
  ensureStarted();
  platform::MutexLock lock(stateMutex());
  return state().offlineDataAvailable;
}

}  // namespace corvella
