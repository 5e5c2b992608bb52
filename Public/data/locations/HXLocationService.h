#pragma once
// The one location service of the process. It holds the registered location sources
// (the application's own and the SDK's default source), observes them, and is the one
// source the location core reads: every location of every registered source reaches the
// core through it. It answers searches by running them in the core and turning the
// result ids back into location objects, passes updates, deletions and status changes on
// to its own observers, gives locations the venue and building whose outline holds them,
// hands the core the solution's categories as groups, and records a usage event for each
// search.
//
// Threads: every change of the service's state and every call into the core runs on one
// concurrent queue of the process (crcommonLocationServiceQueue): changes as exclusive
// (barrier) blocks, searches as ordinary blocks. The status changes only inside those
// exclusive blocks.
//
// Searches made while the sources load (status 2 or 3) wait, suspended, in a pending
// queue; a source's report of any other status releases them, and a search that finds
// the status waiting looks again every 0.01 s. A search made while the default source has
// not been synchronised starts its synchronisation. Results come on the main queue, never
// with an error; every search is answered exactly once, also one that waited while the
// service was re-initialised.
//
// Observer callbacks (the service's observers and the core's) and the delegate's
// locationsReady run inside exclusive blocks of the core queue: from there, do not call
// the synchronous searches (getLocationsUsingFilter(s), getLocationsUsingQuery) or
// registerLocationSources, which wait for that queue. Sources must not report deletions
// or status changes from the core queue either.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/base/HXException.h"
#include "Public/data/locations/HXFilter.h"
#include "Public/data/locations/HXLocationSource.h"
#include "Public/data/locations/HXQuery.h"
#include "core/service/location_service.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/operation.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXCorvellaLocationSource;

// Told when the service has taken in its sources' locations; called inside an exclusive
// block of the core queue.
class CORVELLA_EXPORT HXLocationServiceDelegate {
 public:
  virtual ~HXLocationServiceDelegate() = default;
  virtual void locationsReady() {}
};

class CORVELLA_EXPORT HXLocationService : public HXLocationsObserver,
                                          public std::enable_shared_from_this<HXLocationService> {
 public:
  using Locations = std::vector<std::shared_ptr<HXLocation>>;
  using Sources = std::vector<std::shared_ptr<HXLocationSource>>;
  // The locations found, and never an error.
  using SearchCompletion = std::function<void(Locations, std::optional<HXError>)>;

  // The name of the pending-query queue.
  static constexpr const char* kPendingQueueName = "HXLocationService Pending Location Queries";
  // How long a search that found the status waiting waits before it looks again.
  static constexpr std::chrono::milliseconds kPendingRecheckInterval{10};
  // How long a failed category fetch waits before the next attempt, and how many
  // attempts follow each (re)initialisation at most.
  static constexpr std::chrono::seconds kCategoryRetryDelay{1};
  static constexpr std::uint64_t kCategoryFetchAttempts = 3;

  // The service of the process, made on first use.
  static std::shared_ptr<HXLocationService> sharedInstance();
  // A service of its own, as sharedInstance makes it: status 3, categories asked for.
  static std::shared_ptr<HXLocationService> create();
  // The core queue, shared by every service.
  static const std::shared_ptr<corvella::platform::DispatchQueue>& crcommonLocationServiceQueue();

  ~HXLocationService() override;
  HXLocationService(const HXLocationService&) = delete;
  HXLocationService& operator=(const HXLocationService&) = delete;

  std::shared_ptr<HXLocationServiceDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXLocationServiceDelegate> delegate);
  HXLocationSourceStatus locationSourceStatus() const { return internalStatus_.load(); }
  // The registered sources in registration order; empty when none.
  Sources sources() const;
  // The first registered source that is the SDK's default source.
  std::shared_ptr<HXCorvellaLocationSource> defaultLocationSource() const;

  // Replaces the registered sources and has the core read every location again. Throws
  // HXException "MissingCorvellaAPIKey" without an API key, before any source is touched.
  // Waits for the core queue.
  void registerLocationSources(const Sources& sources);

  // Records the search event, then searches (iGetLocationsUsingQuery).
  void getLocationsUsingQuery(std::shared_ptr<HXQuery> query, std::shared_ptr<HXFilter> filter,
                              SearchCompletion completion);
  // The search without the event; the completion (when given) runs on the main queue.
  void iGetLocationsUsingQuery(std::shared_ptr<HXQuery> query, std::shared_ptr<HXFilter> filter,
                               SearchCompletion completion);
  // The search itself, on the calling thread, which must be running a block of the core
  // queue.
  Locations getLocationsUsingQuery(const HXQuery& query, const HXFilter& filter);
  // Searches with an empty query, waiting for the core queue.
  Locations getLocationsUsingFilter(const HXFilter& filter);
  // One list per filter, in the filters' order, from one block of the core queue.
  std::vector<Locations> getLocationsUsingFilters(const std::vector<HXFilter>& filters);
  // For each id in order, every registered location with that external id.
  Locations getLocationsByExternalIds(const std::vector<std::string>& externalIds);

  // A number that changes, once the change is in the core, whenever the locations a
  // search may find change: sources registered, locations updated or deleted, the API key
  // changed. Unique across the process's services, so that a cache keyed by it never
  // takes one service's answers for another's.
  std::uint64_t locationsRevision() const { return revision_.load(); }

  // After the API key changed: status 3, the categories asked for again. Searches that
  // were waiting keep waiting for the sources and are answered then. The text is not used.
  void reinitWithNewSolutionId(const std::optional<std::string>& solutionId = std::nullopt);

  // Records "search_performed" in the domain "search" with searchEventParameters.
  static void logSearch(const HXFilter& filter, const HXQuery& query,
                        const std::optional<nlohmann::json>& extraParams = std::nullopt);
  // "queries": the comma-joined parts of the query that are set ("query", "near");
  // "filters": those of the filter ("bbox", "categories", "types", "location_ids",
  // "parents", "skip", "take"); each only when not empty; then the extra parameters.
  static nlohmann::json searchEventParameters(const HXFilter& filter, const HXQuery& query,
                                              const std::optional<nlohmann::json>& extraParams);

  // Gives each location that lacks one the venue text of the venue location, and the
  // first alias (the building's administrative id) of the building location, whose
  // outline holds its point, among the core's current locations. Runs on the core queue
  // as part of an update.
  void relateVenuesAndBuildingsToLocations(const Locations& locations);

  // ---- the service as a source: its own variants of the source operations ------------------
  // Every location of every registered source, source by source.
  Locations iGetLocations();
  // The same observer added twice is told twice; held weakly.
  void iAddLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer);
  // Removes every entry of the observer and those of observers that are gone; never waits
  // for the core queue.
  void iRemoveLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer);
  HXLocationSourceStatus iStatus() { return locationSourceStatus(); }
  std::int64_t iSourceId() { return internalId_; }

  // ---- the registered sources' reports (HXLocationsObserver) ------------------------------
  void onLocationsUpdate(const Locations& locations,
                         const std::shared_ptr<HXLocationSource>& source) override;
  void onLocationsDelete(const std::vector<std::string>& locationIds,
                         const std::shared_ptr<HXLocationSource>& source) override;
  void onStatusChange(HXLocationSourceStatus status,
                      const std::shared_ptr<HXLocationSource>& source) override;

 private:
  struct PendingSearch;
  class CoreSource;

  HXLocationService();
  static bool isWaiting(HXLocationSourceStatus status) {
    return status == HXLocationSourceStatusSynchronising || status == HXLocationSourceStatusNotInitialised;
  }
  // Search steps.
  void gate(const std::shared_ptr<PendingSearch>& search);
  void addToPendingQueue(const std::shared_ptr<PendingSearch>& search);
  void runSearch(const std::shared_ptr<PendingSearch>& search);
  void scheduleRecheck();
  // On the core queue, in an exclusive block, with a status that is not waiting.
  void executePendingQueries();
  std::shared_ptr<corvella::platform::OperationQueue> pendingQueryQueue() const;
  static std::shared_ptr<corvella::platform::OperationQueue> makePendingQueryQueue();

  // Observers: the living ones, the gone ones removed.
  std::vector<std::shared_ptr<HXLocationsObserver>> liveObservers();
  void locationsReady();
  Locations getHXLocationsFromIds(const std::vector<std::int32_t>& ids) const;

  // External ids: rebuilt from every source, in registration order, at registration and
  // after each update; a deletion drops its locations.
  void rebuildExternalIds();
  void indexExternalIds(const Locations& locations);
  void unindexExternalIds(const std::vector<std::string>& locationIds);
  // Drops the location's entry; the caller holds the external-id lock.
  void forgetExternalIdLocked(const std::string& identity) CORVELLA_REQUIRES(externalIdsMutex_);

  void fetchAndInitializeCategories();

  const std::int64_t internalId_;
  const std::shared_ptr<CRCommon::LocationService> crService_;
  std::shared_ptr<CoreSource> coreSource_;
  std::atomic<HXLocationSourceStatus> internalStatus_{HXLocationSourceStatusNotInitialised};
  std::atomic<std::uint64_t> retryCountForCategoryFetch_{0};
  std::atomic<bool> recheckScheduled_{false};
  std::atomic<std::uint64_t> revision_;

  mutable platform::Mutex mutex_;  // delegate_, sources_, pendingQueryQueue_
  std::weak_ptr<HXLocationServiceDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  Sources sources_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<corvella::platform::OperationQueue> pendingQueryQueue_ CORVELLA_GUARDED_BY(mutex_);

  platform::Mutex observersMutex_;  // observers_
  std::vector<std::weak_ptr<HXLocationsObserver>> observers_ CORVELLA_GUARDED_BY(observersMutex_);
  // The core's observers; read and changed only in exclusive blocks of the core queue.
  std::vector<std::shared_ptr<CRCommon::LocationsObserver>> crObservers_;

  struct ExternalIdEntry {
    std::string externalId;
    std::uint64_t order = 0;
  };
  mutable platform::Mutex externalIdsMutex_;  // the three fields below
  // External id -> the locations under it in the order they were indexed.
  std::unordered_map<std::string, std::map<std::uint64_t, std::shared_ptr<HXLocation>>>
      locationsByExternalIds_ CORVELLA_GUARDED_BY(externalIdsMutex_);
  // Location id -> where it is indexed.
  std::unordered_map<std::string, ExternalIdEntry> externalIdOfLocation_
      CORVELLA_GUARDED_BY(externalIdsMutex_);
  std::uint64_t nextExternalIdOrder_ CORVELLA_GUARDED_BY(externalIdsMutex_) = 0;
};

}  // namespace corvella
