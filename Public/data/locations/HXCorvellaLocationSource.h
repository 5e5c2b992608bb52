#pragma once
// The SDK's own location source: the solution's locations for the current API key,
// language and user roles, with one location added for every venue, building and floor,
// and the type's restrictions given to locations that have none of their own.
//
// A synchronisation downloads the backend's "locations" list into the API key's data set
// (conditionally: an unchanged list costs one 304), or, offline, reads it from the data
// set or the application's offline resources. The list is read location by location: a
// location that cannot be read is left out (and logged) and the rest is served. The
// whole list goes to the observers as one update, after one call with the ids that left
// it. The status is 2 while synchronisations run, then 0, or 1 when the last one to end
// failed; it starts at 3.
//
// Lists are applied, and observers told of updates, deletions and the final status, on the
// main queue; downloads and file reads run on one serial queue shared by all sources.
// Observers are never called while the source holds a lock of its own, so they may call
// back into it. Status changes reach them in the order they were made, whichever threads
// made them: a change made while another thread tells one is told by that thread, after
// it. Safe from any thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/locations/HXLocationSource.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXUserRole.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXLiveUpdate;

class CORVELLA_EXPORT HXCorvellaLocationSource
    : public HXLocationSource,
      public std::enable_shared_from_this<HXCorvellaLocationSource> {
 public:
  using Locations = std::vector<std::shared_ptr<HXLocation>>;
  using UserRoles = std::vector<std::shared_ptr<HXUserRole>>;
  // Called once with the synchronisation's error, or none.
  using SyncCompletion = std::function<void(std::optional<HXError>)>;
  using LocationsCompletion = std::function<void(std::optional<Locations>, std::optional<HXError>)>;

  static constexpr std::int32_t hxCorvellaSourceId = 888888;

  // Status 3, no list, no synchronisation running.
  static std::shared_ptr<HXCorvellaLocationSource> create();
  HXCorvellaLocationSource(const HXCorvellaLocationSource&) = delete;
  HXCorvellaLocationSource& operator=(const HXCorvellaLocationSource&) = delete;

  // ---- the source --------------------------------------------------------------------------
  // The current list; empty when none was applied.
  Locations getLocations() override;
  // The same observer added twice is told twice.
  void addLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) override;
  // Removes every entry of the observer (and those of observers that are gone).
  void removeLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) override;
  HXLocationSourceStatus status() override;
  std::int32_t sourceId() override { return hxCorvellaSourceId; }

  // Removes the entries of observers that are gone, and those of `observer`.
  void removeEmptyObservers(const std::shared_ptr<HXLocationsObserver>& observer);
  // Stores a status that differs from the current one and tells the observers.
  void setInternalStatus(HXLocationSourceStatus status);
  // Replaces the list; the ids that left it are told to the observers first.
  void setLocations(Locations locations);
  // Synchronisations started and not ended yet.
  std::int32_t ongoingSynchronizations() const;

  // ---- synchronisation ---------------------------------------------------------------------
  // The "locations" URL of the current API key and language with the source's user roles.
  std::string url() const;
  void synchronizeContentWithCompletion(SyncCompletion completion = {});
  // With `localOnly` the list comes from stored content only; no request is made. Without
  // an API key the synchronisation ends at once with 101200.
  void synchronizeContent(bool localOnly, SyncCompletion completion);
  // Starts a synchronisation unless one is running.
  void fetchData();
  // Applies a loaded list (none: `error` ends the synchronisation) fetched from `syncUrl`,
  // on the main queue.
  void handleUpdates(std::optional<Locations> locations, std::optional<HXError> error,
                     const std::string& syncUrl, SyncCompletion completion = {});
  // The list followed by the venue, building and floor locations; locations without
  // restrictions get those of their type. The venue or building fetch's error ends it.
  void getLocationsWithBuildingsAndVenues(Locations locations, LocationsCompletion completion);

  // ---- user roles --------------------------------------------------------------------------
  UserRoles userRoles() const;
  // Roles (without duplicates, in the order given) that differ from the current ones
  // resynchronise the list and then remove the stored lists of other role choices.
  void setUserRoles(const std::optional<UserRoles>& roles);
  bool userRolesHasChanged(const UserRoles& roles) const;
  // The roles' ids joined by ",", in order.
  static std::string userRolesString(const UserRoles& roles);
  // Deletes the API key's stored location lists, of any language, that were fetched for
  // other user roles than the current ones.
  void deleteRestrictedContent();

  // Whether a location list exists, in memory, in the solution's data set or (without
  // user roles) in the application's offline resources.
  static bool isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                  const std::optional<std::string>& language);

  // ---- live values -------------------------------------------------------------------------
  // Live updates wait in a queue and go out in batches: at once when 50 or more wait or
  // the last batch that changed a location went out more than 0.5 s ago, else 0.5 s later
  // (on the main queue). A batch gives each update, in arrival order, to the location of
  // its item (the location the current index holds for that id; an id the index does not
  // know stays unknown), when the location is active, within its active period at the
  // batch's second, and takes the update (HXLocation::assignLiveUpdate). The observers
  // then hear once of the locations that took one, each named once, outside every lock of
  // the source. The list, the status and the synchronisation counter stay as they are.
  static constexpr std::size_t kLiveUpdateBatchSize = 50;
  static constexpr std::chrono::milliseconds kLiveUpdateBatchInterval{500};
  void notifyLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update);
  void dispatchLiveUpdatesIfNeeded();
  void dispatchLiveUpdates(corvella::platform::WallTime date);
  // Tells every observer of these locations as an update.
  void notifyLocationUpdates(const Locations& locations);

  // Reads a "locations" answer location by location: unreadable ones are logged with
  // their index and reason and left out. None when the text holds no list at all.
  static std::shared_ptr<HXLocationDataset> readLocationDataset(std::string_view text);

  // The serial queue all sources download and read files on.
  static const std::shared_ptr<corvella::platform::DispatchQueue>& sharedLocationsProviderQueue();

 private:
  HXCorvellaLocationSource() = default;
  // Live observers, the gone ones removed.
  std::vector<std::shared_ptr<HXLocationsObserver>> liveObservers();
  // Records a status that differs from the current one, to be told; stateMutex_ held.
  void changeStatusLocked(HXLocationSourceStatus status) CORVELLA_REQUIRES(stateMutex_);
  // Tells the observers every recorded status change, in order.
  void tellStatusChanges();
  void endSynchronization(const std::optional<HXError>& error, const SyncCompletion& completion);
  void serveFromLocal(const std::string& apiKey, const SyncCompletion& finish, const std::string& syncUrl);
  void applyOnMain(std::shared_ptr<HXLocationDataset> dataset, const std::string& syncUrl,
                   const SyncCompletion& finish);
  std::optional<std::string> latestSyncUrl() const;

  mutable platform::Mutex stateMutex_;  // ongoingSynchronizations_, internalStatus_, the untold changes
  std::int32_t ongoingSynchronizations_ CORVELLA_GUARDED_BY(stateMutex_) = 0;
  HXLocationSourceStatus internalStatus_ CORVELLA_GUARDED_BY(stateMutex_) =
      HXLocationSourceStatusNotInitialised;
  std::deque<HXLocationSourceStatus> untoldStatuses_ CORVELLA_GUARDED_BY(stateMutex_);
  bool tellingStatuses_ CORVELLA_GUARDED_BY(stateMutex_) = false;

  mutable platform::Mutex contentMutex_;  // locations_, latestSyncUrl_, userRoles_
  std::optional<Locations> locations_ CORVELLA_GUARDED_BY(contentMutex_);
  std::optional<std::string> latestSyncUrl_ CORVELLA_GUARDED_BY(contentMutex_);
  UserRoles userRoles_ CORVELLA_GUARDED_BY(contentMutex_);

  platform::Mutex liveUpdatesMutex_;  // pendingLiveUpdates_, lastLiveBatch_, liveBatchCall_
  std::vector<std::shared_ptr<HXLiveUpdate>> pendingLiveUpdates_ CORVELLA_GUARDED_BY(liveUpdatesMutex_);
  corvella::platform::WallTime lastLiveBatch_ CORVELLA_GUARDED_BY(liveUpdatesMutex_) =
      corvella::platform::WallTime::min();
  corvella::platform::DelayedCall liveBatchCall_;

  platform::Mutex observersMutex_;  // observers_
  std::vector<std::weak_ptr<HXLocationsObserver>> observers_ CORVELLA_GUARDED_BY(observersMutex_);
};

}  // namespace corvella
