/*
 * Answers requests for all locations, for locations by id and for those that match a query. Each
 * request is checked, turned into an HXQuery and an HXFilter, and searched by the location
 * service, whose result is wrapped in an HXLocationDataset. Requests for all locations or by id
 * run through searchAndRespond, which also tells the delegate; query requests run through
 * searchQuery and reach completion handlers only. Repeated requests with the same query object are
 * held back for a short delay and answered by one search, even across providers, because the
 * waiting handlers are shared.
 */
#include "Public/data/locations/HXLocationsProvider.h"

#include <algorithm>

#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "Public/data/locations/HXLocationService.h"
#include "corvella_build_config.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

using platform::DispatchQueue;

namespace {

constexpr const char* kGetLocationsMethod = "-[HXLocationsProvider getLocations:language:completionHandler:]";
constexpr const char* kGetLocationMethod =
    "-[HXLocationsProvider getLocationWithId:solutionId:language:completionHandler:]";
constexpr const char* kMissingLanguage =
    "[HXLocationsProvider getLocationsAsync]: Aborting request, missing language code";

// Built once and kept for the life of the process, which is why a reference can be returned.
const nlohmann::json& callerParameter() {
  static const nlohmann::json parameter = {{"caller", "HXLocationsProvider"}};
  return parameter;
}

// The box whose corners lie radius × 1.414 metres from the centre towards 45° and 225°.
std::shared_ptr<HXMapExtend> boxAround(const HXPoint& centre, double radius) {
  const platform::LocationCoordinate from{centre.lat(), centre.lng()};
  // 1.414 is roughly the square root of 2, the ratio of a square's diagonal to its side. For a
  // radius of 100 the corners lie 141.4 metres out and the sides about 100 metres from the centre,
  // so the box surrounds the circle.
  const auto northEast = platform::geometryOffset(from, radius * 1.414, 45);
  const auto southWest = platform::geometryOffset(from, radius * 1.414, 225);
  auto box = std::make_shared<HXMapExtend>();
  box->setNorth(northEast.latitude);
  box->setEast(northEast.longitude);
  box->setSouth(southWest.latitude);
  box->setWest(southWest.longitude);
  return box;
}

// Keeps the locations whose text matches the pattern; a location without the text does not.
void narrow(std::vector<std::shared_ptr<HXLocation>>& locations, const std::string& pattern,
            std::optional<std::string> (*textOf)(const HXLocation&)) {
  // Each entry is dereferenced, so the list must hold no null locations.
  std::erase_if(locations, [&](const std::shared_ptr<HXLocation>& location) {
    const auto text = textOf(*location);
    return !text || !platform::likeCaseInsensitive(*text, pattern);
  });
}

// The location service holds the locations of the SDK's language only: a request for
// another language is answered with 100110 saying so, never with the other language's.
std::optional<HXError> languageNotLoadedError(const std::optional<std::string>& language) {
  const std::string loaded = HXServices::currentLanguage();
  // An absent language passes as a match, and case is ignored, so "EN" matches a loaded "en".
  // Callers that require a language must check for it themselves.
  if (!language || platform::lowerAscii(*language) == platform::lowerAscii(loaded)) return std::nullopt;
  return HXSDKError(HXErrorCode::LocationsNotLoaded,
                    {{"msg", "The locations of language \"" + *language +
                                 "\" are not loaded; the locations held are those of \"" + loaded + "\"."}});
}

}  // namespace

HXLocationsProvider::HXLocationsProvider(std::shared_ptr<HXLocationService> service)
    : service_(std::move(service)) {}

// Without a service of its own the provider asks for the shared instance on each call, not once at
// construction.
std::shared_ptr<HXLocationService> HXLocationsProvider::service() const {
  return service_ ? service_ : HXLocationService::sharedInstance();
}

const std::shared_ptr<DispatchQueue>& HXLocationsProvider::sharedLocationsProviderQueue() {
  static const auto queue =
      DispatchQueue::makeConcurrent(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXLocationsProvider");
  return queue;
}

// Hands out a strong pointer, so the delegate stays alive while the caller uses it; null when none
// is set or it is gone.
std::shared_ptr<HXLocationsProviderDelegate> HXLocationsProvider::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_.lock();
}

void HXLocationsProvider::setDelegate(std::weak_ptr<HXLocationsProviderDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

bool HXLocationsProvider::isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                              const Optional& language) {
  return HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(solutionId, language);
}

// The completion runs first, then the delegate, and both receive the same dataset object. The
// delegate is told even when there is no completion, which is how the calls without a handler
// deliver their result.
void HXLocationsProvider::respondWith(const DatasetCompletion& completion,
                                      std::vector<std::shared_ptr<HXLocation>> locations) {
  auto dataset = std::make_shared<HXLocationDataset>(std::move(locations));
  if (completion) completion(dataset, std::nullopt);
  if (const auto listener = delegate()) listener->onLocationsReady(dataset);
}

// Shared end of the requests for all locations and by id. Query and filter must not be null, as
// both are dereferenced for the log.
void HXLocationsProvider::searchAndRespond(const std::shared_ptr<HXQuery>& query,
                                           const std::shared_ptr<HXFilter>& filter,
                                           DatasetCompletion completion) {
  HXLocationService::logSearch(*filter, *query, callerParameter());
  // Held weakly, so a running search does not keep the provider alive. If the provider is gone by
  // then, the completion still gets its dataset and only the delegate call is dropped.
  std::weak_ptr<HXLocationsProvider> weakSelf = weak_from_this();
  service()->iGetLocationsUsingQuery(query, filter, [weakSelf, completion](auto locations, auto error) {
    if (error) {
      // Whatever the service reported, the caller sees LocationsNotLoaded. The delegate hears
      // nothing of a failure.
      if (completion) completion(nullptr, HXSDKError(HXErrorCode::LocationsNotLoaded));
      return;
    }
    if (const auto self = weakSelf.lock())
      self->respondWith(completion, std::move(locations));
    else if (completion)
      completion(std::make_shared<HXLocationDataset>(std::move(locations)), std::nullopt);
  });
}

// ---- all locations ---------------------------------------------------------------------------

void HXLocationsProvider::getLocationsAsync(const Optional& solutionId, const Optional& language) {
  // With no completion the result goes to the delegate alone, and an error is not reported to
  // anyone.
  getLocations(solutionId, language, nullptr);
}

void HXLocationsProvider::getLocations() { getLocationsWithCompletion(nullptr); }

void HXLocationsProvider::getLocationsAsync(const Optional& solutionId, const Optional& language,
                                            DatasetCompletion completion) {
  getLocations(solutionId, language, std::move(completion));
}

void HXLocationsProvider::getLocationsWithCompletion(DatasetCompletion completion) {
  // Key and language are read at the time of the call; a missing key is then caught by the
  // argument check of the full overload.
  getLocations(HXServices::currentAPIKey(), HXServices::currentLanguage(), std::move(completion));
}

// Checks the arguments in turn and reports the first that fails, through the completion only. The
// solution id is checked but takes no part in the search itself.
void HXLocationsProvider::getLocations(const Optional& solutionId, const Optional& language,
                                       DatasetCompletion completion) {
  std::optional<HXError> invalid =
      HXSolutionIdArgumentError(solutionId, kGetLocationsMethod, __FILE__, __LINE__);
  if (!invalid && !language)
    invalid = HXInvalidParameterError("language", kGetLocationsMethod, __FILE__, __LINE__);
  // Depends on the check before it, since the language is dereferenced here. "en" passes; "eng"
  // and "en-US" are refused.
  if (!invalid && language->size() != 2)
    invalid = HXInvalidParameterError("language.length == 2", kGetLocationsMethod, __FILE__, __LINE__);
  if (!invalid) invalid = languageNotLoadedError(language);
  if (invalid) {
    if (completion) completion(nullptr, invalid);
    return;
  }
  auto query = std::make_shared<HXQuery>();
  auto filter = std::make_shared<HXFilter>();
  // The largest signed 32-bit number, in effect no limit.
  filter->setTake(2147483647);
  searchAndRespond(query, filter, std::move(completion));
}

// ---- by id -------------------------------------------------------------------------------------

void HXLocationsProvider::getLocationDetailsAsync(const Optional& solutionId, const Optional& locationId,
                                                  const Optional& language) {
  getLocationWithId(locationId, solutionId, language, nullptr);
}

void HXLocationsProvider::getLocationWithId(const Optional& locationId) {
  getLocationWithId(locationId, nullptr);
}

void HXLocationsProvider::getLocationDetailsAsync(const Optional& solutionId, const Optional& locationId,
                                                  const Optional& language, LocationCompletion completion) {
  getLocationWithId(locationId, solutionId, language, std::move(completion));
}

void HXLocationsProvider::getLocationWithId(const Optional& locationId, LocationCompletion completion) {
  getLocationWithId(locationId, HXServices::currentAPIKey(), HXServices::currentLanguage(),
                    std::move(completion));
}

// Runs as a request for a list with one id, so on success the delegate also gets a dataset, with
// or without a completion here.
void HXLocationsProvider::getLocationWithId(const Optional& locationId, const Optional& solutionId,
                                            const Optional& language, LocationCompletion completion) {
  if (!locationId) {
    const auto error = HXInvalidParameterError("locationId", kGetLocationMethod, __FILE__, __LINE__);
    if (completion) completion(nullptr, error);
    return;
  }
  getLocationsWithIds({*locationId}, solutionId, language, [completion](auto dataset, auto error) {
    if (!completion) return;
    std::shared_ptr<HXLocation> first;
    // An id that matches nothing is no error: the completion then gets a null location and no
    // error, so callers must test the location too.
    if (dataset && dataset->list() && !dataset->list()->empty()) first = dataset->list()->front();
    completion(first, error);
  });
}

void HXLocationsProvider::getLocationsWithIds(const std::vector<std::string>& locationIds,
                                              DatasetCompletion completion) {
  getLocationsWithIds(locationIds, HXServices::currentAPIKey(), HXServices::currentLanguage(),
                      std::move(completion));
}

// The solution id is left unnamed because it is not used; the locations come from whatever the
// service holds. The language must be present and loaded, and this is checked even for an empty
// list of ids.
void HXLocationsProvider::getLocationsWithIds(const std::vector<std::string>& locationIds, const Optional&,
                                              const Optional& language, DatasetCompletion completion) {
  if (!language) {
    platform::devLog(kMissingLanguage, platform::LogLevel::Error);
    if (completion)
      completion(nullptr, HXSDKError(HXErrorCode::InvalidParameter, {{"msg", kMissingLanguage}}));
    return;
  }
  if (const auto notLoaded = languageNotLoadedError(language)) {
    if (completion) completion(nullptr, notLoaded);
    return;
  }
  // Answered at once on the calling thread, without a search. A filter without ids is what
  // getLocations uses to ask for everything, so an empty list is kept away from it.
  if (locationIds.empty()) {
    respondWith(completion, {});
    return;
  }
  auto query = std::make_shared<HXQuery>();
  auto filter = std::make_shared<HXFilter>();
  filter->setLocations(locationIds);
  searchAndRespond(query, filter, std::move(completion));
}

// ---- by query ----------------------------------------------------------------------------------

void HXLocationsProvider::getLocationsUsingQueryAsync(const std::shared_ptr<HXLocationQuery>& query,
                                                      const Optional& language) {
  getLocationsUsingQuery(query, language, nullptr);
}

void HXLocationsProvider::getLocationsUsingQuery(const std::shared_ptr<HXLocationQuery>& query) {
  getLocationsUsingQuery(query, HXServices::currentLanguage(), nullptr);
}

void HXLocationsProvider::getLocationsUsingQueryAsync(const std::shared_ptr<HXLocationQuery>& query,
                                                      const Optional& language,
                                                      DatasetCompletion completion) {
  getLocationsUsingQuery(query, language, std::move(completion));
}

void HXLocationsProvider::getLocationsUsingQuery(const std::shared_ptr<HXLocationQuery>& query,
                                                 DatasetCompletion completion) {
  getLocationsUsingQuery(query, HXServices::currentLanguage(), std::move(completion));
}

// Checks the query, the API key and the language before touching any shared state, so a refused
// request leaves waiting ones alone. After that the query mode decides: 0 waits for the delay, any
// other value searches at once.
void HXLocationsProvider::getLocationsUsingQuery(const std::shared_ptr<HXLocationQuery>& query,
                                                 const Optional& language, DatasetCompletion completion) {
  if (!query) {
    if (completion)
      completion(nullptr, HXInvalidParameterError("query", "getLocationsUsingQuery", __FILE__, __LINE__));
    return;
  }
  // Without a key no location source can load: a search would wait for ever.
  if (!HXServices::currentAPIKey()) {
    const HXError error =
        HXSDKError(HXErrorCode::InvalidParameter,
                   {{"msg", std::string("There is no API key: call Corvella::provideAPIKey or "
                                        "Corvella::provideSolutionId before searching.")}});
    platform::devLog(error.description(), platform::LogLevel::Error);
    if (completion) completion(nullptr, error);
    return;
  }
  // Answered before it counts as a request of the query, so that it supersedes none.
  if (const auto notLoaded = languageNotLoadedError(language)) {
    if (completion) completion(nullptr, notLoaded);
    return;
  }
  // From here on, delayed blocks of earlier requests with this query find a newer number and do
  // nothing.
  const std::uint64_t generation = query->incrementQueryGeneration();
  auto& waiting = Waiting::shared();
  if (query->queryMode() != 0) {
    // The earlier blocks will no longer search, so their waiting handlers are taken along and
    // answered by this search, oldest first and the new one last.
    auto completions = waiting.take(query);
    completions.push_back(std::move(completion));
    searchQuery(service(), query, std::move(completions));
    return;
  }
  // Must come before the block is scheduled, so that the handler is already waiting when the block
  // takes the query's handlers.
  waiting.add(query, std::move(completion));
  // A superseded request's callback waits with the query's until the newest request of
  // the query is searched, through whichever provider, and gets that answer.
  sharedLocationsProviderQueue()->async([service = service(), query, generation] {
    DispatchQueue::main().after(kDebounceDelay, [service, query, generation] {
      // With three requests numbered 5, 6 and 7 inside the delay, the blocks for 5 and 6 see 7 and
      // return. The block for 7 takes all three handlers and runs a single search.
      if (query->queryGeneration() != generation) return;
      searchQuery(service, query, Waiting::shared().take(query));
    });
  });
}

// One store for all providers, because requests with the same query object may come through
// different ones.
HXLocationsProvider::Waiting& HXLocationsProvider::Waiting::shared() {
  static Waiting waiting;
  return waiting;
}

void HXLocationsProvider::Waiting::add(const std::shared_ptr<HXLocationQuery>& query,
                                       DatasetCompletion completion) {
  platform::MutexLock lock(mutex_);
  // Keyed by the address of the query object, so two queries with equal contents wait separately.
  auto& entry = entries_[query.get()];
  entry.query = query;
  entry.completions.push_back(std::move(completion));
}

// Reads and removes the entry under one lock, so each handler goes to a single caller and is not
// run twice. The handlers run later, outside this lock, and may therefore start new requests. A
// query with nothing waiting gives an empty list.
std::vector<HXLocationsProvider::DatasetCompletion> HXLocationsProvider::Waiting::take(
    const std::shared_ptr<HXLocationQuery>& query) {
  platform::MutexLock lock(mutex_);
  const auto found = entries_.find(query.get());
  if (found == entries_.end()) return {};
  auto taken = std::move(found->second.completions);
  entries_.erase(found);
  return taken;
}

// Translates the caller's query for the service, then filters the result by venue, building and
// type here. It uses nothing of the provider, so a delayed search goes on after the provider is
// gone.
void HXLocationsProvider::searchQuery(const std::shared_ptr<HXLocationService>& service,
                                      const std::shared_ptr<HXLocationQuery>& locationQuery,
                                      std::vector<DatasetCompletion> completions) {
  auto query = std::make_shared<HXQuery>();
  if (locationQuery->query()) query->setQuery(*locationQuery->query());
  if (locationQuery->near()) query->setNear(locationQuery->near());

  auto filter = std::make_shared<HXFilter>();
  // The radius counts only together with a near point and only when above 0; it then wins over the
  // map extent. Otherwise the extent is used, as a copy, so later changes to the caller's object
  // do not reach the filter.
  const auto& near = locationQuery->near();
  if (near && locationQuery->radius() && *locationQuery->radius() > 0)
    filter->setBounds(boxAround(*near, *locationQuery->radius()));
  else if (locationQuery->mapExtend())
    filter->setBounds(std::make_shared<HXMapExtend>(*locationQuery->mapExtend()));
  // 0 or less: no limit.
  filter->setTake(static_cast<std::uint64_t>(std::max(locationQuery->max(), 0)));
  if (locationQuery->categories()) filter->setCategories(*locationQuery->categories());
  filter->setFloor(locationQuery->floor());

  HXLocationService::logSearch(*filter, *query, callerParameter());
  // Venue, building and types are copied into the callback now, so the result is narrowed by the
  // values the search began with even if the caller changes the query meanwhile.
  service->iGetLocationsUsingQuery(
      query, filter,
      [venue = locationQuery->venue(), building = locationQuery->building(),
       types = locationQuery->types().value_or(std::vector<std::string>{}),
       completions = std::move(completions)](auto locations, auto error) {
        std::shared_ptr<HXLocationDataset> dataset;
        if (!error) {
          // This comes after the service has applied the limit, so the dataset can hold fewer
          // locations than the query's maximum although more would match.
          if (venue) narrow(locations, *venue, [](const HXLocation& l) { return l.venue(); });
          if (building) narrow(locations, *building, [](const HXLocation& l) { return l.building(); });
          for (const auto& type : types)
            narrow(locations, type, [](const HXLocation& l) { return l.type(); });
          dataset = std::make_shared<HXLocationDataset>(std::move(locations));
        }
        // Every handler gets the same dataset object or, on failure, null and the service's own
        // error. Requests made without a completion leave empty handlers in the list, hence the
        // test.
        for (const auto& completion : completions)
          if (completion) completion(dataset, error);
      });
}

}  // namespace corvella
