/*
 * Fetches a solution's venues and buildings asynchronously and answers questions about floor names
 * from tables derived from them. fetchBuildings marks a fetch as begun with an empty list, the
 * provider's callback replaces that list through setBuildings, and the next call of tables()
 * builds the tables anew. A table set that has been handed out changes no more, save for its memo
 * of positions, which has a mutex of its own. Readers can therefore go on with the set they hold
 * while the cache moves to another.
 */
#include "Private/routing/offline/HXBuildingInfoCache.h"

#include "Public/data/geometry/HXGeometryQueryProtocol.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "Public/data/records/HXFloor.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"

namespace corvella {
namespace {

// An outline's edges are great circles, which bow towards the nearer pole between their
// ends: a point up to this far (in degrees, about a metre) beyond the box of the corners
// may still be inside. Far more than the bow of any building's side.
constexpr double kGreatCircleBowDegrees = 1e-5;

// The box a building's outline lies in, for a quick test before the containment test.
std::optional<std::vector<double>> outlineBox(const HXBuilding& building) {
  // The multipolygon's box is preferred; the polygon's is asked for when the first gives none.
  std::optional<std::vector<double>> box;
  if (const auto& multi = building.hx_multiPolygon()) box = multi->bbox();
  if (!box)
    if (const auto& polygon = building.hx_polygon()) box = polygon->bbox();
  // inBox reads entries 0 to 3, so a shorter box counts as none. Of these, the latitudes at 1 and
  // 3 are then widened: 55.0 to 55.001 becomes 54.99999 to 55.00101.
  if (!box || box->size() < 4) return std::nullopt;
  (*box)[1] -= kGreatCircleBowDegrees;
  (*box)[3] += kGreatCircleBowDegrees;
  return box;
}

bool inBox(const std::optional<std::vector<double>>& box, const platform::LocationCoordinate& coordinate) {
  // Without a box nothing can be ruled out, so the building goes on to the containment test.
  if (!box) return true;
  const auto& b = *box;
  return coordinate.longitude >= b[0] && coordinate.longitude <= b[2] && coordinate.latitude >= b[1] &&
         coordinate.latitude <= b[3];
}

}  // namespace

std::shared_ptr<HXBuildingInfoCache> HXBuildingInfoCache::newWithSolutionId(const std::string& solutionId,
                                                                            const std::string& language,
                                                                            Completion completion) {
  if (solutionId.empty()) return nullptr;
  // fetchBuildings calls shared_from_this, which needs a shared_ptr that already owns the cache;
  // setup therefore cannot move into a constructor.
  auto cache = std::make_shared<HXBuildingInfoCache>();
  cache->setupWithSolutionId(solutionId, language, std::move(completion));
  return cache;
}

void HXBuildingInfoCache::setupWithSolutionId(const std::string& solutionId, const std::string& language,
                                              Completion completion) {
  if (solutionId.empty() || language.empty()) return;
  {
    platform::MutexLock lock(mutex_);
    // Going back to nullopt is what lets the fetch below start, since fetchBuildings returns while
    // a list is held, even an empty one. The block ends before that call because it takes the same
    // mutex.
    buildings_.reset();
    error_.reset();
    tables_.reset();
    solutionId_ = solutionId;
    language_ = language;
  }
  fetchBuildings(std::move(completion));
}

void HXBuildingInfoCache::fetchBuildings(Completion completion) {
  std::string solutionId, language;
  {
    platform::MutexLock lock(mutex_);
    // Test and mark happen under one lock, so of two calls at the same time one starts the fetch
    // and the other returns without its completion being kept.
    if (buildings_) return;
    // The empty list stands for a fetch under way. It stays after a failure, so a further
    // fetchBuildings does nothing until the setup, or setBuildings with nullopt, clears it.
    buildings_ = Buildings{};
    tables_.reset();
    solutionId = solutionId_;
    language = language_;
  }
  auto provider = venueProvider();
  // The callbacks hold this pointer, which keeps the cache alive until they have run.
  auto self = shared_from_this();
  // The venues first, whatever they are: the buildings' provider relates buildings to them.
  provider->getVenuesAsync(
      solutionId, language, [self, provider, solutionId, language, completion](auto, auto) {
        provider->getBuildingsAsync("all", solutionId, language,
                                    [self, completion](Buildings buildings, std::optional<HXError> error) {
                                      {
                                        // A success stores nullopt here and so clears an older
                                        // error. The lock ends with this block, because
                                        // setBuildings takes the same mutex and the completion may
                                        // call the locking accessors.
                                        platform::MutexLock lock(self->mutex_);
                                        self->error_ = error;
                                      }
                                      if (!error) self->setBuildings(std::move(buildings));
                                      if (completion) completion(self);
                                    });
      });
}

std::string HXBuildingInfoCache::solutionId() const {
  platform::MutexLock lock(mutex_);
  return solutionId_;
}

std::string HXBuildingInfoCache::language() const {
  platform::MutexLock lock(mutex_);
  return language_;
}

std::optional<HXBuildingInfoCache::Buildings> HXBuildingInfoCache::buildings() const {
  platform::MutexLock lock(mutex_);
  return buildings_;
}

void HXBuildingInfoCache::setBuildings(std::optional<Buildings> buildings) {
  platform::MutexLock lock(mutex_);
  buildings_ = std::move(buildings);
  tables_.reset();
}

std::optional<HXError> HXBuildingInfoCache::error() const {
  platform::MutexLock lock(mutex_);
  return error_;
}

std::shared_ptr<HXVenueProvider> HXBuildingInfoCache::venueProvider() {
  platform::MutexLock lock(mutex_);
  if (!venueProvider_) venueProvider_ = std::make_shared<HXVenueProvider>();
  return venueProvider_;
}

std::shared_ptr<const HXBuildingInfoCache::Tables> HXBuildingInfoCache::tables() {
  // Held for the whole build: the buildings cannot be replaced halfway, and threads that ask
  // meanwhile wait and then share the finished set.
  platform::MutexLock lock(mutex_);
  if (tables_) return tables_;
  auto made = std::make_shared<Tables>();
  if (buildings_) {
    for (const auto& building : *buildings_) {
      if (!building) continue;
      if (building->administrativeId())
        made->buildingFromBuildingId[platform::lowerAscii(*building->administrativeId())] = building;
      BuildingFloors floors{building, outlineBox(*building), {}};
      for (const auto& floor : building->getFloorArray()) {
        if (!floor || !floor->zIndex()) continue;
        const auto index = static_cast<std::int64_t>(*floor->zIndex());
        // If building A names index 10 "1" and a later building B names it "Ground", this shared
        // map ends with "Ground", while A's own map below keeps "1".
        made->floorNameFromFloorNumber[index] = floor->name();
        floors.floorNames[index] = floor->name();
      }
      // Buildings without floors or a box are added too. Null buildings were skipped above, so a
      // position in this list can differ from the one in buildings_.
      made->floorsByBuilding.push_back(std::move(floors));
    }
  }
  // Kept only once buildings are held: a table read before the first fetch is not kept.
  if (buildings_) tables_ = made;
  return made;
}

std::map<std::string, std::shared_ptr<HXBuilding>> HXBuildingInfoCache::buildingFromBuildingId() {
  return tables()->buildingFromBuildingId;
}

HXBuildingInfoCache::FloorNames HXBuildingInfoCache::floorNameFromFloorNumber() {
  return tables()->floorNameFromFloorNumber;
}

std::vector<std::size_t> HXBuildingInfoCache::buildingsHolding(
    const Tables& tables, const platform::LocationCoordinate& coordinate) {
  // Bounded: the nodes of a solution's networks fit many times over.
  constexpr std::size_t kMostPositionsKept = 1 << 16;
  {
    // The lock is not held during the containment tests, so two threads may work out the same
    // position; emplace then keeps the entry that came first.
    platform::MutexLock lock(tables.holdersMutex);
    if (const auto found = tables.holders.find(coordinate); found != tables.holders.end())
      return found->second;
  }
  std::vector<std::size_t> holding;
  for (std::size_t i = 0; i < tables.floorsByBuilding.size(); ++i) {
    const auto& floors = tables.floorsByBuilding[i];
    if (!inBox(floors.box, coordinate)) continue;
    const auto geometry = floors.building->hx_effectiveGeometry();
    if (geometry && geometry->containsCoordinate(coordinate)) holding.push_back(i);
  }
  platform::MutexLock lock(tables.holdersMutex);
  // At 65,536 positions the whole memo is dropped and fills again from new questions. Empty
  // results are kept as well, so a position outside the buildings is not tested each time.
  if (tables.holders.size() >= kMostPositionsKept) tables.holders.clear();
  tables.holders.emplace(coordinate, holding);
  return holding;
}

std::optional<std::string> HXBuildingInfoCache::floorNameAt(const platform::LocationCoordinate& coordinate,
                                                            std::int64_t floorIndex) {
  // This pointer keeps the tables alive to the end of the call, even if setBuildings drops them
  // meanwhile.
  const auto held = tables();
  // Where outlines overlap, the first building in table order that has a floor of this index gives
  // the name. A building that holds the position but lacks the index is passed over.
  for (const auto i : buildingsHolding(*held, coordinate)) {
    const auto& floorNames = held->floorsByBuilding[i].floorNames;
    const auto found = floorNames.find(floorIndex);
    if (found != floorNames.end()) return found->second;
  }
  const auto found = held->floorNameFromFloorNumber.find(floorIndex);
  if (found == held->floorNameFromFloorNumber.end()) return std::nullopt;
  return found->second;
}

}  // namespace corvella
