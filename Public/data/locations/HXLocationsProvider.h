#pragma once
// The older interface for fetching locations: all of them, by ids, one by id, and those
// of an HXLocationQuery. It keeps no locations: each request is a search of the location
// service, recorded as a search event with "caller" = "HXLocationsProvider", and the
// answer comes as an HXLocationDataset. An application may put its own provider in place
// by overriding the operations.
//
// Answers come on the main queue, but the immediate ones (a failed argument check, an
// empty id list, a search before there is an API key, a language whose locations are not
// held), which come on the calling thread. Every request that has a callback is answered exactly once.
// Requests for one query object come from one thread (in practice the main thread).
//
// The location service holds the locations of the current API key and the SDK's language:
// a request for another language is answered at once with 100110, whose "msg" says that
// language is not loaded. A request's language never changes the SDK's language.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/locations/HXQuery.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXLocationDataset.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXLocationService;

// Hears the data sets of all locations and of locations by ids, on the main thread.
class CORVELLA_EXPORT HXLocationsProviderDelegate {
 public:
  virtual ~HXLocationsProviderDelegate() = default;
  virtual void onLocationsReady(const std::shared_ptr<HXLocationDataset>& /*dataset*/) {}
};

class CORVELLA_EXPORT HXLocationsProvider : public std::enable_shared_from_this<HXLocationsProvider> {
 public:
  using Optional = std::optional<std::string>;
  // The data set, or none with the error.
  using DatasetCompletion = std::function<void(std::shared_ptr<HXLocationDataset>, std::optional<HXError>)>;
  // The location (none when no location has the id), or none with the error.
  using LocationCompletion = std::function<void(std::shared_ptr<HXLocation>, std::optional<HXError>)>;

  // How long a debounced query request waits for a newer one.
  static constexpr std::chrono::milliseconds kDebounceDelay{200};

  // Searches the shared location service, or `service` when one is given.
  explicit HXLocationsProvider(std::shared_ptr<HXLocationService> service = nullptr);
  virtual ~HXLocationsProvider() = default;

  std::shared_ptr<HXLocationsProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXLocationsProviderDelegate> delegate);

  // ---- all locations -------------------------------------------------------------------------
  virtual void getLocationsAsync(const Optional& solutionId, const Optional& language);
  virtual void getLocations();
  virtual void getLocationsAsync(const Optional& solutionId, const Optional& language,
                                 DatasetCompletion completion);
  virtual void getLocationsWithCompletion(DatasetCompletion completion);
  // Checks the solution id (present, not empty) and the language (present, two
  // characters): a failed check answers 101200 at once, with the reason under "msg". The
  // delegate hears the data set after the callback.
  virtual void getLocations(const Optional& solutionId, const Optional& language,
                            DatasetCompletion completion);

  // ---- by id -----------------------------------------------------------------------------------
  virtual void getLocationDetailsAsync(const Optional& solutionId, const Optional& locationId,
                                       const Optional& language);
  virtual void getLocationWithId(const Optional& locationId);
  virtual void getLocationDetailsAsync(const Optional& solutionId, const Optional& locationId,
                                       const Optional& language, LocationCompletion completion);
  virtual void getLocationWithId(const Optional& locationId, LocationCompletion completion);
  // The first location of the one id's search; a missing id answers 101200 at once.
  virtual void getLocationWithId(const Optional& locationId, const Optional& solutionId,
                                 const Optional& language, LocationCompletion completion);
  virtual void getLocationsWithIds(const std::vector<std::string>& locationIds, DatasetCompletion completion);
  // Without a language: 101200 at once. An empty list: an empty data set at once. The
  // delegate hears the data set after the callback.
  virtual void getLocationsWithIds(const std::vector<std::string>& locationIds, const Optional& solutionId,
                                   const Optional& language, DatasetCompletion completion);

  // ---- by query --------------------------------------------------------------------------------
  virtual void getLocationsUsingQueryAsync(const std::shared_ptr<HXLocationQuery>& query,
                                           const Optional& language);
  virtual void getLocationsUsingQuery(const std::shared_ptr<HXLocationQuery>& query);
  virtual void getLocationsUsingQueryAsync(const std::shared_ptr<HXLocationQuery>& query,
                                           const Optional& language, DatasetCompletion completion);
  virtual void getLocationsUsingQuery(const std::shared_ptr<HXLocationQuery>& query,
                                      DatasetCompletion completion);
  // Searched at once, or (query mode 0) once no newer request for the same query object
  // followed within 0.2 s: the requests it supersedes get the same answer. The delegate is
  // not told.
  virtual void getLocationsUsingQuery(const std::shared_ptr<HXLocationQuery>& query, const Optional& language,
                                      DatasetCompletion completion);

  // Whether the location list of that id and language can be had without the network.
  static bool isOfflineDataAvailableForSolutionId(const std::string& solutionId, const Optional& language);

  // The provider's concurrent queue, shared by all providers.
  static const std::shared_ptr<corvella::platform::DispatchQueue>& sharedLocationsProviderQueue();

 protected:
  // Answers with a data set of the locations, then tells the delegate.
  void respondWith(const DatasetCompletion& completion, std::vector<std::shared_ptr<HXLocation>> locations);

 private:
  // The callbacks of debounced requests not answered yet, by query object: one table for
  // all providers, since the query's generation decides which request is searched,
  // whichever provider took it. An entry keeps its query object alive.
  class Waiting {
   public:
    static Waiting& shared();
    void add(const std::shared_ptr<HXLocationQuery>& query, DatasetCompletion completion);
    // The query's callbacks, taken.
    std::vector<DatasetCompletion> take(const std::shared_ptr<HXLocationQuery>& query);

   private:
    struct Entry {
      std::shared_ptr<HXLocationQuery> query;
      std::vector<DatasetCompletion> completions;
    };
    platform::Mutex mutex_;  // entries_
    std::map<const HXLocationQuery*, Entry> entries_ CORVELLA_GUARDED_BY(mutex_);
  };

  std::shared_ptr<HXLocationService> service() const;
  // Records the search event, searches, and answers with respondWith (100110 on an error).
  void searchAndRespond(const std::shared_ptr<HXQuery>& query, const std::shared_ptr<HXFilter>& filter,
                        DatasetCompletion completion);
  // Searches the query now and answers every completion with the result.
  static void searchQuery(const std::shared_ptr<HXLocationService>& service,
                          const std::shared_ptr<HXLocationQuery>& query,
                          std::vector<DatasetCompletion> completions);

  std::shared_ptr<HXLocationService> service_;
  mutable platform::Mutex mutex_;  // delegate_
  std::weak_ptr<HXLocationsProviderDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
