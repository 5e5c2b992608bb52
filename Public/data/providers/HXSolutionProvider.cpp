/*
 * Fetches solutions by filling in a request for SolutionLookup on one serial queue, and applies
 * each solution's languages before anyone hears of it. The provider itself is a thin front: its
 * delegate, user-role provider and fetch code live in Shared, which queued work keeps alive.
 * Applying the languages can switch the current one, and the observer made in the constructor
 * answers a language change with a new fetch for the current API key. User-role requests take a
 * separate path, through the user-role provider held in Shared.
 */
#include "Public/data/providers/HXSolutionProvider.h"

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXDelegateSlot.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/base/HXLanguageStore.h"
#include "corvella_build_config.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_parse.h"

namespace corvella {

namespace {

using platform::DispatchQueue;
using SolutionLookup = HXContentLookup<HXSolution>;

// The one queue of every solution provider.
const std::shared_ptr<DispatchQueue>& sharedSolutionProviderQueue() {
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXSolutionProvider");
  return queue;
}

std::string solutionUrl(const std::string& solutionId) {
  return HXCRAPI::sharedInstance()->solutionSyncUrlForSolutionId(solutionId, HXServices::currentLanguage());
}

// Null when the bytes are no JSON or their top level is not an object: an array or a bare number
// gives no solution.
std::shared_ptr<HXSolution> parseSolution(std::string_view bytes) {
  auto json = platform::parseJson(bytes);
  return json && json->is_object() ? HXSolution::fromJson(*json) : nullptr;
}

}  // namespace

// The provider's state and work: what its fetches and its observation capture, so that
// they run on after the provider has gone.
struct CORVELLA_HIDDEN HXSolutionProvider::Shared : std::enable_shared_from_this<Shared> {
  HXDelegateSlot<HXSolutionProviderDelegate> delegate;
  mutable platform::Mutex userRoleMutex;  // userRoleProvider
  std::shared_ptr<HXUserRoleProvider> userRoleProvider CORVELLA_GUARDED_BY(userRoleMutex);

  // The argument check comes first and returns on the caller's thread, so the block below may
  // dereference solutionId without testing it again.
  void fetch(const std::optional<std::string>& solutionId, SolutionCompletion completion) {
    if (auto error = HXSolutionIdArgumentError(solutionId, "getSolutionAsync", __FILE__, __LINE__)) {
      if (completion) completion(nullptr, error);
      return;
    }
    // self keeps the delegate slot alive until the answer is delivered, even if the provider has
    // gone. The URL and the offline mode are read when the block runs, so a fetch that waited in
    // the queue uses the language and mode of that moment.
    sharedSolutionProviderQueue()->async([self = shared_from_this(), solutionId = *solutionId, completion] {
      SolutionLookup::Fetch request;
      request.url = solutionUrl(solutionId);
      request.dataSetId = solutionId;
      request.parse = parseSolution;
      request.downloadErrorCode = HXErrorCode::SolutionNotLoaded;
      request.deliver = [self, completion](const std::shared_ptr<HXSolution>& solution) {
        // Comes before the delegate and the callback, so that both already see the languages this
        // solution brings.
        validateCorvellaLanguage(*solution);
        if (auto delegate = self->delegate.get()) delegate->onSolutionsReady(solution);
        if (completion) completion(solution, std::nullopt);
      };
      // Left unset without a completion, since the delegate is never told of errors.
      if (completion) request.fail = [completion](const HXError& error) { completion(nullptr, error); };
      request.offline = HXServices::currentOfflineMode();
      SolutionLookup::fetch(std::move(request));
    });
  }
};

HXSolutionProvider::HXSolutionProvider() : shared_(std::make_shared<Shared>()) {
  // The fetch has no completion, so its result reaches only the delegate. It goes through Shared
  // rather than the provider, and without an API key it ends at the argument check.
  languageObserver_ = platform::NotificationCenter::defaultCenter().addObserver<Shared>(
      shared_, kNotificationCorvellaLanguageChanged,
      [](Shared& shared, const platform::Notification&) { shared.fetch(HXServices::currentAPIKey(), {}); });
}

std::shared_ptr<HXSolutionProviderDelegate> HXSolutionProvider::delegate() const {
  return shared_->delegate.get();
}

void HXSolutionProvider::setDelegate(std::weak_ptr<HXSolutionProviderDelegate> delegate) {
  shared_->delegate.set(std::move(delegate));
}

std::shared_ptr<HXUserRoleProvider> HXSolutionProvider::userRoleProvider() const {
  // Test and creation happen under one lock, so two threads asking first at the same time get the
  // same provider.
  platform::MutexLock lock(shared_->userRoleMutex);
  if (!shared_->userRoleProvider) shared_->userRoleProvider = std::make_shared<HXUserRoleProvider>();
  return shared_->userRoleProvider;
}

void HXSolutionProvider::setUserRoleProvider(std::shared_ptr<HXUserRoleProvider> provider) {
  platform::MutexLock lock(shared_->userRoleMutex);
  // Setting null is allowed: the next call of the getter then makes a new provider.
  shared_->userRoleProvider = std::move(provider);
}

void HXSolutionProvider::getUserRolesWithCompletion(HXUserRoleProvider::UserRolesCompletion completion) {
  // The getter has released the lock by the time the request starts, so the request may itself
  // call back into the getter or setter.
  userRoleProvider()->getUserRolesWithCompletion(std::move(completion));
}

void HXSolutionProvider::getSolution() { getSolutionAsync(HXServices::currentAPIKey()); }

void HXSolutionProvider::getSolutionAsync(const std::optional<std::string>& solutionId) {
  getSolutionAsync(solutionId, {});
}

void HXSolutionProvider::getSolutionWithCompletion(SolutionCompletion completion) {
  getSolutionAsync(HXServices::currentAPIKey(), std::move(completion));
}

void HXSolutionProvider::getSolutionAsync(const std::optional<std::string>& solutionId,
                                          SolutionCompletion completion) {
  shared_->fetch(solutionId, std::move(completion));
}

void HXSolutionProvider::validateCorvellaLanguage(const HXSolution& solution) {
  // An empty default language is none: there is nothing to switch to, and the language
  // the application set stays.
  const std::string& fallback = solution.defaultLanguage();
  cr_setDefaultLanguage(fallback.empty() ? std::nullopt : std::optional<std::string>(fallback));
  // Stored before the availability check, which must judge the current language by this solution's
  // list. With "fr" current, "de" and "en" available and "en" as default, the SDK switches to
  // "en"; with an empty default it stays at "fr".
  cr_setAvailableLanguages(solution.availableLanguages());
  if (!fallback.empty() && !cr_isLanguageAvailable(HXServices::currentLanguage()))
    cr_switchToDefaultLanguage();
}

bool HXSolutionProvider::isOfflineDataAvailableForSolutionId(const std::string& solutionId) {
  // The same URL builder as in fetch, so memory and data set are asked under the URL a fetch would
  // use. The checks stop at the first hit.
  const auto url = solutionUrl(solutionId);
  return SolutionLookup::cached(url) || HXContentLookupBase::isStoredInDataSet(url, solutionId) ||
         HXOfflineBundleHelper::offlinePathForEndpointData("sync/solutions", solutionId,
                                                           HXServices::currentLanguage());
}

}  // namespace corvella
