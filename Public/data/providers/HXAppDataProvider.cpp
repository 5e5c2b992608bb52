/*
 * Fetches the application data of a solution and hands it to a delegate and an optional callback.
 * The public overloads narrow down to Shared::fetch, which checks the solution id on the calling
 * thread and then queues a block. That block describes the request, with its URL, parser and
 * result handlers, and leaves the search and the download to HXContentLookup. The provider itself
 * is only a handle on Shared, which the blocks keep alive.
 */
#include "Public/data/providers/HXAppDataProvider.h"

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXDelegateSlot.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "corvella_build_config.h"
#include "platform/json/json_parse.h"

namespace corvella {

namespace {

using platform::DispatchQueue;
using AppDataLookup = HXContentLookup<HXAppData>;

// The one queue of every app-data provider.
const std::shared_ptr<DispatchQueue>& sharedAppDataProviderQueue() {
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXAppDataProvider");
  return queue;
}

// Used by both the fetch and the offline check, so that the two ask about the same address for the
// same id and language.
std::string appDataUrl(const std::string& solutionId, const std::optional<std::string>& language) {
  return HXCRAPI::sharedInstance()->appDataSyncUrlForSolutionId(solutionId, HXContentLanguage(language));
}

std::shared_ptr<HXAppData> parseAppData(std::string_view bytes) {
  auto json = platform::parseJson(bytes);
  // Valid JSON that is not an object, such as an array, gives null just as unreadable text does.
  return json && json->is_object() ? HXAppData::fromJson(*json) : nullptr;
}

}  // namespace

// What the fetches capture, so that they run on after the provider has gone.
struct CORVELLA_HIDDEN HXAppDataProvider::Shared : std::enable_shared_from_this<Shared> {
  HXDelegateSlot<HXAppDataProviderDelegate> delegate;

  void fetch(const std::optional<std::string>& solutionId, const std::optional<std::string>& language,
             AppDataCompletion completion) {
    // Has to come before the block is queued, because the capture below dereferences `solutionId`.
    if (auto error = HXSolutionIdArgumentError(solutionId, "getAppDataAsync", __FILE__, __LINE__)) {
      if (completion) completion(nullptr, error);
      return;
    }
    sharedAppDataProviderQueue()->async(
        [self = shared_from_this(), solutionId = *solutionId, language, completion] {
          AppDataLookup::Fetch request;
          request.url = appDataUrl(solutionId, language);
          request.dataSetId = solutionId;
          request.parse = parseAppData;
          request.emptyStoredFile = HXContentLookupBase::EmptyStoredFile::FindsNothing;
          request.downloadErrorCode = HXErrorCode::AppDataNotLoaded;
          request.deliver = [self, completion](const std::shared_ptr<HXAppData>& appData) {
            // The delegate is looked up on delivery, not when the fetch was requested, so one set
            // in the meantime hears the result.
            if (auto delegate = self->delegate.get()) delegate->onAppDataReady(appData);
            if (completion) completion(appData, std::nullopt);
          };
          if (completion) request.fail = [completion](const HXError& error) { completion(nullptr, error); };
          // Read when the block runs, so a switch of the offline mode while the request waits in
          // the queue still counts.
          request.offline = HXServices::currentOfflineMode();
          AppDataLookup::fetch(std::move(request));
        });
  }
};

HXAppDataProvider::HXAppDataProvider() : shared_(std::make_shared<Shared>()) {}

std::shared_ptr<HXAppDataProviderDelegate> HXAppDataProvider::delegate() const {
  return shared_->delegate.get();
}

void HXAppDataProvider::setDelegate(std::weak_ptr<HXAppDataProviderDelegate> delegate) {
  shared_->delegate.set(std::move(delegate));
}

void HXAppDataProvider::getAppDataAsync(const std::optional<std::string>& solutionId,
                                        const std::optional<std::string>& language,
                                        AppDataCompletion completion) {
  shared_->fetch(solutionId, language, std::move(completion));
}

void HXAppDataProvider::getAppDataAsync(const std::optional<std::string>& solutionId,
                                        const std::optional<std::string>& language) {
  // The empty braces make an empty std::function, which fetch tests before each use.
  getAppDataAsync(solutionId, language, {});
}

void HXAppDataProvider::getAppDataWithCompletion(AppDataCompletion completion) {
  // The key and the language are read now, on the calling thread; changing them later does not
  // affect a request already queued.
  getAppDataAsync(HXServices::currentAPIKey(), HXServices::currentLanguage(), std::move(completion));
}

void HXAppDataProvider::getAppData() { getAppDataWithCompletion({}); }

bool HXAppDataProvider::isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                            const std::optional<std::string>& language) {
  // Runs on the calling thread and does not wait for fetches on the shared queue.
  const auto url = appDataUrl(solutionId, language);
  return HXContentLookupBase::isAvailableOffline(url, solutionId, "sync/appconfig",
                                                 HXContentLanguage(language));
}

}  // namespace corvella
