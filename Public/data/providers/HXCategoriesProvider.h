#pragma once
// The categories of a solution id (the API key) in a content language, handed out as the
// list of the solution's categories.
//
// A fetch looks in the process's memory cache, then in the solution's data set, then (only
// when the data set has no file for them) in the application's offline resources; what is
// found is delivered at once, and unless the SDK is offline a conditional download
// refreshes it for the next fetch (delivered only when nothing local existed). An empty
// file in the data set is no categories. The whole lookup runs on one serial queue shared
// by every provider.
//
// The delegate hears every list, then the callback gets it, both on the main thread.
// Errors reach only the callback, exactly once, on the main thread: 101010 when offline
// with nothing local, 100710 when the download brought nothing usable and nothing local
// existed. A missing or empty solution id is answered at once, on the calling thread, with
// 101200 (its reason under "msg"); without a callback it is only written to the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXDataField.h"
#include "platform/foundation/export.h"

namespace corvella {

// Hears every list of categories its provider hands out, on the main thread; never an error.
class CORVELLA_EXPORT HXCategoriesProviderDelegate {
 public:
  virtual ~HXCategoriesProviderDelegate() = default;
  virtual void onCategoriesReady(const std::vector<std::shared_ptr<HXDataField>>& categories) = 0;
};

class CORVELLA_EXPORT HXCategoriesProvider {
 public:
  using CategoryList = std::vector<std::shared_ptr<HXDataField>>;
  // The list; empty with the error.
  using CategoriesCompletion = std::function<void(CategoryList, std::optional<HXError>)>;

  HXCategoriesProvider();

  std::shared_ptr<HXCategoriesProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXCategoriesProviderDelegate> delegate);

  // A language of none: the current language.
  void getCategoriesAsync(const std::optional<std::string>& solutionId,
                          const std::optional<std::string>& locale, CategoriesCompletion completion);
  void getCategoriesAsync(const std::optional<std::string>& solutionId,
                          const std::optional<std::string>& locale);
  // The current API key's categories in the current language.
  void getCategoriesWithCompletion(CategoriesCompletion completion);
  void getCategories();

  // Whether the categories of that id and language can be had without the network: in
  // memory, in its data set, or in the application's resources.
  static bool isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                  const std::optional<std::string>& language);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvella
