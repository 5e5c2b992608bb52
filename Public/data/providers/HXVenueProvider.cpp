/*
 * Serves venue and building lists, and works out the narrower answers (one record by id, a
 * building for a map area, what lies at a point) by scanning those whole lists. The methods
 * without a solution id fill in the current key and language and forward to their counterparts
 * that take one. The asynchronous forms go through Shared: list fetches one list through
 * HXContentLookup, while withList first tries memory on the provider queue and then passes the
 * list to the caller's function. The URL built for a list also serves its memory lookup and its
 * cache key, so these must keep using the same two URL functions.
 */
#include "Public/data/providers/HXVenueProvider.h"

#include <algorithm>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXDelegateSlot.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/data/geometry/HXGeometryQueryProtocol.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "corvella_build_config.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

using platform::DispatchQueue;

// The one queue of every venue provider.
const std::shared_ptr<DispatchQueue>& sharedVenueProviderQueue() {
  // Built on first use, which C++ guarantees happens once even with several threads. The queue is
  // serial, so work from different providers runs one piece after another.
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXVenueProvider");
  return queue;
}

std::string venuesUrl(const std::optional<std::string>& solutionId, const std::optional<std::string>& lang) {
  // The language passes through HXContentLanguage here and in the offline checks alike, so both
  // resolve a missing language in the same way.
  return HXCRAPI::sharedInstance()->venueSyncUrlForSolutionId(solutionId, HXContentLanguage(lang));
}

std::string buildingsUrl(const std::optional<std::string>& solutionId,
                         const std::optional<std::string>& lang) {
  return HXCRAPI::sharedInstance()->buildingSyncUrlForSolutionId(solutionId, HXContentLanguage(lang));
}

// What lies at the point, in the venues and buildings given.
HXVenueDataAtPoint dataAtPoint(const HXVenueCollection& venues, const HXBuildingCollection& buildings,
                               const HXPoint& point) {
  // Starts with all three entries null; whatever the scans do not find stays that way.
  HXVenueDataAtPoint found;
  const auto coordinate = point.getCoordinate();
  // The first venue in list order wins when the bounds of several hold the point. Only bounds are
  // tested here, not an outline.
  for (const auto& venue : venues.venues()) {
    if (venue && HXGeometryHelper::boundsContainsCoordinate(venue->bounds(), coordinate)) {
      found.venue = venue;
      break;
    }
  }
  const double floorIndex = point.zIndex();
  // The comparison is exact, and a floor without an index never matches: a point at 1 finds the
  // floor numbered 1, while a point at 1.5 finds neither 1 nor 2.
  auto floorOn = [floorIndex](const std::shared_ptr<HXFloor>& floor) {
    return floor && floor->zIndex() && *floor->zIndex() == floorIndex;
  };
  // A building can match in two ways. Bounds that hold the point settle the answer at once; a
  // floor geometry that holds it is only provisional. If A matches by a floor and a later B by its
  // bounds, the answer is B. If no bounds match, the last building that matched by a floor stays.
  for (const auto& building : buildings.buildings()) {
    if (!building) continue;
    if (HXGeometryHelper::boundsContainsCoordinate(building->bounds(), coordinate)) {
      // The building whose outline holds the point ends the scan, with its own floor or
      // none: a floor that an earlier building matched belongs to that other building.
      found.building = building;
      found.floor = nullptr;
      for (const auto& floor : building->getFloorArray()) {
        if (floorOn(floor)) {
          found.floor = floor;
          break;
        }
      }
      break;
    }
    // Reached only when the building's own bounds miss the point, so a floor that extends beyond
    // them can still be found.
    for (const auto& floor : building->getFloorArray()) {
      if (!floorOn(floor)) continue;
      auto geometry = floor->hx_effectiveGeometry();
      if (geometry && geometry->containsPoint(point)) {
        found.building = building;
        found.floor = floor;
        // Leaves the floor loop only; the scan goes on to the next building, which may replace
        // this match.
        break;
      }
    }
  }
  return found;
}

// The building for a map area (see getBuildingWithinBoundsAsync).
std::shared_ptr<HXBuilding> buildingWithin(const HXBuildingCollection& buildings, const HXMapExtend& bounds) {
  const platform::LocationCoordinate northEast{bounds.north(), bounds.east()};
  const platform::LocationCoordinate southWest{bounds.south(), bounds.west()};
  const platform::MapCoordinateBounds area(northEast, southWest);
  // The point halfway between the two corners stands for the centre of the area, and candidates
  // are ranked against it.
  const auto centre = platform::geometryInterpolate(northEast, southWest, 0.5);
  std::vector<HXGeometryContainmentMetadata> candidates;
  for (const auto& building : buildings.buildings()) {
    // A building whose bounds miss the area is dropped here, however near it is, so the ranking
    // below cannot bring it back.
    if (!building || !building->getBuildingBounds().intersectsBounds(area)) continue;
    HXGeometryContainmentMetadata record(building);
    // The outline test writes its result into the record, which the sort then reads. A building
    // without an outline is still a candidate, with the values its record started with.
    if (const auto& outline = building->hx_polygon()) outline->containsCoordinate(centre, false, &record);
    candidates.push_back(std::move(record));
  }
  // Containing outlines come first, then smaller distances. With A contained at 40, B not
  // contained at 5 and C contained at 10, the order is C, A, B. The stable sort leaves equal
  // candidates in list order, so the same list gives the same answer.
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    if (a.isContained() != b.isContained()) return a.isContained();
    return a.distance() < b.distance();
  });
  // Must come before front(), which is undefined on an empty vector.
  if (candidates.empty()) return nullptr;
  // The downcast holds because each record above was built from an HXBuilding.
  return std::static_pointer_cast<HXBuilding>(candidates.front().geoSpatialObject());
}

}  // namespace

// What differs between the two lists.
template <class Collection>
struct ListKind;

// Shared reads these members through the collection type. The general template is only declared,
// so using Shared with another collection type fails to compile until it has a specialization of
// its own.
template <>
struct ListKind<HXVenueCollection> {
  static constexpr const char* kOperation = "getVenuesAsync";
  static constexpr std::int64_t kNotLoaded = HXErrorCode::VenuesNotLoaded;
  static std::string url(const std::optional<std::string>& solutionId,
                         const std::optional<std::string>& language) {
    return venuesUrl(solutionId, language);
  }
  static void tell(HXVenueProviderDelegate& delegate, const std::shared_ptr<HXVenueCollection>& venues) {
    delegate.onVenuesReady(venues);
  }
};

template <>
struct ListKind<HXBuildingCollection> {
  static constexpr const char* kOperation = "getBuildingsAsync";
  static constexpr std::int64_t kNotLoaded = HXErrorCode::BuildingsNotLoaded;
  static std::string url(const std::optional<std::string>& solutionId,
                         const std::optional<std::string>& language) {
    return buildingsUrl(solutionId, language);
  }
  // The delegate takes the plain vector here, not the collection as for venues. The collection is
  // dereferenced, so it must not be null.
  static void tell(HXVenueProviderDelegate& delegate,
                   const std::shared_ptr<HXBuildingCollection>& buildings) {
    delegate.onBuildingsReady(buildings->buildings());
  }
};

// The provider's state and work: what its requests capture, so that they run on after
// the provider has gone.
struct CORVELLA_HIDDEN HXVenueProvider::Shared : std::enable_shared_from_this<Shared> {
  // Read when a result is delivered, not when it is requested, so a delegate set while a request
  // is under way hears its result.
  HXDelegateSlot<HXVenueProviderDelegate> delegate;

  // A list through the shared lookup: the delegate hears it, then the completion (when
  // given), which alone hears an error.
  template <class Collection>
  void list(const std::optional<std::string>& solutionId, const std::optional<std::string>& language,
            std::function<void(std::shared_ptr<Collection>, Error)> completion) {
    using Kind = ListKind<Collection>;
    // Must precede the dereference of solutionId below. The operation name makes the error point
    // to the public method for this list.
    if (auto error = HXSolutionIdArgumentError(solutionId, Kind::kOperation, __FILE__, __LINE__)) {
      if (completion) completion(nullptr, error);
      return;
    }
    typename HXContentLookup<Collection>::Fetch request;
    request.url = Kind::url(solutionId, language);
    request.dataSetId = *solutionId;
    request.parse = [](std::string_view bytes) { return Collection::initWithData(bytes); };
    request.downloadErrorCode = Kind::kNotLoaded;
    // Holding self keeps this state alive until the request is finished with. Since withList also
    // loads through here, a request for one venue that has to load the list makes the delegate
    // hear onVenuesReady as well.
    request.deliver = [self = shared_from_this(), completion](const std::shared_ptr<Collection>& collection) {
      if (auto delegate = self->delegate.get()) Kind::tell(*delegate, collection);
      if (completion) completion(collection, std::nullopt);
    };
    // Without a completion, fail stays unset, because the lambda would otherwise call an empty
    // std::function, which throws.
    if (completion) request.fail = [completion](const HXError& error) { completion(nullptr, error); };
    request.downloadQueue = sharedVenueProviderQueue();
    // The offline mode is read once, when the request is made.
    request.offline = HXServices::currentOfflineMode();
    HXContentLookup<Collection>::fetch(std::move(request));
  }

  // Runs `use` on the provider queue with the list: the one in memory, else the one a
  // fetch delivers; a fetch that fails answers `failed` with its error instead. The list
  // is handed on rather than looked up in memory again, so a memory cache emptied
  // meanwhile cannot send the request round again.
  template <class Collection>
  void withList(const std::optional<std::string>& solutionId, const std::optional<std::string>& language,
                std::function<void(const Collection&)> use, std::function<void(const HXError&)> failed) {
    // The memory check runs on the provider queue rather than on the calling thread, so `use` is
    // never run before the caller's block has been queued, even when the list is already in
    // memory.
    sharedVenueProviderQueue()->async([self = shared_from_this(), solutionId, language, use, failed] {
      if (auto collection =
              HXContentLookup<Collection>::cached(ListKind<Collection>::url(solutionId, language))) {
        use(*collection);
        return;
      }
      // This call already runs on the provider queue, so the local lookups inside list happen
      // there too.
      self->list<Collection>(solutionId, language,
                             [use, failed](std::shared_ptr<Collection> collection, Error error) {
                               // Both error paths in list pair a null collection with an error,
                               // which the dereference of error relies on.
                               if (!collection) {
                                 failed(*error);
                                 return;
                               }
                               // Goes back to the provider queue, so `use` runs there whether the
                               // list came from memory or from a fetch. Capturing the pointer
                               // keeps the collection alive until then.
                               sharedVenueProviderQueue()->async([use, collection] { use(*collection); });
                             });
    });
  }
};

// Shared has to be owned by a shared_ptr from the start, because list and withList call
// shared_from_this.
HXVenueProvider::HXVenueProvider() : shared_(std::make_shared<Shared>()) {}

std::shared_ptr<HXVenueProviderDelegate> HXVenueProvider::delegate() const { return shared_->delegate.get(); }

// The slot is given a weak pointer, so the caller must keep the delegate alive for as long as it
// should hear results.
void HXVenueProvider::setDelegate(std::weak_ptr<HXVenueProviderDelegate> delegate) {
  shared_->delegate.set(std::move(delegate));
}

// ---- the current solution ------------------------------------------------------------------

void HXVenueProvider::getVenues() { getVenuesWithCompletion({}); }

void HXVenueProvider::getVenuesWithCompletion(VenuesCompletion completion) {
  // Key and language are taken at the time of the call; changing them later does not redirect this
  // request. A missing key is passed on and answered by the argument check in list.
  getVenuesAsync(HXServices::currentAPIKey(), HXServices::currentLanguage(), std::move(completion));
}

void HXVenueProvider::getVenueWithId(const std::string& venueId, VenueCompletion completion) {
  getVenueDetailsAsync(venueId, HXServices::currentAPIKey(), HXServices::currentLanguage(),
                       std::move(completion));
}

// With an empty completion the result goes to the delegate alone.
void HXVenueProvider::getBuildings() { getBuildingsWithCompletion({}); }

void HXVenueProvider::getBuildingsWithCompletion(BuildingsCompletion completion) {
  // The first argument has no effect: getBuildingsAsync leaves that parameter unnamed.
  getBuildingsAsync("all", HXServices::currentAPIKey(), HXServices::currentLanguage(), std::move(completion));
}

void HXVenueProvider::getBuildingWithId(const std::string& buildingId, BuildingCompletion completion) {
  getBuildingDetailsAsync(buildingId, HXServices::currentAPIKey(), HXServices::currentLanguage(),
                          std::move(completion));
}

void HXVenueProvider::getBuildingWithinBounds(const HXMapExtend& bounds, BuildingCompletion completion) {
  getBuildingWithinBoundsAsync(bounds, HXServices::currentAPIKey(), HXServices::currentLanguage(),
                               std::move(completion));
}

void HXVenueProvider::getDataFromPoint(const HXPoint& point, DataAtPointCompletion completion) {
  getDataFromPointAsync(point, HXServices::currentAPIKey(), HXServices::currentLanguage(),
                        std::move(completion));
}

// ---- a given solution ------------------------------------------------------------------

void HXVenueProvider::getVenuesAsync(const std::optional<std::string>& solutionId,
                                     const std::optional<std::string>& language,
                                     VenuesCompletion completion) {
  shared_->list<HXVenueCollection>(solutionId, language, std::move(completion));
}

void HXVenueProvider::getBuildingsAsync(const std::string&, const std::optional<std::string>& solutionId,
                                        const std::optional<std::string>& language,
                                        BuildingsCompletion completion) {
  // Stays empty when the caller gave no completion, so list sees that there is nobody to answer. A
  // wrapper set regardless would call an empty function.
  std::function<void(std::shared_ptr<HXBuildingCollection>, Error)> listCompletion;
  if (completion) {
    listCompletion = [completion = std::move(completion)](std::shared_ptr<HXBuildingCollection> buildings,
                                                          Error error) {
      // An error comes with an empty vector, so a caller must look at the error to tell a failure
      // from a solution without buildings.
      completion(buildings ? buildings->buildings() : std::vector<std::shared_ptr<HXBuilding>>{}, error);
    };
  }
  shared_->list<HXBuildingCollection>(solutionId, language, std::move(listCompletion));
}

void HXVenueProvider::getVenueDetailsAsync(const std::string& venueId,
                                           const std::optional<std::string>& solutionId,
                                           const std::optional<std::string>& language,
                                           VenueCompletion completion) {
  // Checked here although list checks too: withList would first hop to the queue, and the error
  // would then carry the name of the list operation instead of this one.
  if (auto error = HXSolutionIdArgumentError(solutionId, "getVenueDetailsAsync", __FILE__, __LINE__)) {
    if (completion) completion(nullptr, error);
    return;
  }
  // Runs on the provider queue, so the search stays off the main thread and only the outcome is
  // posted there.
  auto answer = [shared = shared_, venueId, completion](const HXVenueCollection& venues) {
    // Null entries are skipped, and the first venue with the id wins.
    auto found = std::find_if(venues.venues().begin(), venues.venues().end(),
                              [&](const auto& venue) { return venue && venue->venueId() == venueId; });
    // An unknown id is an error for the completion only; the delegate is not told.
    if (found == venues.venues().end()) {
      if (completion) {
        DispatchQueue::main().async(
            [completion] { completion(nullptr, HXSDKError(HXErrorCode::VenueDetailsNotLoaded)); });
      }
      return;
    }
    // Copies the pointer, because the blocks below run after this function has returned and must
    // not refer to its list.
    auto venue = *found;
    // Posted before the completion's block, and the main queue runs blocks in order, so the
    // delegate hears first.
    DispatchQueue::main().async([shared, venue] {
      if (auto delegate = shared->delegate.get()) delegate->onVenueDetailsReady(venue);
    });
    if (completion) DispatchQueue::main().async([completion, venue] { completion(venue, std::nullopt); });
  };
  auto failed = [completion](const HXError& error) {
    if (completion) completion(nullptr, error);
  };
  shared_->withList<HXVenueCollection>(solutionId, language, std::move(answer), std::move(failed));
}

void HXVenueProvider::getBuildingDetailsAsync(const std::string& buildingId,
                                              const std::optional<std::string>& solutionId,
                                              const std::optional<std::string>& language,
                                              BuildingCompletion completion) {
  if (auto error = HXSolutionIdArgumentError(solutionId, "getBuildingDetailsAsync", __FILE__, __LINE__)) {
    if (completion) completion(nullptr, error);
    return;
  }
  // Same course as for a venue: search on the provider queue, then answer on the main one.
  auto answer = [shared = shared_, buildingId, completion](const HXBuildingCollection& buildings) {
    const auto& all = buildings.buildings();
    auto found = std::find_if(all.begin(), all.end(), [&](const auto& building) {
      return building && building->buildingId() == buildingId;
    });
    if (found == all.end()) {
      if (completion) {
        DispatchQueue::main().async(
            [completion] { completion(nullptr, HXSDKError(HXErrorCode::BuildingDetailsNotLoaded)); });
      }
      return;
    }
    // One block serves both listeners, so nothing else on the main queue can run between the
    // delegate and the completion.
    DispatchQueue::main().async([shared, completion, building = *found] {
      if (auto delegate = shared->delegate.get()) delegate->onBuildingDetailsReady(building);
      if (completion) completion(building, std::nullopt);
    });
  };
  auto failed = [completion](const HXError& error) {
    if (completion) completion(nullptr, error);
  };
  shared_->withList<HXBuildingCollection>(solutionId, language, std::move(answer), std::move(failed));
}

void HXVenueProvider::getBuildingWithinBoundsAsync(const HXMapExtend& bounds,
                                                   const std::optional<std::string>& solutionId,
                                                   const std::optional<std::string>& language,
                                                   BuildingCompletion completion) {
  if (auto error =
          HXSolutionIdArgumentError(solutionId, "getBuildingWithinBoundsAsync", __FILE__, __LINE__)) {
    if (completion) completion(nullptr, error);
    return;
  }
  // The capture initializer calls buildingWithin while the block is being made, so the ranking is
  // done on the provider queue and just its result travels to the main one.
  auto answer = [shared = shared_, bounds, completion](const HXBuildingCollection& buildings) {
    DispatchQueue::main().async([shared, completion, building = buildingWithin(buildings, bounds)] {
      // A null building is a valid answer here: it comes without an error, and the delegate
      // receives it too.
      if (completion) completion(building, std::nullopt);
      if (auto delegate = shared->delegate.get()) delegate->onBuildingWithinBoundsReady(building);
    });
  };
  auto failed = [completion](const HXError& error) {
    if (completion) completion(nullptr, error);
  };
  shared_->withList<HXBuildingCollection>(solutionId, language, std::move(answer), std::move(failed));
}

void HXVenueProvider::getDataFromPointAsync(const HXPoint& point,
                                            const std::optional<std::string>& solutionId,
                                            const std::optional<std::string>& language,
                                            DataAtPointCompletion completion) {
  if (auto error = HXSolutionIdArgumentError(solutionId, "getDataFromPointAsync", __FILE__, __LINE__)) {
    if (completion) completion(nullptr, nullptr, nullptr, error);
    return;
  }
  // Answers on the provider queue, errors too.
  auto failed = [completion](const HXError& error) {
    // The error is captured by value, since the reference ends before the queued block runs.
    if (completion)
      sharedVenueProviderQueue()->async(
          [completion, error] { completion(nullptr, nullptr, nullptr, error); });
  };
  // The lists are fetched in turn, venues first; if they fail, the buildings are not requested.
  // This lambda takes its own copy of `failed`, which is why the original can still be moved into
  // the outer call at the end.
  auto withBoth = [shared = shared_, point, solutionId, language, completion,
                   failed](const HXVenueCollection& venues) {
    // The venues arrive as a reference that may end with this call, while the buildings may come
    // much later, so the collection is copied and shared with the next step.
    auto kept = std::make_shared<HXVenueCollection>(venues);
    // Called from the provider queue itself. withList only queues its work and does not wait, so
    // the serial queue is not blocked.
    shared->withList<HXBuildingCollection>(
        solutionId, language,
        [kept, point, completion](const HXBuildingCollection& buildings) {
          // A point where nothing lies is still a success: the entries are null and there is no
          // error.
          auto found = dataAtPoint(*kept, buildings, point);
          if (completion) completion(found.venue, found.building, found.floor, std::nullopt);
        },
        failed);
  };
  shared_->withList<HXVenueCollection>(solutionId, language, std::move(withBoth), std::move(failed));
}

// ---- at once -----------------------------------------------------------------------------

std::optional<HXVenueDataAtPoint> HXVenueProvider::getDataFromPoint(const HXPoint& point) {
  auto solutionId = HXServices::currentAPIKey();
  // A missing key gives the same empty result as lists that are not loaded.
  if (!solutionId) return std::nullopt;
  return getDataFromPoint(point, *solutionId, HXServices::currentLanguage());
}

std::optional<HXVenueDataAtPoint> HXVenueProvider::getDataFromPoint(
    const HXPoint& point, const std::string& solutionId, const std::optional<std::string>& language) {
  // Runs wholly on the calling thread and starts no load; the same URL functions as in the fetches
  // find the lists that those left in memory.
  auto venues = HXContentLookup<HXVenueCollection>::cached(venuesUrl(solutionId, language));
  auto buildings = HXContentLookup<HXBuildingCollection>::cached(buildingsUrl(solutionId, language));
  // Both lists are needed, even if one alone could fill some entries. An empty optional thus means
  // not known yet, whereas a result with null entries means nothing was found there.
  if (!venues || !buildings) return std::nullopt;
  return dataAtPoint(*venues, *buildings, point);
}

// ---- offline checks and keys -----------------------------------------------------------

bool HXVenueProvider::isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                          const std::optional<std::string>& language) {
  // One list alone is not enough: venues without buildings give false.
  return isOfflineVenueDataAvailableForSolutionId(solutionId, language) &&
         isOfflineBuildingDataAvailableForSolutionId(solutionId, language);
}

bool HXVenueProvider::isOfflineVenueDataAvailableForSolutionId(const std::string& solutionId,
                                                               const std::optional<std::string>& language) {
  // The solution's data set is asked first, and the application's resources only when it lacks the
  // file.
  return isOfflineDataAvailableForKey(venuesCacheKeyForSolutionId(solutionId, language), solutionId) ||
         HXOfflineBundleHelper::offlinePathForEndpointData("sync/venues", solutionId,
                                                           HXContentLanguage(language));
}

bool HXVenueProvider::isOfflineBuildingDataAvailableForSolutionId(
    const std::string& solutionId, const std::optional<std::string>& language) {
  // The same two places as for venues, with the buildings' own key and endpoint.
  return isOfflineDataAvailableForKey(buildingsCacheKeyForSolutionId(solutionId, language), solutionId) ||
         HXOfflineBundleHelper::offlinePathForEndpointData("sync/buildings", solutionId,
                                                           HXContentLanguage(language));
}

bool HXVenueProvider::isOfflineDataAvailableForKey(const std::string& cacheKey,
                                                   const std::string& solutionId) {
  return HXContentLookupBase::isStoredInDataSet(cacheKey, solutionId);
}

std::string HXVenueProvider::venuesCacheKeyForSolutionId(const std::optional<std::string>& solutionId,
                                                         const std::optional<std::string>& language) {
  // Derived from the very URL that a fetch uses, so another solution or language that changes the
  // URL also leads to its own key.
  return HXContentLookupBase::cacheKeyForUrl(venuesUrl(solutionId, language));
}

std::string HXVenueProvider::buildingsCacheKeyForSolutionId(const std::optional<std::string>& solutionId,
                                                            const std::optional<std::string>& language) {
  return HXContentLookupBase::cacheKeyForUrl(buildingsUrl(solutionId, language));
}

}  // namespace corvella
