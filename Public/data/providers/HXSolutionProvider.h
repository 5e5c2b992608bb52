#pragma once
// The solution of a solution id (the API key) in the SDK's current language.
//
// A fetch looks in the process's memory cache, then in the solution's data set, then in
// the application's offline resources; what is found is delivered at once, and unless the
// SDK is offline a conditional download refreshes it for the next fetch (delivered only
// when nothing local existed). The whole lookup runs on one serial queue shared by every
// provider.
//
// Before a solution is handed out, its default and available languages are stored and,
// when the current language is not available, the SDK switches to the default language
// (announced with kNotificationCorvellaLanguageChanged). Every living provider fetches the
// solution again on that notification.
//
// The delegate hears every solution, then the callback gets it, both on the main thread.
// Errors reach only the callback, exactly once, on the main thread: 101010 when offline
// with nothing local, 100410 when the download brought nothing usable and nothing local
// existed. A missing or empty solution id is answered at once, on the calling thread, with
// 101200 (its reason under "msg"); without a callback it is only written to the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "Public/data/providers/HXUserRoleProvider.h"
#include "Public/data/records/HXSolution.h"
#include "platform/foundation/export.h"
#include "platform/foundation/notification_center.h"

namespace corvella {

// Hears every solution its provider hands out, on the main thread; never an error.
class CORVELLA_EXPORT HXSolutionProviderDelegate {
 public:
  virtual ~HXSolutionProviderDelegate() = default;
  virtual void onSolutionsReady(const std::shared_ptr<HXSolution>& solution) = 0;
};

class CORVELLA_EXPORT HXSolutionProvider {
 public:
  using SolutionCompletion = std::function<void(std::shared_ptr<HXSolution>, std::optional<HXError>)>;

  // Starts observing the language-changed notification, until the provider goes.
  HXSolutionProvider();
  HXSolutionProvider(const HXSolutionProvider&) = delete;
  HXSolutionProvider& operator=(const HXSolutionProvider&) = delete;

  std::shared_ptr<HXSolutionProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXSolutionProviderDelegate> delegate);

  // The current API key's solution; only the delegate hears it.
  void getSolution();
  void getSolutionAsync(const std::optional<std::string>& solutionId);
  // The current API key's solution.
  void getSolutionWithCompletion(SolutionCompletion completion);
  void getSolutionAsync(const std::optional<std::string>& solutionId, SolutionCompletion completion);

  // The provider that answers getUserRolesWithCompletion; made on first use when none was
  // set.
  std::shared_ptr<HXUserRoleProvider> userRoleProvider() const;
  void setUserRoleProvider(std::shared_ptr<HXUserRoleProvider> provider);
  // The current API key's user roles in the current language, from the user-role provider.
  void getUserRolesWithCompletion(HXUserRoleProvider::UserRolesCompletion completion);

  // Stores the solution's languages and switches to its default language when the current
  // one is not among them; a solution with no default language leaves the current one.
  static void validateCorvellaLanguage(const HXSolution& solution);

  // Whether the solution of that id in the current language can be had without the
  // network: in memory, in its data set, or in the application's resources.
  static bool isOfflineDataAvailableForSolutionId(const std::string& solutionId);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  platform::ObserverToken languageObserver_;
};

}  // namespace corvella
