/*
 * Fetches the user roles of a solution by running a UserRolesLookup request on one serial queue,
 * and turns the downloaded or stored JSON into a list of roles. The class keeps no state: URL
 * building and parsing are static, and queued work captures only its arguments, so a provider may
 * go while its fetch is still running. The same URL builder serves the fetch and the offline
 * check, so both ask memory and data set in the same way.
 */
#include "Public/data/providers/HXUserRoleProvider.h"

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "corvella_build_config.h"
#include "platform/json/json_parse.h"

namespace corvella {

namespace {

using platform::DispatchQueue;
// The lists are kept in the memory cache and shared: nobody may change them.
using UserRolesLookup = HXContentLookup<const HXUserRoleProvider::UserRoleList>;

// The one queue of every user-role provider.
const std::shared_ptr<DispatchQueue>& sharedUserRoleProviderQueue() {
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXUserRoleProvider");
  return queue;
}

// Null means failure, an empty list does not: "[]" gives a list without roles that is delivered as
// a success, while "{}" gives null.
UserRolesLookup::Content parseUserRoles(std::string_view bytes) {
  auto roles = HXUserRoleProvider::userRolesFromData(bytes);
  return roles ? std::make_shared<const HXUserRoleProvider::UserRoleList>(std::move(*roles)) : nullptr;
}

}  // namespace

void HXUserRoleProvider::getUserRolesAsync(const std::optional<std::string>& solutionId,
                                           const std::optional<std::string>& locale,
                                           UserRolesCompletion completion) {
  if (auto error = HXSolutionIdArgumentError(solutionId, "getUserRolesAsync", __FILE__, __LINE__)) {
    if (completion) completion({}, error);
    return;
  }
  // The locale is captured as given, so a language of none is resolved only when the block runs,
  // not when the call is made.
  sharedUserRoleProviderQueue()->async([solutionId = *solutionId, locale, completion] {
    UserRolesLookup::Fetch request;
    request.url = urlForFetchingUserRoles(solutionId, locale);
    request.dataSetId = solutionId;
    request.parse = parseUserRoles;
    // An answer that is no list is an error like a failed download.
    request.downloadErrorCode = HXErrorCode::UserRolesNotLoaded;
    request.deliver = [completion](const UserRolesLookup::Content& roles) {
      // The callback takes its list by value and gets a copy, so changing that list leaves the
      // cached one alone. The HXUserRole objects in it are still shared with the cache.
      if (completion) completion(*roles, std::nullopt);
    };
    if (completion) request.fail = [completion](const HXError& error) { completion({}, error); };
    request.offline = HXServices::currentOfflineMode();
    UserRolesLookup::fetch(std::move(request));
  });
}

void HXUserRoleProvider::getUserRolesWithCompletion(UserRolesCompletion completion) {
  // Unlike a locale of none, the language is fixed here, at the call, and a later switch does not
  // affect this request.
  getUserRolesAsync(HXServices::currentAPIKey(), HXServices::currentLanguage(), std::move(completion));
}

std::string HXUserRoleProvider::urlForFetchingUserRoles(const std::string& solutionId,
                                                        const std::optional<std::string>& locale) {
  return HXCRAPI::sharedInstance()->userRolesSyncUrlForSolutionId(solutionId, HXContentLanguage(locale));
}

std::optional<HXUserRoleProvider::UserRoleList> HXUserRoleProvider::userRolesFromData(std::string_view data) {
  auto json = platform::parseJson(data);
  if (!json || !json->is_array()) return std::nullopt;
  UserRoleList roles;
  // An array of one valid role, the number 5 and an object that makes no role gives a list of one.
  // If every element is skipped, the result is an empty list, not nullopt.
  for (const auto& element : *json) {
    if (!element.is_object()) continue;
    if (auto role = HXUserRole::newFromDict(element)) roles.push_back(std::move(role));
  }
  return roles;
}

bool HXUserRoleProvider::isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                             const std::optional<std::string>& language) {
  // Memory and data set are asked for the current language whatever is given.
  const auto url = urlForFetchingUserRoles(solutionId, HXServices::currentLanguage());
  return UserRolesLookup::cached(url) || HXContentLookupBase::isStoredInDataSet(url, solutionId) ||
         HXOfflineBundleHelper::offlinePathForEndpointData("sync/appuserroles", solutionId,
                                                           HXContentLanguage(language));
}

}  // namespace corvella
