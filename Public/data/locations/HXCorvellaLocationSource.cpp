/*
 * Keeps a solution's location list in step with the backend or the copy on the device, and tells
 * observers about changes of list, status and live values. A synchronisation fixes its URL,
 * downloads or reads the list on a shared serial queue, parses it, adds the venues, buildings and
 * floors, and applies the result only if the URL still matches. Separate mutexes guard the status,
 * the content, the observers and the pending live updates, and observers are called with none of
 * them held. Live updates are gathered into batches and assigned to the indexed locations. A
 * change of user roles starts a new synchronisation and removes stored lists of other roles.
 */
#include "Public/data/locations/HXCorvellaLocationSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXFileCache.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/data/providers/HXSolutionProvider.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXType.h"
#include "Public/data/records/HXVenue.h"
#include "corvella_build_config.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/shared_block_arena.h"
#include "platform/json/json_parse.h"
#include "platform/net/url.h"
#include "platform/net/url_text.h"

namespace corvella {

using platform::DispatchQueue;

namespace {

// The user-role items of a location sync URL: the role choice its list was fetched for.
std::vector<platform::UrlQueryItem> roleIdsOf(const std::string& url) {
  // Dropping the other query items lets two URLs that differ only in language compare equal. The
  // remaining items keep their order, and the comparison depends on it.
  auto items = platform::urlQueryItems(url);
  std::erase_if(items, [](const platform::UrlQueryItem& item) { return item.name != "appUserRoleIds"; });
  return items;
}

// Reads a JSON list element by element: each element is built from the parser's events
// and handed to `take` once complete, then dropped. Nesting deeper than
// platform::kJsonMaxDepth stops the reading, as does any parse error. Objects are built as
// the library's own DOM builder builds them (a repeated key keeps its last value); an
// array's elements wait on one shared stack until the array closes and then fill a list
// of exactly their number, so no list grows element by element.
class FeatureListReader {
 public:
  using json = nlohmann::json;
  using Take = std::function<void(json&&)>;

  explicit FeatureListReader(Take take) : take_(std::move(take)) {}

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(json::number_integer_t v) { return value(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value(v); }
  bool number_float(json::number_float_t v, const std::string&) { return value(v); }
  bool string(json::string_t& v) { return value(v); }
  bool binary(json::binary_t& v) { return value(json::binary_t(std::move(v))); }
  // The key waits in its own level until its value is complete. A nested object opens a level with
  // a key of its own, so the outer key survives until the nested one closes.
  bool key(json::string_t& k) {
    if (!inBounds() || levels_.empty()) return false;
    levels_.back().key = k;
    return true;
  }
  bool start_object(std::size_t) {
    if (!enter()) return false;
    levels_.push_back(Level{json(json::value_t::object), {}, 0, false});
    return true;
  }
  bool start_array(std::size_t) {
    if (!enter()) return false;
    // The outer list counts towards depth_ but gets no level, so an empty levels_ means the parser
    // stands directly in the list. In [{"a":[1]}] the list makes depth 1, the object depth 2 and
    // first level, the inner array depth 3 and second level.
    if (depth_ > 1) levels_.push_back(Level{json(), {}, items_.size(), true});  // not the list itself
    return true;
  }
  bool end_object() {
    // The container is moved out before pop_back destroys its level, and the level must be gone
    // before close() looks for the parent.
    json object = std::move(levels_.back().container);
    levels_.pop_back();
    return close(std::move(object));
  }
  bool end_array() {
    if (levels_.empty()) {  // the list itself
      --depth_;
      return true;
    }
    // Whatever lies in items_ from firstItem on belongs to the array now closing. For the element
    // [1,[2,3]] the stack holds 1, 2, 3 and the inner firstItem is 1: 2 and 3 move into the inner
    // array, which is then pushed after 1 for the outer array to collect.
    const std::size_t first = levels_.back().firstItem;
    levels_.pop_back();
    json array(json::value_t::array);
    auto& elements = array.get_ref<json::array_t&>();
    elements.reserve(items_.size() - first);
    std::move(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(),
              std::back_inserter(elements));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end());
    return close(std::move(array));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // An open object or array of the current element.
  struct Level {
    json container;         // an object: built in place
    std::string key;        // an object: the key whose value comes next
    std::size_t firstItem;  // an array: where its elements start in items_
    bool isArray;
  };

  // Whether an event inside the current level is within the bound.
  bool inBounds() const { return depth_ <= platform::kJsonMaxDepth; }
  bool enter() {
    // Tested before the new level is counted, so a container may still open when depth_ equals the
    // bound; any key, value or container inside it then stops the parse.
    if (!inBounds()) return false;
    ++depth_;
    return true;
  }
  template <typename Value>
  bool value(Value&& v) {
    if (!inBounds()) return false;
    if (levels_.empty()) {
      take_(json(std::forward<Value>(v)));  // a list element that is no container
    } else {
      place(json(std::forward<Value>(v)));
    }
    return true;
  }
  // Closes a level: a complete element goes to `take`, anything else into its container.
  bool close(json&& done) {
    --depth_;
    // The callers have already popped the closed level, so an empty levels_ here means that a
    // whole element of the outer list is complete.
    if (levels_.empty()) {
      take_(std::move(done));
    } else {
      place(std::move(done));
    }
    return true;
  }
  void place(json&& v) {
    Level& level = levels_.back();
    if (level.isArray) {
      items_.push_back(std::move(v));
    } else {
      // The key can be moved away because it serves one value; key() sets the next one before
      // another value arrives.
      level.container.get_ref<json::object_t&>().insert_or_assign(std::move(level.key), std::move(v));
    }
  }

  Take take_;
  std::vector<Level> levels_;
  std::vector<json> items_;  // the elements of the open arrays, innermost last
  std::size_t depth_ = 0;
};

// Keeps the first role of each id in the given order and skips null entries: ids b, a, b come out
// as b, a.
HXCorvellaLocationSource::UserRoles withoutDuplicates(const HXCorvellaLocationSource::UserRoles& roles) {
  HXCorvellaLocationSource::UserRoles distinct;
  std::set<std::string> seen;
  for (const auto& role : roles)
    if (role && seen.insert(role->userRoleId()).second) distinct.push_back(role);
  return distinct;
}

}  // namespace

std::shared_ptr<HXCorvellaLocationSource> HXCorvellaLocationSource::create() {
  // Methods here call shared_from_this, so an instance must be owned by a shared_ptr before any of
  // them runs.
  return std::shared_ptr<HXCorvellaLocationSource>(new HXCorvellaLocationSource());
}

const std::shared_ptr<DispatchQueue>& HXCorvellaLocationSource::sharedLocationsProviderQueue() {
  // One serial queue, made on first use, serves all sources in the process, so their list reading
  // blocks run one after another.
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXCorvellaLocationSource");
  return queue;
}

// ---- observers and status --------------------------------------------------------------------

HXCorvellaLocationSource::Locations HXCorvellaLocationSource::getLocations() {
  platform::MutexLock lock(contentMutex_);
  // The caller gets its own copy of the list, empty as long as none was applied; the location
  // objects in it are shared.
  return locations_.value_or(Locations{});
}

void HXCorvellaLocationSource::addLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) {
  if (!observer) return;
  platform::MutexLock lock(observersMutex_);
  // Observers are held weakly, so the caller must keep its observer alive. One added twice is told
  // twice, and a single removal drops both entries.
  observers_.push_back(observer);
}

void HXCorvellaLocationSource::removeLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) {
  removeEmptyObservers(observer);
}

void HXCorvellaLocationSource::removeEmptyObservers(const std::shared_ptr<HXLocationsObserver>& observer) {
  platform::MutexLock lock(observersMutex_);
  // Expired entries go in any case; with a null observer nothing else does.
  std::erase_if(observers_, [&](const std::weak_ptr<HXLocationsObserver>& entry) {
    auto held = entry.lock();
    return !held || (observer && held == observer);
  });
}

// Hands out owning pointers collected under the lock. The callers notify after it is released, so
// an observer may add or remove observers from its callback and cannot be destroyed in the middle
// of the round.
std::vector<std::shared_ptr<HXLocationsObserver>> HXCorvellaLocationSource::liveObservers() {
  std::vector<std::shared_ptr<HXLocationsObserver>> live;
  platform::MutexLock lock(observersMutex_);
  std::erase_if(observers_, [](const std::weak_ptr<HXLocationsObserver>& entry) { return entry.expired(); });
  for (const auto& entry : observers_)
    if (auto held = entry.lock()) live.push_back(std::move(held));
  return live;
}

HXLocationSourceStatus HXCorvellaLocationSource::status() {
  platform::MutexLock lock(stateMutex_);
  return internalStatus_;
}

std::int32_t HXCorvellaLocationSource::ongoingSynchronizations() const {
  platform::MutexLock lock(stateMutex_);
  return ongoingSynchronizations_;
}

void HXCorvellaLocationSource::setInternalStatus(HXLocationSourceStatus status) {
  {
    platform::MutexLock lock(stateMutex_);
    changeStatusLocked(status);
  }
  tellStatusChanges();
}

// The caller must hold stateMutex_ and call tellStatusChanges() after releasing it, or the change
// stays queued. Setting the current status again queues nothing, so observers hear of real changes
// only.
void HXCorvellaLocationSource::changeStatusLocked(HXLocationSourceStatus status) {
  if (internalStatus_ == status) return;
  internalStatus_ = status;
  untoldStatuses_.push_back(status);
}

void HXCorvellaLocationSource::tellStatusChanges() {
  auto self = shared_from_this();
  platform::UniqueLock lock(stateMutex_);
  // One thread tells at a time, every change in the order it was made: a change made
  // meanwhile (on another thread, or by an observer) is told by the thread telling.
  if (tellingStatuses_) return;
  tellingStatuses_ = true;
  while (!untoldStatuses_.empty()) {
    const HXLocationSourceStatus status = untoldStatuses_.front();
    untoldStatuses_.pop_front();
    // Released during the callbacks so that an observer may ask for the status or start a
    // synchronisation. The status it is told can therefore be older than what status() returns by
    // then.
    lock.unlock();
    for (const auto& observer : liveObservers()) observer->onStatusChange(status, self);
    lock.lock();
  }
  tellingStatuses_ = false;
}

// Works out by id which old locations are missing from the new list: old a, b, c and new b, d
// report a and c as deleted. Locations without an id are not reported.
void HXCorvellaLocationSource::setLocations(Locations locations) {
  std::vector<std::string> deleted;
  {
    platform::MutexLock lock(contentMutex_);
    if (locations_ && !locations_->empty()) {
      std::set<std::string> kept;
      for (const auto& location : locations)
        if (location && location->locationId()) kept.insert(*location->locationId());
      std::set<std::string> gone;
      for (const auto& location : *locations_)
        if (location && location->locationId() && !kept.contains(*location->locationId()))
          gone.insert(*location->locationId());
      deleted.assign(gone.begin(), gone.end());
    }
  }
  // The deletions are told before the new list is stored, so getLocations() called from this
  // callback still returns the old list.
  if (!deleted.empty()) {
    auto self = shared_from_this();
    for (const auto& observer : liveObservers()) observer->onLocationsDelete(deleted, self);
  }
  platform::MutexLock lock(contentMutex_);
  locations_ = std::move(locations);
}

std::optional<std::string> HXCorvellaLocationSource::latestSyncUrl() const {
  platform::MutexLock lock(contentMutex_);
  return latestSyncUrl_;
}

// ---- synchronisation -------------------------------------------------------------------------

std::string HXCorvellaLocationSource::url() const {
  return HXCRAPI::sharedInstance()->locationSyncUrlForSolutionId(HXServices::currentAPIKey(),
                                                                 HXServices::currentLanguage(), userRoles());
}

void HXCorvellaLocationSource::synchronizeContentWithCompletion(SyncCompletion completion) {
  synchronizeContent(false, std::move(completion));
}

void HXCorvellaLocationSource::fetchData() {
  // A request made during a synchronisation is dropped here. Callers of
  // synchronizeContentWithCompletion are not held back, so several runs can overlap, which is why
  // they are counted.
  if (status() == HXLocationSourceStatusSynchronising) return;
  synchronizeContentWithCompletion();
}

void HXCorvellaLocationSource::synchronizeContent(bool localOnly, SyncCompletion completion) {
  {
    platform::MutexLock lock(stateMutex_);
    // Counted up under the same lock as the status change. Each run must reach `finish` exactly
    // once, or the count never returns to zero and the status cannot become ready.
    ++ongoingSynchronizations_;
    changeStatusLocked(HXLocationSourceStatusSynchronising);
  }
  tellStatusChanges();
  auto self = shared_from_this();
  // Holds the source strongly, so it lives until the run has been counted out, even if its owner
  // lets go of it meanwhile.
  SyncCompletion finish = [self, completion = std::move(completion)](std::optional<HXError> error) {
    self->endSynchronization(error, completion);
  };

  const auto apiKey = HXServices::currentAPIKey();
  // A missing key takes the normal way out through `finish`, on the calling thread, so the count
  // and the status are settled before this method returns.
  if (!apiKey || apiKey->empty()) {
    platform::devLog("The location list cannot be synchronised without an API key.",
                     platform::LogLevel::Error);
    finish(HXSDKError(HXErrorCode::InvalidParameter));
    return;
  }
  // Fixed before the work moves to the queue: it names the key, language and roles of this run,
  // and handleUpdates compares it with the URL valid at the end.
  const std::string syncUrl = url();
  const bool fromLocal = localOnly || HXServices::currentOfflineMode();
  sharedLocationsProviderQueue()->async([self, finish, syncUrl, apiKey = *apiKey, fromLocal] {
    if (fromLocal) {
      self->serveFromLocal(apiKey, finish, syncUrl);
      return;
    }
    HXContentLookupBase::download(
        syncUrl, apiKey,
        [self, finish, syncUrl, apiKey](HXContentLookupBase::DownloadResult result,
                                        const std::optional<std::string>& text) {
          using Result = HXContentLookupBase::DownloadResult;
          if (result == Result::Failed) {
            // The backend cannot be had: what the device holds serves, as offline; with
            // nothing there the download's failure is the answer.
            self->serveFromLocal(
                apiKey,
                [finish](std::optional<HXError> error) {
                  const bool nothingLocal = error && error->code == HXErrorCode::OfflineNothingCached;
                  finish(nothingLocal ? HXSDKError(HXErrorCode::LocationsNotLoaded) : error);
                },
                syncUrl);
            return;
          }
          if (result == Result::NotModified) {
            // An unchanged stored list need not be the applied one. After a switch from language A
            // to B, the stored list of B may be current while the locations of A are still in use,
            // so B's list is read from the device.
            const auto latest = self->latestSyncUrl();
            if (latest && platform::urlQueryItems(*latest) == platform::urlQueryItems(syncUrl)) {
              finish(std::nullopt);  // the list of this very query is applied already
            } else {
              self->serveFromLocal(apiKey, finish, syncUrl);
            }
            return;
          }
          // An answer without text and one that cannot be parsed end in the same error; the
          // applied list stays in place.
          auto dataset = text ? readLocationDataset(*text) : nullptr;
          if (!dataset) {
            self->handleUpdates(std::nullopt, HXSDKError(HXErrorCode::LocationsNotLoaded), syncUrl, finish);
            return;
          }
          self->applyOnMain(std::move(dataset), syncUrl, finish);
        });
  });
}

void HXCorvellaLocationSource::serveFromLocal(const std::string& apiKey, const SyncCompletion& finish,
                                              const std::string& syncUrl) {
  // An empty stored list is what the data set holds: the application's resources are not
  // read in its place.
  auto bytes =
      HXContentLookupBase::localBytes(syncUrl, apiKey, HXContentLookupBase::EmptyStoredFile::FindsNothing);
  if (!bytes) {
    auto self = shared_from_this();
    DispatchQueue::main().async([self, finish, syncUrl] {
      self->handleUpdates(std::nullopt, HXSDKError(HXErrorCode::OfflineNothingCached), syncUrl, finish);
    });
    return;
  }
  // Parsing is done here on the calling thread, and only the finished data set is passed to the
  // main queue.
  auto dataset = readLocationDataset(*bytes);
  if (!dataset) {
    handleUpdates(std::nullopt, HXSDKError(HXErrorCode::LocationsNotLoaded), syncUrl, finish);
    return;
  }
  applyOnMain(std::move(dataset), syncUrl, finish);
}

void HXCorvellaLocationSource::applyOnMain(std::shared_ptr<HXLocationDataset> dataset,
                                           const std::string& syncUrl, const SyncCompletion& finish) {
  auto self = shared_from_this();
  DispatchQueue::main().async([self, dataset = std::move(dataset), syncUrl, finish] {
    self->handleUpdates(dataset->list().value_or(Locations{}), std::nullopt, syncUrl, finish);
  });
}

void HXCorvellaLocationSource::handleUpdates(std::optional<Locations> locations, std::optional<HXError> error,
                                             const std::string& syncUrl, SyncCompletion completion) {
  // Replaced by an empty function so that the paths below can call it without a check.
  if (!completion) completion = [](std::optional<HXError>) {};
  if (error || !locations) {
    completion(error ? error : HXSDKError(HXErrorCode::LocationsNotLoaded));
    return;
  }
  auto self = shared_from_this();
  getLocationsWithBuildingsAndVenues(
      std::move(*locations),
      [self, syncUrl, completion](std::optional<Locations> completed, std::optional<HXError> error) {
        if (error || !completed) {
          completion(error ? error : HXSDKError(HXErrorCode::LocationsNotLoaded));
          return;
        }
        // Fetching venues and buildings takes time, so the URL is worked out afresh. An outdated
        // list is dropped without an error: the applied list stays, and the status does not turn
        // to failed because of it.
        if (self->url() != syncUrl) {
          completion(std::nullopt);  // the roles, the language or the key changed meanwhile
          return;
        }
        // Order matters: deletions are told and the list is stored first, so an observer calling
        // getLocations() during onLocationsUpdate finds the new list. The URL is recorded last,
        // since it vouches for a list that is already applied.
        self->setLocations(*completed);
        for (const auto& observer : self->liveObservers()) observer->onLocationsUpdate(*completed, self);
        {
          platform::MutexLock lock(self->contentMutex_);
          self->latestSyncUrl_ = syncUrl;
        }
        completion(std::nullopt);
      });
}

void HXCorvellaLocationSource::endSynchronization(const std::optional<HXError>& error,
                                                  const SyncCompletion& completion) {
  {
    platform::MutexLock lock(stateMutex_);
    --ongoingSynchronizations_;
    // A failure shows at once, while success makes the source ready only when no other run is
    // left. With two runs, a first success leaves the count at 1 and the status unchanged; a first
    // failure gives failed, and a later success of the second brings the count to 0 and ready.
    if (error) {
      changeStatusLocked(HXLocationSourceStatusFailed);
    } else if (ongoingSynchronizations_ <= 0) {
      changeStatusLocked(HXLocationSourceStatusReady);
    }
  }
  if (error)
    platform::devLog("The location list could not be synchronised: " + error->description(),
                     platform::LogLevel::Error);
  tellStatusChanges();
  // Called with no lock held and after this run was counted out, so a completion may start the
  // next synchronisation.
  if (completion) completion(error);
}

void HXCorvellaLocationSource::getLocationsWithBuildingsAndVenues(Locations locations,
                                                                  LocationsCompletion completion) {
  // Solution, venues and buildings are asked for one after another. A missing solution only means
  // that no restrictions are inherited, whereas an error for venues or buildings fails the whole
  // list.
  auto solutions = std::make_shared<HXSolutionProvider>();
  auto list = std::make_shared<Locations>(std::move(locations));
  // The provider is captured by its own callback, which keeps it alive until the answer comes; the
  // venue provider below is kept the same way.
  solutions->getSolutionWithCompletion([solutions, list, completion](std::shared_ptr<HXSolution> solution,
                                                                     std::optional<HXError>) {
    if (solution) {
      std::map<std::string, std::vector<nlohmann::json>> restrictionsByType;
      for (const auto& type : solution->types())
        if (type && type->restrictions() && !type->restrictions()->empty())
          restrictionsByType[type->name()] = *type->restrictions();
      // Restrictions of a type reach only those of its locations that have none of their own. If a
      // type is restricted to role 1 and a location of it to role 2, the location keeps role 2.
      for (const auto& location : *list) {
        if (!location || !location->type() ||
            (location->restrictions() && !location->restrictions()->empty()))
          continue;
        if (auto found = restrictionsByType.find(*location->type()); found != restrictionsByType.end())
          location->setRestrictions(found->second);
      }
    }
    auto venues = std::make_shared<HXVenueProvider>();
    venues->getVenuesWithCompletion([venues, list, completion](std::shared_ptr<HXVenueCollection> collection,
                                                               HXVenueProvider::Error error) {
      if (error) {
        completion(std::nullopt, error);
        return;
      }
      std::vector<std::shared_ptr<HXVenue>> venueList;
      if (collection) venueList = collection->venues();
      venues->getBuildingsWithCompletion(
          [venues, venueList, list, completion](std::vector<std::shared_ptr<HXBuilding>> buildings,
                                                HXVenueProvider::Error error) {
            if (error) {
              completion(std::nullopt, error);
              return;
            }
            Locations venueLocations;
            for (const auto& venue : venueList)
              if (venue)
                if (auto location = venue->getLocation()) venueLocations.push_back(std::move(location));
            Locations buildingLocations;
            for (const auto& building : buildings) {
              if (!building) continue;
              // The building returns a copy of its list, so moving the pointers out does not empty
              // its cache. The objects are shared, so the venue set below also shows on the
              // building's cached locations.
              for (auto& location : building->getLocationsForBuildingAndFloors())
                if (location) buildingLocations.push_back(std::move(location));
            }
            // Buildings and floors get the venue whose bounds contain their point. Where bounds
            // overlap, the later venue in the list wins, because each match overwrites the one
            // before; without a match the venue is not touched.
            for (const auto& venue : venueList) {
              if (!venue) continue;
              for (const auto& location : buildingLocations) {
                const auto point = location->geometry();
                if (point &&
                    HXGeometryHelper::boundsContainsCoordinate(venue->bounds(), {point->lat(), point->lng()}))
                  location->setVenue(venue->venueKey());
              }
            }
            Locations completed = *list;
            completed.insert(completed.end(), venueLocations.begin(), venueLocations.end());
            completed.insert(completed.end(), buildingLocations.begin(), buildingLocations.end());
            completion(std::move(completed), std::nullopt);
          });
    });
  });
}

std::shared_ptr<HXLocationDataset> HXCorvellaLocationSource::readLocationDataset(std::string_view text) {
  Locations locations;
  // The list's locations are made and mostly dropped together.
  platform::SharedBlockArena arena;
  std::size_t index = 0;
  // Used by both layouts. A feature that yields no location is logged and skipped, so one bad
  // entry does not cost the rest of the list.
  auto take = [&](nlohmann::json&& feature) {
    HXError error;
    if (auto location = HXLocation::fromJson(std::move(feature), &error, &arena)) {
      locations.push_back(std::move(location));
    } else {
      platform::devLog("Location " + std::to_string(index) + " of the location list was left out: " +
                           (error.domain.empty() ? std::string("no readable geometry") : error.description()),
                       platform::LogLevel::Warning);
    }
    // Counts skipped features too, so the number in the warning is the zero-based position in the
    // received list.
    ++index;
  };

  // The first character after JSON white space decides the layout: "\n [" goes to the streaming
  // reader, anything else, empty text included, to the object branch.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '[') {
    // The backend's answer is a list: each location is read as soon as its feature was
    // parsed and the feature is dropped, so the whole document is never held at once.
    FeatureListReader reader(take);
    // A parse error late in the text discards the locations already read as well; a partial list
    // would make setLocations report the rest as deleted.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader)) return nullptr;
    return std::make_shared<HXLocationDataset>(std::move(locations));
  }

  // An object holding the list under "list".
  auto object = platform::parseJson(text);
  if (!object || !object->is_object()) return nullptr;
  const auto list = object->find("list");
  if (list == object->end() || !list->is_array()) return nullptr;
  locations.reserve(list->size());
  for (auto& feature : *list) take(std::move(feature));
  return std::make_shared<HXLocationDataset>(std::move(locations));
}

// ---- live values -----------------------------------------------------------------------------

void HXCorvellaLocationSource::notifyLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update) {
  // The update is queued under the lock, which is released before dispatchLiveUpdatesIfNeeded
  // takes the same mutex.
  if (!update) return;
  {
    platform::MutexLock lock(liveUpdatesMutex_);
    pendingLiveUpdates_.push_back(update);
  }
  dispatchLiveUpdatesIfNeeded();
}

void HXCorvellaLocationSource::dispatchLiveUpdatesIfNeeded() {
  const auto now = platform::clock().wallNow();
  {
    platform::MutexLock lock(liveUpdatesMutex_);
    if (pendingLiveUpdates_.empty()) return;
    // A batch goes at once when it is full, when none has been recorded yet, or when more than the
    // interval has passed since the last one.
    const bool due =
        pendingLiveUpdates_.size() >= kLiveUpdateBatchSize ||
        (lastLiveBatch_ == platform::WallTime::min() || now - lastLiveBatch_ > kLiveUpdateBatchInterval);
    if (!due) {
      // One delayed call serves all updates that arrive while it is pending. With interval d and a
      // batch at time t, an update at t + d/2 schedules the call for about t + 3d/2, unless the
      // batch fills up earlier.
      if (!liveBatchCall_.pending()) {
        // Held weakly, so a waiting call does not keep a released source alive.
        std::weak_ptr<HXCorvellaLocationSource> weak = weak_from_this();
        liveBatchCall_ =
            platform::DelayedCall::schedule(DispatchQueue::main(), kLiveUpdateBatchInterval, [weak] {
              if (auto self = weak.lock()) self->dispatchLiveUpdates(platform::clock().wallNow());
            });
      }
      return;
    }
    liveBatchCall_.cancel();
  }
  dispatchLiveUpdates(now);
}

void HXCorvellaLocationSource::dispatchLiveUpdates(platform::WallTime date) {
  std::vector<std::shared_ptr<HXLiveUpdate>> updates;
  {
    platform::MutexLock lock(liveUpdatesMutex_);
    // Swapping takes the whole batch in one step, so two threads dispatching at once cannot both
    // handle the same update.
    updates.swap(pendingLiveUpdates_);
    liveBatchCall_.cancel();
  }
  const auto index = HXLocationSourceIndex::current();
  if (updates.empty() || !index) return;
  // Activity is checked against whole seconds since the clock's epoch: 12.9 becomes 12.
  const double seconds = std::floor(std::chrono::duration<double>(date.time_since_epoch()).count());
  Locations changed;
  std::unordered_set<const HXLocation*> seen;
  for (const auto& update : updates) {
    // The tests run in order, so an inactive location is not assigned the update. Several updates
    // may be assigned to one location, but `seen` lists it once for the observers.
    auto location = index->locationForStringId(update->itemId());
    if (!location || !location->hx_isActive() || !location->isActiveForDate(seconds) ||
        !location->assignLiveUpdate(update))
      continue;
    if (seen.insert(location.get()).second) changed.push_back(std::move(location));
  }
  if (changed.empty()) return;
  notifyLocationUpdates(changed);
  // The time moves on only when a location changed. After a batch without effect the interval
  // still counts from the earlier one, so the next update is not delayed by it.
  platform::MutexLock lock(liveUpdatesMutex_);
  lastLiveBatch_ = date;
}

void HXCorvellaLocationSource::notifyLocationUpdates(const Locations& locations) {
  auto self = shared_from_this();
  for (const auto& observer : liveObservers()) observer->onLocationsUpdate(locations, self);
}

// ---- user roles ------------------------------------------------------------------------------

HXCorvellaLocationSource::UserRoles HXCorvellaLocationSource::userRoles() const {
  platform::MutexLock lock(contentMutex_);
  return userRoles_;
}

std::string HXCorvellaLocationSource::userRolesString(const UserRoles& roles) {
  // Null roles add no comma: roles 2, null, 5 give "2,5".
  std::string joined;
  for (const auto& role : roles) {
    if (!role) continue;
    if (!joined.empty()) joined += ',';
    joined += role->userRoleId();
  }
  return joined;
}

bool HXCorvellaLocationSource::userRolesHasChanged(const UserRoles& roles) const {
  const UserRoles current = userRoles();
  // Empty lists are told apart before the strings are compared, because a role with an empty id
  // would join to the same text as no role. The order counts: "2,5" and "5,2" are a change.
  if (roles.empty() && current.empty()) return false;
  if (roles.empty() != current.empty()) return true;
  return userRolesString(roles) != userRolesString(current);
}

void HXCorvellaLocationSource::setUserRoles(const std::optional<UserRoles>& roles) {
  // Duplicates go first, so choosing 2, 2, 5 while 2, 5 is set changes nothing and starts no
  // synchronisation.
  UserRoles distinct = withoutDuplicates(roles.value_or(UserRoles{}));
  if (!userRolesHasChanged(distinct)) return;
  const auto services = HXServices::current();
  // The subscription state is invalidated before the new roles are in place; subscriptions are
  // updated once the synchronisation has ended, whether it succeeded or failed.
  if (services->liveData.invalidateSubscriptionState) services->liveData.invalidateSubscriptionState();
  {
    platform::MutexLock lock(contentMutex_);
    userRoles_ = std::move(distinct);
  }
  std::weak_ptr<HXCorvellaLocationSource> weak = weak_from_this();
  synchronizeContent(false, [weak](std::optional<HXError>) {
    if (auto self = weak.lock()) self->deleteRestrictedContent();
    const auto services = HXServices::current();
    if (services->liveData.updateSubscriptions) services->liveData.updateSubscriptions();
  });
  // Runs at once so that lists of the former roles do not stay until the backend answers. The pass
  // in the completion catches one that an overlapping run may have stored since.
  deleteRestrictedContent();
}

void HXCorvellaLocationSource::deleteRestrictedContent() {
  const auto apiKey = HXServices::currentAPIKey();
  if (!apiKey) return;
  const auto folder = HXDataSetPaths::pathForCachingDataSetId(*apiKey);
  const std::string current = url();
  const auto parts = platform::Url::parse(current);
  if (!folder || !parts) return;
  const auto currentRoles = roleIdsOf(current);
  // Looks through the stored files of the same endpoint path and compares the roles in the URL
  // each was downloaded from. A file without a recorded URL is kept, as its roles are unknown.
  for (const auto& path : HXFileCache::pathsForCacheItemsWithApiEndpointAttr(parts->decodedPath(), *folder)) {
    const auto stored = xattr_downloadUrl(path);
    // Only the lists of the current roles stay, in whatever language.
    if (!stored || roleIdsOf(*stored) == currentRoles) continue;
    // With an error code remove() does not throw, so a file that is already gone or cannot be
    // deleted does not stop the loop.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

bool HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(
    const std::string& solutionId, const std::optional<std::string>& language) {
  const auto services = HXServices::current();
  // The roles come from the entry class, not from a source instance; without that hook the
  // question is answered for no roles.
  const UserRoles roles = services->entryClass.userRoles ? services->entryClass.userRoles() : UserRoles{};
  const std::string syncUrl =
      HXCRAPI::sharedInstance()->locationSyncUrlForSolutionId(solutionId, language, roles);
  // The application's resources hold the list of no role choice.
  const std::optional<std::string> endpoint =
      roles.empty() ? std::optional<std::string>("sync/locations") : std::nullopt;
  return HXContentLookupBase::isAvailableOffline(syncUrl, solutionId, endpoint, HXContentLanguage(language));
}

}  // namespace corvella
