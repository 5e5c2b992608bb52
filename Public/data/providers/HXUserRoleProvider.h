#pragma once
// The user roles of a solution id (the API key) in a content language.
//
// A fetch looks in the process's memory cache, then in the solution's data set, then (when
// the data set has no file for them, or an empty one) in the application's offline
// resources; what is found is delivered at once, and unless the SDK is offline a
// conditional download refreshes it for the next fetch (delivered only when nothing local
// existed). The whole lookup runs on one serial queue shared by every provider.
//
// The callback gets the roles on the main thread. Errors reach it exactly once, on the main
// thread: 101010 when offline with nothing local, 100910 when the download failed or its
// answer gave no list of roles and nothing local existed. A missing or empty solution id is
// answered at once, on the calling thread, with 101200 (its reason under "msg").
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXUserRole.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXUserRoleProvider {
 public:
  using UserRoleList = std::vector<std::shared_ptr<HXUserRole>>;
  // The roles; empty with the error.
  using UserRolesCompletion = std::function<void(UserRoleList, std::optional<HXError>)>;

  // A language of none: the current language.
  void getUserRolesAsync(const std::optional<std::string>& solutionId,
                         const std::optional<std::string>& locale, UserRolesCompletion completion);
  // The current API key's roles in the current language.
  void getUserRolesWithCompletion(UserRolesCompletion completion);

  // The URL of the solution's user roles in that language (none: the current one).
  static std::string urlForFetchingUserRoles(const std::string& solutionId,
                                             const std::optional<std::string>& locale);

  // The roles of a JSON array: each object that makes a role, in order; other elements are
  // skipped. None when the bytes are no JSON array.
  static std::optional<UserRoleList> userRolesFromData(std::string_view data);

  // Whether the roles can be had without the network: in memory or in the data set in the
  // current language, or in the application's resources in the given one.
  static bool isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                  const std::optional<std::string>& language);
};

}  // namespace corvella
