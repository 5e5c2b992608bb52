#pragma once
// The application data ("appconfig") of a solution id (the API key) in a content language.
//
// A fetch looks in the process's memory cache, then in the solution's data set, then (only
// when the data set has no file for it) in the application's offline resources; what is
// found is delivered at once, and unless the SDK is offline a conditional download
// refreshes it for the next fetch (delivered only when nothing local existed). An empty
// file in the data set is no app data. The whole lookup runs on one serial queue shared by
// every provider.
//
// The delegate hears every app data, then the callback gets it, both on the main thread.
// Errors reach only the callback, exactly once, on the main thread: 101010 when offline
// with nothing local, 100810 when the download brought nothing usable and nothing local
// existed. A missing or empty solution id is answered at once, on the calling thread, with
// 101200 (its reason under "msg"); without a callback it is only written to the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXAppData.h"
#include "platform/foundation/export.h"

namespace corvella {

// Hears every app data its provider hands out, on the main thread; never an error.
class CORVELLA_EXPORT HXAppDataProviderDelegate {
 public:
  virtual ~HXAppDataProviderDelegate() = default;
  virtual void onAppDataReady(const std::shared_ptr<HXAppData>& appData) = 0;
};

class CORVELLA_EXPORT HXAppDataProvider {
 public:
  using AppDataCompletion = std::function<void(std::shared_ptr<HXAppData>, std::optional<HXError>)>;

  HXAppDataProvider();

  std::shared_ptr<HXAppDataProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXAppDataProviderDelegate> delegate);

  // A language of none: the current language.
  void getAppDataAsync(const std::optional<std::string>& solutionId,
                       const std::optional<std::string>& language, AppDataCompletion completion);
  void getAppDataAsync(const std::optional<std::string>& solutionId,
                       const std::optional<std::string>& language);
  // The current API key's app data in the current language.
  void getAppDataWithCompletion(AppDataCompletion completion);
  void getAppData();

  // Whether the app data of that id and language can be had without the network: in
  // memory, in its data set, or in the application's resources.
  static bool isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                  const std::optional<std::string>& language);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvella
