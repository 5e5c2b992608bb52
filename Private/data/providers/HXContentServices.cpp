/*
 * Fills the services object with closures that turn each content request into a provider call. Two
 * of them answer at once with what is found, and the other two start a fetch through a provider
 * created for that one call. The fetching ones drop the provider's error, so a failure reaches the
 * caller as an empty result.
 */
#include "Private/data/providers/HXContentServices.h"

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Public/data/providers/HXAppDataProvider.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "Public/data/providers/HXVenueProvider.h"

namespace corvella {

void fillContentServicesFromProviders(HXServices::Content& content) {
  content.currentSolution = []() -> std::shared_ptr<HXSolution> {
    auto apiKey = HXServices::currentAPIKey();
    // A missing and an empty key both end here, because the URL built below, which is also what
    // the memory cache is looked up by, needs a key.
    if (!apiKey || apiKey->empty()) return nullptr;
    return HXContentLookup<HXSolution>::cached(
        HXCRAPI::sharedInstance()->solutionSyncUrlForSolutionId(*apiKey, HXServices::currentLanguage()));
  };
  content.solution = [](std::function<void(std::shared_ptr<HXSolution>)> completion) {
    HXSolutionProvider().getSolutionWithCompletion(
        [completion = std::move(completion)](std::shared_ptr<HXSolution> solution, std::optional<HXError>) {
          if (completion) completion(std::move(solution));
        });
  };
  content.appDataLoggingConfig = [](std::function<void(std::optional<HXLoggingConfig>)> completion) {
    HXAppDataProvider().getAppDataWithCompletion(
        [completion = std::move(completion)](std::shared_ptr<HXAppData> appData, std::optional<HXError>) {
          if (!completion) return;
          completion(appData ? std::optional<HXLoggingConfig>(appData->loggingConfig()) : std::nullopt);
        });
  };
  content.venueAtPoint = [](const HXPoint& point) {
    auto found = HXVenueProvider::getDataFromPoint(point);
    return found ? HXVenueAtPoint{found->venue, found->building} : HXVenueAtPoint{};
  };
}

}  // namespace corvella
