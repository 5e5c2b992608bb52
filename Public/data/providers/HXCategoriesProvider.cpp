/*
 * Fetches the categories of a solution and hands their list to a delegate and an optional
 * callback. A request passes from the public overloads to Shared::fetch, which rejects an unusable
 * solution id at once and otherwise queues the lookup on a queue common to all categories
 * providers. HXContentLookup then calls back either `deliver` or, when a completion was given,
 * `fail`. Delegate and completion receive the plain list, not the HXCategories object around it.
 */
#include "Public/data/providers/HXCategoriesProvider.h"

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXDelegateSlot.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/records/HXCategories.h"
#include "corvella_build_config.h"

namespace corvella {

namespace {

using platform::DispatchQueue;
using CategoriesLookup = HXContentLookup<HXCategories>;

// The one queue of every categories provider.
const std::shared_ptr<DispatchQueue>& sharedCategoriesProviderQueue() {
  // Created on first use, which C++ guards against concurrent callers, and kept for the life of
  // the process, so the returned reference stays valid.
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXCategoriesProvider");
  return queue;
}

std::string categoriesUrl(const std::string& solutionId, const std::optional<std::string>& language) {
  // The language is resolved here, which for a fetch means when its block runs and not when the
  // caller asked.
  return HXCRAPI::sharedInstance()->categorySyncUrlForSolutionId(solutionId, HXContentLanguage(language));
}

// Gives HXCategories::initWithData the plain function form that the request's `parse` takes.
std::shared_ptr<HXCategories> parseCategories(std::string_view bytes) {
  return HXCategories::initWithData(bytes);
}

}  // namespace

// What the fetches capture, so that they run on after the provider has gone.
struct CORVELLA_HIDDEN HXCategoriesProvider::Shared : std::enable_shared_from_this<Shared> {
  HXDelegateSlot<HXCategoriesProviderDelegate> delegate;

  void fetch(const std::optional<std::string>& solutionId, const std::optional<std::string>& locale,
             CategoriesCompletion completion) {
    if (auto error = HXSolutionIdArgumentError(solutionId, "getCategoriesAsync", __FILE__, __LINE__)) {
      // Runs the completion before getCategoriesAsync returns, so a caller must not hold a lock
      // that its completion also takes. The delegate hears nothing of this error.
      if (completion) completion({}, error);
      return;
    }
    sharedCategoriesProviderQueue()->async(
        [self = shared_from_this(), solutionId = *solutionId, locale, completion] {
          CategoriesLookup::Fetch request;
          request.url = categoriesUrl(solutionId, locale);
          request.dataSetId = solutionId;
          request.parse = parseCategories;
          request.emptyStoredFile = HXContentLookupBase::EmptyStoredFile::FindsNothing;
          request.downloadErrorCode = HXErrorCode::CategoriesNotLoaded;
          request.deliver = [self, completion](const std::shared_ptr<HXCategories>& categories) {
            // `categories` is dereferenced without a test, so `deliver` must be called only with a
            // parsed object. The delegate comes first, so its work is done when the completion
            // runs.
            if (auto delegate = self->delegate.get()) delegate->onCategoriesReady(categories->list());
            if (completion) completion(categories->list(), std::nullopt);
          };
          // Without a completion `fail` stays unset, as the delegate is not told of errors here.
          // With one, the error comes with an empty first argument, so callers should look at the
          // error to tell a failure from an empty list.
          if (completion) request.fail = [completion](const HXError& error) { completion({}, error); };
          request.offline = HXServices::currentOfflineMode();
          CategoriesLookup::fetch(std::move(request));
        });
  }
};

HXCategoriesProvider::HXCategoriesProvider() : shared_(std::make_shared<Shared>()) {}

std::shared_ptr<HXCategoriesProviderDelegate> HXCategoriesProvider::delegate() const {
  return shared_->delegate.get();
}

void HXCategoriesProvider::setDelegate(std::weak_ptr<HXCategoriesProviderDelegate> delegate) {
  shared_->delegate.set(std::move(delegate));
}

void HXCategoriesProvider::getCategoriesAsync(const std::optional<std::string>& solutionId,
                                              const std::optional<std::string>& locale,
                                              CategoriesCompletion completion) {
  shared_->fetch(solutionId, locale, std::move(completion));
}

void HXCategoriesProvider::getCategoriesAsync(const std::optional<std::string>& solutionId,
                                              const std::optional<std::string>& locale) {
  getCategoriesAsync(solutionId, locale, {});
}

void HXCategoriesProvider::getCategoriesWithCompletion(CategoriesCompletion completion) {
  // Takes the key and language current at the time of the call, then follows the same path as an
  // explicit request, including the check of the solution id.
  getCategoriesAsync(HXServices::currentAPIKey(), HXServices::currentLanguage(), std::move(completion));
}

void HXCategoriesProvider::getCategories() { getCategoriesWithCompletion({}); }

bool HXCategoriesProvider::isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                               const std::optional<std::string>& language) {
  // The URL and the language passed below both come from the same `language` argument through
  // HXContentLanguage, so they agree with what a fetch would use. No provider object is needed,
  // and nothing is queued.
  const auto url = categoriesUrl(solutionId, language);
  return HXContentLookupBase::isAvailableOffline(url, solutionId, "sync/categories",
                                                 HXContentLanguage(language));
}

}  // namespace corvella
