/*
 * Answers location searches through the core's service and feeds that service from the registered
 * sources. A search first passes a gate: while the status is a waiting one it is parked in a
 * suspended operation queue, otherwise it runs on a concurrent queue and hands its result over on
 * the main queue. Registration and the sources' reports run as barriers on the same concurrent
 * queue, so no search of that queue runs while they change the core's records or the status.
 * Parked searches are released by a status report that ends the waiting, or by a recheck that
 * repeats while searches are left.
 */
#include "Public/data/locations/HXLocationService.h"

#include <algorithm>
#include <cstdio>

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Private/data/logger/HXLogger.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXGeometryQueryProtocol.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "Public/data/providers/HXCategoriesProvider.h"
#include "corvella_build_config.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"

namespace corvella {

using platform::DispatchQueue;
using platform::OperationQueue;

namespace {

std::string joinedWithCommas(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
  return text;
}

// How the external-id index knows a location again: by its id, else by the object.
std::string identityOf(const HXLocation& location) {
  if (const auto& id = location.locationId()) return *id;
  char text[32];
  std::snprintf(text, sizeof text, "@%p", static_cast<const void*>(&location));
  return text;
}

// The core's records of the locations that have one, in order.
std::vector<CRCommon::Location> coreRecordsOf(const std::vector<std::shared_ptr<HXLocation>>& locations) {
  std::vector<CRCommon::Location> records;
  records.reserve(locations.size());
  // Null locations and those without a core record are skipped, so the result can be shorter than
  // the input and positions do not correspond.
  for (const auto& location : locations)
    if (location)
      if (const auto record = location->crLocation()) records.push_back(*record);
  return records;
}

}  // namespace

// One search on its way: from the gate, possibly through the pending queue, to the core
// queue and the main queue.
struct HXLocationService::PendingSearch {
  // Neither pointer is null, since iGetLocationsUsingQuery puts empty objects in place of missing
  // ones, and runSearch relies on it. Both objects are shared with the caller, so a change made
  // before the search runs still counts. The completion may be empty.
  std::shared_ptr<HXQuery> query;
  std::shared_ptr<HXFilter> filter;
  SearchCompletion completion;
};

// The service as the core sees it: a source holding the service weakly, since the core
// owns its sources and the service owns the core.
class HXLocationService::CoreSource : public CRCommon::LocationSource {
 public:
  explicit CoreSource(std::weak_ptr<HXLocationService> service) : service_(std::move(service)) {}

  std::vector<CRCommon::Location> getLocations() override {
    // The strong pointer keeps the service alive for the length of the call. Once the service is
    // gone, the core sees an empty list, the status NotInitialised and the source id 0.
    const auto service = service_.lock();
    return service ? coreRecordsOf(service->iGetLocations()) : std::vector<CRCommon::Location>{};
  }
  void addLocationsObserver(const std::shared_ptr<CRCommon::LocationsObserver>& observer) override {
    // No lock guards crObservers_. The report handlers copy it inside exclusive blocks, so a call
    // to this method must not overlap them from another thread.
    if (const auto service = service_.lock()) service->crObservers_.push_back(observer);
  }
  void removeLocationsObserver(const std::shared_ptr<CRCommon::LocationsObserver>& observer) override {
    if (const auto service = service_.lock()) {
      auto& observers = service->crObservers_;
      observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
    }
  }
  CRCommon::LocationSourceStatus status() override {
    const auto service = service_.lock();
    // The cast carries the number over unchanged, so both status enums must keep the same values.
    return static_cast<CRCommon::LocationSourceStatus>(service ? service->locationSourceStatus()
                                                               : HXLocationSourceStatusNotInitialised);
  }
  std::int32_t sourceId() override {
    const auto service = service_.lock();
    // The mask keeps the low 32 bits. Ids start at 0x5a17000, which fits, so the first service's
    // id passes unchanged.
    return service ? static_cast<std::int32_t>(service->internalId_ & 0xffffffff) : 0;
  }

 private:
  std::weak_ptr<HXLocationService> service_;
};

// ---- making the service ---------------------------------------------------------------------

namespace {

std::int64_t nextInternalId() {
  // Atomic and shared by all services, so two services made at the same time on different threads
  // still get different ids.
  static std::atomic<std::int64_t> next{0x5a17000};
  return next.fetch_add(1);
}

std::uint64_t nextRevision() {
  // One counter for the whole process: a new revision differs from those handed out before, also
  // by other services, and 0 is not handed out.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

}  // namespace

HXLocationService::HXLocationService()
    : internalId_(nextInternalId()),
      crService_(CRCommon::LocationService::create()),
      pendingQueryQueue_(makePendingQueryQueue()) {
  revision_ = nextRevision();
}

HXLocationService::~HXLocationService() = default;

std::shared_ptr<HXLocationService> HXLocationService::create() {
  std::shared_ptr<HXLocationService> service(new HXLocationService());
  // Both steps need a shared pointer that already owns the service: CoreSource keeps a weak one,
  // and fetchAndInitializeCategories calls shared_from_this. In the constructor neither would work
  // yet.
  service->coreSource_ = std::make_shared<CoreSource>(service);
  service->fetchAndInitializeCategories();
  return service;
}

std::shared_ptr<HXLocationService> HXLocationService::sharedInstance() {
  static const std::shared_ptr<HXLocationService> service = create();
  return service;
}

const std::shared_ptr<DispatchQueue>& HXLocationService::crcommonLocationServiceQueue() {
  // Searches may run side by side here, while a barrier block runs alone. All services share the
  // queue, so a barrier of one service also holds back the searches of the others.
  static const auto queue =
      DispatchQueue::makeConcurrent(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXLocationService");
  return queue;
}

std::shared_ptr<OperationQueue> HXLocationService::makePendingQueryQueue() {
  // Made suspended, so that an added search stays put until executePendingQueries or
  // reinitWithNewSolutionId releases it.
  return std::make_shared<OperationQueue>(kPendingQueueName, OperationQueue::kDefaultMaxConcurrent,
                                          platform::Qos::UserInitiated, /*startSuspended=*/true);
}

std::shared_ptr<OperationQueue> HXLocationService::pendingQueryQueue() const {
  platform::MutexLock lock(mutex_);
  // reinitWithNewSolutionId replaces the queue under this lock. The returned pointer keeps the
  // queue it names alive even if it is replaced right afterwards.
  return pendingQueryQueue_;
}

std::shared_ptr<HXLocationServiceDelegate> HXLocationService::delegate() const {
  platform::MutexLock lock(mutex_);
  // Hands out a strong pointer, so that locationsReady can call the delegate after the lock is
  // released and the delegate may call back into the service.
  return delegate_.lock();
}

void HXLocationService::setDelegate(std::weak_ptr<HXLocationServiceDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

HXLocationService::Sources HXLocationService::sources() const {
  platform::MutexLock lock(mutex_);
  return sources_;
}

std::shared_ptr<HXCorvellaLocationSource> HXLocationService::defaultLocationSource() const {
  // sources() returns a copy, so no lock is held while the sources are looked at. With several
  // sources of this type the first registered one is taken.
  for (const auto& source : sources())
    if (auto own = std::dynamic_pointer_cast<HXCorvellaLocationSource>(source)) return own;
  return nullptr;
}

void HXLocationService::locationsReady() {
  if (const auto listener = delegate()) listener->locationsReady();
}

// ---- registration and re-initialisation --------------------------------------------------------

void HXLocationService::registerLocationSources(const Sources& sources) {
  const auto apiKey = HXServices::currentAPIKey();
  // Checked before anything changes: after the exception the earlier sources are still registered
  // and observed.
  if (!apiKey || apiKey->empty())
    throw HXException("MissingCorvellaAPIKey", "[Corvella getCorvellaAPIKey] == nil");
  auto self = shared_from_this();
  const auto& queue = crcommonLocationServiceQueue();
  // Waits for the block, so the new sources are in place when the caller goes on. The service
  // first leaves the previous sources, which would otherwise go on reporting to it.
  queue->syncBarrier([&] {
    for (const auto& previous : this->sources()) previous->removeLocationsObserver(self);
    {
      platform::MutexLock lock(mutex_);
      sources_ = sources;
    }
    for (const auto& source : sources) {
      // Observing comes before reading the status, so a change in between is not lost: its report
      // waits for this block and is applied after it. With several sources the last one's status
      // stays.
      source->addLocationsObserver(self);
      internalStatus_ = source->status();
    }
  });
  // A second block, so that the caller need not wait for the core. The core gets a single source,
  // coreSource_, whose getLocations joins the lists of all registered ones. The status is set
  // before the delegate is told, so the delegate already finds the new one.
  queue->asyncBarrier([self] {
    self->crService_->registerLocationSources({self->coreSource_});
    self->revision_ = nextRevision();
    self->rebuildExternalIds();
    self->internalStatus_ = HXLocationSourceStatusAvailable;
    self->locationsReady();
  });
}

void HXLocationService::reinitWithNewSolutionId(const std::optional<std::string>&) {
  crcommonLocationServiceQueue()->asyncBarrier([self = shared_from_this()] {
    // Reset before fetchAndInitializeCategories raises it, so that the new key has the full number
    // of attempts.
    self->retryCountForCategoryFetch_ = 0;
    self->internalStatus_ = HXLocationSourceStatusNotInitialised;
    self->revision_ = nextRevision();
    self->fetchAndInitializeCategories();
    std::shared_ptr<OperationQueue> replaced;
    {
      platform::MutexLock lock(self->mutex_);
      // The new queue must be in place before the old one is released. A released search goes
      // through gate to addToPendingQueue, which would otherwise put it back into the queue being
      // waited for. The lock ends here because that path takes mutex_ again.
      replaced = std::exchange(self->pendingQueryQueue_, makePendingQueryQueue());
    }
    // The searches still waiting are answered too: released now, they find the status
    // waiting (it cannot change inside this block) and move to the new queue.
    replaced->setSuspended(false);
    replaced->waitUntilAllOperationsAreFinished();
  });
}

// ---- searches --------------------------------------------------------------------------------

void HXLocationService::getLocationsUsingQuery(std::shared_ptr<HXQuery> query,
                                               std::shared_ptr<HXFilter> filter,
                                               SearchCompletion completion) {
  // Filled in here because logSearch dereferences both. iGetLocationsUsingQuery does the same once
  // more, as it can also be called directly, which runs a search without logging it.
  if (!query) query = std::make_shared<HXQuery>();
  if (!filter) filter = std::make_shared<HXFilter>();
  logSearch(*filter, *query);
  iGetLocationsUsingQuery(std::move(query), std::move(filter), std::move(completion));
}

void HXLocationService::iGetLocationsUsingQuery(std::shared_ptr<HXQuery> query,
                                                std::shared_ptr<HXFilter> filter,
                                                SearchCompletion completion) {
  auto search = std::make_shared<PendingSearch>(
      PendingSearch{query ? std::move(query) : std::make_shared<HXQuery>(),
                    filter ? std::move(filter) : std::make_shared<HXFilter>(), std::move(completion)});
  const auto& queue = crcommonLocationServiceQueue();
  bool startsSynchronisation = false;
  // The first search finds the default source untouched and starts its loading, so an application
  // need not synchronise before it searches.
  if (const auto source = defaultLocationSource();
      source && source->status() == HXLocationSourceStatusNotInitialised) {
    startsSynchronisation = true;
    // Queued before the synchronisation starts, so that the source's own status reports come
    // behind this block and are not overwritten by it.
    queue->asyncBarrier(
        [self = shared_from_this()] { self->internalStatus_ = HXLocationSourceStatusSynchronising; });
    // The source reports its status at once, which waits for the core queue: from a
    // block of that queue the synchronisation starts from the main queue instead.
    if (queue->isCurrent())
      DispatchQueue::main().async([source] { source->synchronizeContentWithCompletion(); });
    else
      source->synchronizeContentWithCompletion();
  }
  // The status may not be waiting yet when this search started the synchronisation.
  if (startsSynchronisation || isWaiting(locationSourceStatus()))
    addToPendingQueue(search);
  else
    gate(search);
}

// Also run when a parked search is released, so the status is judged anew: a search released while
// the status is waiting again is parked once more and not run against missing data.
void HXLocationService::gate(const std::shared_ptr<PendingSearch>& search) {
  if (isWaiting(locationSourceStatus()))
    addToPendingQueue(search);
  else
    runSearch(search);
}

void HXLocationService::addToPendingQueue(const std::shared_ptr<PendingSearch>& search) {
  // Held weakly, so that parked searches do not keep the service alive. If the service is gone
  // when the operation runs, the search ends without its completion being called.
  std::weak_ptr<HXLocationService> weakSelf = shared_from_this();
  auto operation = platform::BlockOperation::make([weakSelf, search](platform::BlockOperation&) {
    if (const auto self = weakSelf.lock()) self->gate(search);
  });
  operation->setQualityOfService(platform::Qos::UserInitiated);
  pendingQueryQueue()->addOperation(std::move(operation));
  // The status may have stopped waiting between the check and the adding, after the parked
  // searches were already released. Without the recheck this search could then stay in the
  // suspended queue.
  scheduleRecheck();
}

void HXLocationService::runSearch(const std::shared_ptr<PendingSearch>& search) {
  // The strong pointer keeps the service alive until the search has run. The filter's texts are
  // turned into ids inside this block, by the index that is current then, not when the search was
  // asked for.
  crcommonLocationServiceQueue()->async([self = shared_from_this(), search] {
    auto locations = self->getLocationsUsingQuery(*search->query, *search->filter);
    if (!search->completion) return;
    // The completion runs on the main queue whichever thread asked, and the list is moved to it
    // without a copy. Its error argument is none.
    DispatchQueue::main().async([search, locations = std::move(locations)]() mutable {
      search->completion(std::move(locations), std::nullopt);
    });
  });
}

void HXLocationService::scheduleRecheck() {
  // One timer at a time: the exchange lets the first caller through, and later ones rely on the
  // recheck that is already on its way.
  if (recheckScheduled_.exchange(true)) return;
  std::weak_ptr<HXLocationService> weakSelf = shared_from_this();
  const auto& queue = crcommonLocationServiceQueue();
  // The captured reference names the queue held in a static variable of
  // crcommonLocationServiceQueue, so it stays valid after this method returns. The timer's block
  // only passes the work on to a barrier, since executePendingQueries needs an exclusive block.
  queue->after(kPendingRecheckInterval, [weakSelf, &queue] {
    queue->asyncBarrier([weakSelf] {
      const auto self = weakSelf.lock();
      if (!self) return;
      // Cleared before the status is looked at. Left set, it would make the scheduleRecheck call
      // below return at once and end the chain while searches still wait.
      self->recheckScheduled_ = false;
      if (!isWaiting(self->locationSourceStatus()))
        self->executePendingQueries();
      else if (self->pendingQueryQueue()->operationCount() > 0)
        self->scheduleRecheck();
    });
  });
}

void HXLocationService::executePendingQueries() {
  // Inside an exclusive block the status cannot turn waiting: every released search runs.
  const auto queue = pendingQueryQueue();
  queue->setSuspended(false);
  // This wait inside a barrier can end because a released operation does not search itself: gate
  // only queues the search with async, and it runs after the present block. The queue is then
  // suspended again for the next waiting period.
  queue->waitUntilAllOperationsAreFinished();
  queue->setSuspended(true);
}

HXLocationService::Locations HXLocationService::getLocationsUsingQuery(const HXQuery& query,
                                                                       const HXFilter& filter) {
  // Does not enter the core queue itself, so callers must already be in one of its blocks, as
  // runSearch, the filter methods and relateVenuesAndBuildingsToLocations are.
  return getHXLocationsFromIds(crService_->getLocations(query.crQuery(), filter.crFilter()));
}

HXLocationService::Locations HXLocationService::getLocationsUsingFilter(const HXFilter& filter) {
  // Blocks the caller and skips the gate: while sources are still loading, it answers at once from
  // what the core holds.
  return crcommonLocationServiceQueue()->syncValue([&] { return getLocationsUsingQuery(HXQuery(), filter); });
}

std::vector<HXLocationService::Locations> HXLocationService::getLocationsUsingFilters(
    const std::vector<HXFilter>& filters) {
  // All filters are answered within one block, so no update can come between them. The result has
  // one list per filter, in the same order, and an empty one where nothing matched.
  return crcommonLocationServiceQueue()->syncValue([&] {
    const HXQuery query;
    std::vector<Locations> lists;
    lists.reserve(filters.size());
    for (const auto& filter : filters) lists.push_back(getLocationsUsingQuery(query, filter));
    return lists;
  });
}

HXLocationService::Locations HXLocationService::getHXLocationsFromIds(
    const std::vector<std::int32_t>& ids) const {
  Locations locations;
  const auto index = HXLocationSourceIndex::current();
  if (!index) return locations;
  locations.reserve(ids.size());
  // Ids that the index holds no location for are left out. With ids 4 and 9, where
  // onLocationsDelete has cleared 9, the result has one location.
  for (const auto id : ids)
    if (auto location = index->locationForCRLocationId(id)) locations.push_back(std::move(location));
  return locations;
}

// ---- the search event ------------------------------------------------------------------------

nlohmann::json HXLocationService::searchEventParameters(const HXFilter& filter, const HXQuery& query,
                                                        const std::optional<nlohmann::json>& extraParams) {
  // Collects the names of the parameters in use, not their values. A search for "cafe" with a
  // category and an otherwise new filter gives queries "query" and filters "categories,take",
  // since take starts at 2147483647 and not at 0.
  std::vector<std::string> queries;
  if (!query.query().empty()) queries.push_back("query");
  // Latitude and longitude both 0 count as no point; one of them being different is enough.
  if (const auto near = query.near(); near->lat() != 0 || near->lng() != 0) queries.push_back("near");
  std::vector<std::string> filters;
  const auto bounds = filter.bounds();
  if (bounds->north() != 0 || bounds->south() != 0 || bounds->east() != 0 || bounds->west() != 0)
    filters.push_back("bbox");
  if (!filter.categories().empty()) filters.push_back("categories");
  if (!filter.types().empty()) filters.push_back("types");
  if (!filter.locations().empty()) filters.push_back("location_ids");
  if (!filter.parents().empty()) filters.push_back("parents");
  if (filter.skip() != 0) filters.push_back("skip");
  if (filter.take() != 0) filters.push_back("take");

  nlohmann::json parameters = nlohmann::json::object();
  if (!queries.empty()) parameters["queries"] = joinedWithCommas(queries);
  if (!filters.empty()) parameters["filters"] = joinedWithCommas(filters);
  // Extra parameters come last, so one named "queries" or "filters" replaces the value made above.
  // Anything but a JSON object is ignored.
  if (extraParams && extraParams->is_object())
    for (const auto& [key, value] : extraParams->items()) parameters[key] = value;
  return parameters;
}

void HXLocationService::logSearch(const HXFilter& filter, const HXQuery& query,
                                  const std::optional<nlohmann::json>& extraParams) {
  HXLogger::eventWithName(HXLogEventName::SearchPerformed, HXLogDomain::Search,
                          searchEventParameters(filter, query, extraParams));
}

// ---- observers -------------------------------------------------------------------------------

std::vector<std::shared_ptr<HXLocationsObserver>> HXLocationService::liveObservers() {
  std::vector<std::shared_ptr<HXLocationsObserver>> living;
  platform::MutexLock lock(observersMutex_);
  // Drops the entries of gone observers and collects strong pointers to the rest in one pass.
  // Callers notify from the returned copy, after the lock is released, so an observer may add or
  // remove observers during its call.
  std::erase_if(observers_, [&living](const std::weak_ptr<HXLocationsObserver>& entry) {
    auto observer = entry.lock();
    if (!observer) return true;
    living.push_back(std::move(observer));
    return false;
  });
  return living;
}

void HXLocationService::iAddLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) {
  if (!observer) return;
  platform::MutexLock lock(observersMutex_);
  observers_.push_back(observer);
}

void HXLocationService::iRemoveLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) {
  platform::MutexLock lock(observersMutex_);
  // Removes every entry of the observer, however often it was added, and those of gone observers.
  // A null observer removes only the latter.
  std::erase_if(observers_, [&observer](const std::weak_ptr<HXLocationsObserver>& entry) {
    const auto living = entry.lock();
    return !living || living == observer;
  });
}

HXLocationService::Locations HXLocationService::iGetLocations() {
  Locations locations;
  for (const auto& source : sources()) {
    // Each source returns its own copy of the list, so its pointers can be moved out. A location
    // held by two sources appears twice.
    auto more = source->getLocations();
    locations.insert(locations.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
  }
  return locations;
}

// ---- the sources' reports ----------------------------------------------------------------------

void HXLocationService::onLocationsUpdate(const Locations& locations,
                                          const std::shared_ptr<HXLocationSource>& source) {
  crcommonLocationServiceQueue()->asyncBarrier([self = shared_from_this(), locations, source] {
    for (const auto& observer : self->liveObservers()) observer->onLocationsUpdate(locations, source);
    // Must come before coreRecordsOf: it may fill in a venue or building and drop the outdated
    // core record, and the records passed on below should already show the new values.
    self->relateVenuesAndBuildingsToLocations(locations);
    const auto records = coreRecordsOf(locations);
    // Copied, so that a core observer may add or remove observers during its call without
    // disturbing the loop.
    const auto observers = self->crObservers_;
    for (const auto& observer : observers) observer->onLocationsUpdated(records, self->coreSource_);
    self->revision_ = nextRevision();
    // Built again from every source, so that it keeps the order of a full load.
    self->rebuildExternalIds();
    self->internalStatus_ = HXLocationSourceStatusAvailable;
    self->locationsReady();
  });
}

void HXLocationService::onLocationsDelete(const std::vector<std::string>& locationIds,
                                          const std::shared_ptr<HXLocationSource>& source) {
  const auto& queue = crcommonLocationServiceQueue();
  auto self = shared_from_this();
  // The source waits here until the observers have been told, and so reports a following update
  // only afterwards. The core is told in a later block that nobody waits for.
  queue->syncBarrier([&] {
    for (const auto& observer : liveObservers()) observer->onLocationsDelete(locationIds, source);
  });
  queue->asyncBarrier([self, locationIds] {
    const auto index = HXLocationSourceIndex::current();
    std::vector<std::int32_t> denseIds;
    denseIds.reserve(locationIds.size());
    for (const auto& id : locationIds)
      denseIds.push_back(index ? index->intIdforStringId(id) : HXLocationSourceIndex::kNoIndexId);
    const auto observers = self->crObservers_;
    for (const auto& observer : observers) observer->onLocationsDeleted(denseIds, self->coreSource_);
    // After this, getHXLocationsFromIds skips the ids even if a core result still names them.
    if (index)
      for (const auto id : denseIds) index->setLocationForCRLocationId(id, nullptr);
    self->revision_ = nextRevision();
    self->unindexExternalIds(locationIds);
  });
}

void HXLocationService::onStatusChange(HXLocationSourceStatus status,
                                       const std::shared_ptr<HXLocationSource>& source) {
  // Waits for the core queue, so a source must not report from within one of its blocks. That is
  // why iGetLocationsUsingQuery moves the start of a synchronisation to the main queue in that
  // case.
  crcommonLocationServiceQueue()->syncBarrier([&] {
    // Available is set once the core has been given the locations. A source reporting Ready after
    // that must not take it back.
    if (!(status == HXLocationSourceStatusReady && internalStatus_ == HXLocationSourceStatusAvailable))
      internalStatus_ = status;
    const auto now = locationSourceStatus();
    // Observers get the service's status, which can differ from the reported one, as when Ready
    // arrives while Available stands.
    for (const auto& observer : liveObservers()) observer->onStatusChange(now, source);
    if (!isWaiting(now)) executePendingQueries();
  });
}

// ---- venues and buildings ------------------------------------------------------------------------

void HXLocationService::relateVenuesAndBuildingsToLocations(const Locations& locations) {
  constexpr double kReach = 1e-6;
  const HXQuery query;
  for (const auto& location : locations) {
    if (!location) continue;
    const auto base = location->baseType();
    // A venue needs no venue and a building no building, but a building can still be given its
    // venue. Locations that lack nothing, or have no point, cost no search.
    const bool needsVenue = base != HXLocationBaseTypeVenue && !location->venue();
    const bool needsBuilding = base != HXLocationBaseTypeBuilding && !location->building();
    if (!needsVenue && !needsBuilding) continue;
    const auto point = location->geometry();
    if (!point) continue;

    HXFilter filter;
    auto bounds = std::make_shared<HXMapExtend>();
    // A tiny box around the point fetches the candidates: latitude 55 gives 54.999999 to
    // 55.000001. Whether a candidate really contains the point is decided below by its geometry.
    bounds->setNorth(point->lat() + kReach);
    bounds->setSouth(point->lat() - kReach);
    bounds->setEast(point->lng() + kReach);
    bounds->setWest(point->lng() - kReach);
    filter.setBounds(std::move(bounds));
    const auto candidates = getLocationsUsingQuery(query, filter);

    const auto containing = [&](const char* type) -> std::shared_ptr<HXLocation> {
      for (const auto& candidate : candidates) {
        // The location itself is passed over, as it would contain its own point. The first
        // candidate of the type whose geometry contains the point is taken, in the order the core
        // returned them.
        if (candidate->type() != type || candidate->locationId() == location->locationId()) continue;
        const auto geometry = candidate->hx_effectiveGeometry();
        if (geometry && geometry->containsPoint(*point)) return candidate;
      }
      return nullptr;
    };
    bool changed = false;
    if (needsVenue)
      if (const auto venue = containing("VENUE")) {
        location->setVenue(venue->venue());
        changed = true;
      }
    if (needsBuilding)
      if (const auto building = containing("BUILDING"); building && !building->aliases().empty()) {
        location->setBuilding(building->aliases().front());
        changed = true;
      }
    // The core record mirrors the venue and building (the parent chain): built again.
    if (changed) location->setCrLocation(nullptr);
  }
}

// ---- external ids ----------------------------------------------------------------------------

void HXLocationService::rebuildExternalIds() {
  {
    // The lock ends with this scope, because indexExternalIds takes it again and the sources
    // should not be asked for their lists while it is held.
    platform::MutexLock lock(externalIdsMutex_);
    locationsByExternalIds_.clear();
    externalIdOfLocation_.clear();
  }
  indexExternalIds(iGetLocations());
}

void HXLocationService::indexExternalIds(const Locations& locations) {
  platform::MutexLock lock(externalIdsMutex_);
  for (const auto& location : locations) {
    if (!location) continue;
    const std::string identity = identityOf(*location);
    // Forgetting the former entry first keeps one entry per location: a changed external id leaves
    // no old one behind, and one that was removed disappears from the index.
    forgetExternalIdLocked(identity);
    const auto& externalId = location->externalId();
    if (!externalId) continue;
    // Several locations may share an external id. The growing number tells their entries apart, so
    // that forgetExternalIdLocked can erase exactly one of them.
    const std::uint64_t order = nextExternalIdOrder_++;
    locationsByExternalIds_[*externalId].emplace(order, location);
    externalIdOfLocation_.emplace(identity, ExternalIdEntry{*externalId, order});
  }
}

void HXLocationService::unindexExternalIds(const std::vector<std::string>& locationIds) {
  platform::MutexLock lock(externalIdsMutex_);
  // Reaches locations by their id. Those without one are indexed under their address and leave at
  // the next rebuild.
  for (const auto& id : locationIds) forgetExternalIdLocked(id);
}

void HXLocationService::forgetExternalIdLocked(const std::string& identity) {
  const auto found = externalIdOfLocation_.find(identity);
  if (found == externalIdOfLocation_.end()) return;
  // Needs externalIdsMutex_ held. Both maps change together, so an entry in externalIdOfLocation_
  // has its list here and the result is used unchecked. Lists that become empty are dropped, and
  // the entry itself goes last because it is read until then.
  const auto list = locationsByExternalIds_.find(found->second.externalId);
  list->second.erase(found->second.order);
  if (list->second.empty()) locationsByExternalIds_.erase(list);
  externalIdOfLocation_.erase(found);
}

HXLocationService::Locations HXLocationService::getLocationsByExternalIds(
    const std::vector<std::string>& externalIds) {
  Locations locations;
  platform::MutexLock lock(externalIdsMutex_);
  // The result follows the order of the given ids. An unknown id adds nothing, and one given twice
  // adds its locations twice.
  for (const auto& id : externalIds)
    if (const auto found = locationsByExternalIds_.find(id); found != locationsByExternalIds_.end())
      for (const auto& [order, location] : found->second) locations.push_back(location);
  return locations;
}

// ---- categories ------------------------------------------------------------------------------

void HXLocationService::fetchAndInitializeCategories() {
  const auto apiKey = HXServices::currentAPIKey();
  // Without a key there is nothing to ask for; the key's arrival re-initialises the
  // service, which asks then.
  if (!apiKey) return;
  const std::string language = HXServices::currentLanguage();
  // Counted before the request, so the check after a failure includes the attempt that just
  // failed.
  ++retryCountForCategoryFetch_;
  std::weak_ptr<HXLocationService> weakSelf = shared_from_this();
  HXCategoriesProvider provider;
  provider.getCategoriesAsync(
      apiKey, language,
      [weakSelf, apiKey, language](HXCategoriesProvider::CategoryList categories,
                                   std::optional<HXError> error) {
        const auto self = weakSelf.lock();
        // An answer that arrives after the key has changed is dropped, so the old key's categories
        // do not replace the new key's groups.
        if (!self || HXServices::currentAPIKey() != apiKey) return;
        if (error) {
          // Stops for good once the attempts are used up; reinitWithNewSolutionId sets the counter
          // back. Until then each failure leads to one more request after a delay.
          if (self->retryCountForCategoryFetch_ >= kCategoryFetchAttempts) return;
          DispatchQueue::main().after(kCategoryRetryDelay, [weakSelf] {
            if (const auto again = weakSelf.lock()) again->fetchAndInitializeCategories();
          });
          return;
        }
        const auto index = HXLocationSourceIndex::forAPIKey(*apiKey);
        std::vector<CRCommon::Group> groups;
        groups.reserve(categories.size() + 2);
        for (const auto& category : categories) {
          if (!category || !category->key()) continue;
          // Must be lower-cased in the same way as in HXFilter::crGroups, or a category filter
          // would look up a different id. Categories without a key cannot be looked up and are
          // skipped.
          groups.push_back({index->intIdforStringId(platform::lowerAscii(*category->key())),
                            {},
                            {{language, "name", platform::lowerAscii(category->value())}},
                            1});
        }
        // These two groups are added even when the backend's list is empty; the reserve above
        // leaves room for them.
        for (const char* word : {"building", "venue"})
          groups.push_back({index->intIdforStringId(std::string(word)), {}, {{language, "name", word}}, 1});
        // The groups are set in an exclusive block, so a search sees either the old ones or the
        // new ones as a whole.
        crcommonLocationServiceQueue()->asyncBarrier(
            [self, groups = std::move(groups)] { self->crService_->setGroups(groups); });
      });
}

}  // namespace corvella
