#pragma once
// The venues and buildings of a solution in a content language: the lists, one venue or
// building by id, the building that lies in a map area, and the venue, building and floor
// at a point.
//
// Lists are looked up in the process's memory cache, then in the solution's data set,
// then in the application's offline resources; what is found is delivered at once, and
// unless the SDK is offline a conditional download refreshes it for the next request
// (delivered only when nothing local existed). The list lookups run on the calling
// thread; downloads start, and the by-id, within-bounds and at-a-point operations run, on
// one serial queue shared by every provider.
//
// Results reach the delegate and the callback on the main thread (the delegate first,
// except for the building within bounds); the callback of getDataFromPoint runs on the
// provider's queue. Errors reach only the callback, exactly once: 100210 / 100310 when
// the venues / buildings cannot be downloaded and nothing local exists, 101010 when
// offline with nothing local, 100200 / 100300 for an id the loaded list does not hold.
// The operations that first need a list answer with that list's error. A missing or empty
// solution id is answered at once, on the calling thread, with 101200 (its reason under
// "msg").
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXMapExtend.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/records/HXFloor.h"
#include "Public/data/records/HXVenueCollection.h"
#include "platform/foundation/export.h"

namespace corvella {

// Hears every result of its provider, on the main thread; never an error.
class CORVELLA_EXPORT HXVenueProviderDelegate {
 public:
  virtual ~HXVenueProviderDelegate() = default;
  virtual void onVenuesReady(const std::shared_ptr<HXVenueCollection>& venues) = 0;
  virtual void onBuildingWithinBoundsReady(const std::shared_ptr<HXBuilding>& building) = 0;
  virtual void onBuildingDetailsReady(const std::shared_ptr<HXBuilding>& building) = 0;
  virtual void onVenueDetailsReady(const std::shared_ptr<HXVenue>& venue) = 0;
  virtual void onBuildingsReady(const std::vector<std::shared_ptr<HXBuilding>>& buildings) = 0;
};

// What lies at a point; each entry may be missing. The floor, when there is one, is a
// floor of the building.
struct CORVELLA_EXPORT HXVenueDataAtPoint {
  std::shared_ptr<HXVenue> venue;
  std::shared_ptr<HXBuilding> building;
  std::shared_ptr<HXFloor> floor;
};

class CORVELLA_EXPORT HXVenueProvider {
 public:
  using Error = std::optional<HXError>;
  using VenuesCompletion = std::function<void(std::shared_ptr<HXVenueCollection>, Error)>;
  using BuildingsCompletion = std::function<void(std::vector<std::shared_ptr<HXBuilding>>, Error)>;
  using VenueCompletion = std::function<void(std::shared_ptr<HXVenue>, Error)>;
  using BuildingCompletion = std::function<void(std::shared_ptr<HXBuilding>, Error)>;
  using DataAtPointCompletion = std::function<void(std::shared_ptr<HXVenue>, std::shared_ptr<HXBuilding>,
                                                   std::shared_ptr<HXFloor>, Error)>;

  HXVenueProvider();

  std::shared_ptr<HXVenueProviderDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXVenueProviderDelegate> delegate);

  // ---- the current API key's solution, in the current language ---------------------------
  void getVenues();
  void getVenuesWithCompletion(VenuesCompletion completion);
  void getVenueWithId(const std::string& venueId, VenueCompletion completion = {});
  void getBuildings();
  void getBuildingsWithCompletion(BuildingsCompletion completion);
  void getBuildingWithId(const std::string& buildingId, BuildingCompletion completion = {});
  void getBuildingWithinBounds(const HXMapExtend& bounds, BuildingCompletion completion = {});
  void getDataFromPoint(const HXPoint& point, DataAtPointCompletion completion);

  // ---- a given solution and language (none: the current language) ------------------------
  void getVenuesAsync(const std::optional<std::string>& solutionId,
                      const std::optional<std::string>& language, VenuesCompletion completion);
  // Every building of the solution, whichever venue is named ("all" from every caller).
  void getBuildingsAsync(const std::string& venue, const std::optional<std::string>& solutionId,
                         const std::optional<std::string>& language, BuildingsCompletion completion);
  void getVenueDetailsAsync(const std::string& venueId, const std::optional<std::string>& solutionId,
                            const std::optional<std::string>& language, VenueCompletion completion);
  void getBuildingDetailsAsync(const std::string& buildingId, const std::optional<std::string>& solutionId,
                               const std::optional<std::string>& language, BuildingCompletion completion);
  // The building whose outline holds the area's centre, else the nearest of those whose
  // bounds meet the area; none when no building's bounds meet it (delivered too).
  void getBuildingWithinBoundsAsync(const HXMapExtend& bounds, const std::optional<std::string>& solutionId,
                                    const std::optional<std::string>& language,
                                    BuildingCompletion completion);
  // The point's third value is its floor index. Loads the lists first when they are not
  // in memory.
  void getDataFromPointAsync(const HXPoint& point, const std::optional<std::string>& solutionId,
                             const std::optional<std::string>& language, DataAtPointCompletion completion);

  // ---- at once, from memory only --------------------------------------------------------
  // What lies at the point; none while the venues or the buildings are not in memory.
  static std::optional<HXVenueDataAtPoint> getDataFromPoint(const HXPoint& point);
  static std::optional<HXVenueDataAtPoint> getDataFromPoint(const HXPoint& point,
                                                            const std::string& solutionId,
                                                            const std::optional<std::string>& language);

  // ---- offline checks (the data set and the application's resources, never memory) ------
  static bool isOfflineDataAvailableForSolutionId(const std::string& solutionId,
                                                  const std::optional<std::string>& language);
  static bool isOfflineVenueDataAvailableForSolutionId(const std::string& solutionId,
                                                       const std::optional<std::string>& language);
  static bool isOfflineBuildingDataAvailableForSolutionId(const std::string& solutionId,
                                                          const std::optional<std::string>& language);
  // Whether the solution's data set holds the file of the URL whose cache key this is.
  static bool isOfflineDataAvailableForKey(const std::string& cacheKey, const std::string& solutionId);

  // The memory-cache keys of the lists.
  static std::string venuesCacheKeyForSolutionId(const std::optional<std::string>& solutionId,
                                                 const std::optional<std::string>& language);
  static std::string buildingsCacheKeyForSolutionId(const std::optional<std::string>& solutionId,
                                                    const std::optional<std::string>& language);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvella
