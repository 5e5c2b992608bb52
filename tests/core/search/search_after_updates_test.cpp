// A store kept up to date location by location must answer every search exactly as a
// store loaded afresh with the same locations: the search reads tables that refreshes
// and deletions maintain piecemeal.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/service/location_service_impl.h"
#include "tests/core/support/store_test_support.h"

namespace CRCommon {
namespace {

using testing::FakeSource;
using testing::makeLocation;

const char* const kNames[] = {"Meeting room", "Office", "Kitchen", "Lab",
                              "Library",      "Toilet", "Stairs",  "Café"};

Location randomLocation(std::int32_t id, std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto location = makeLocation(id, std::string(kNames[pick(8)]) + " " + std::to_string(pick(40)),
                               55.78 + pick(100) * 1e-4, 12.51 + pick(100) * 1e-4);
  location.status = static_cast<std::uint32_t>(pick(4));
  location.altitude = static_cast<float>(pick(4) - 1);
  location.typeId = pick(5);
  location.isIndoor = pick(5) != 0;
  location.parentId = pick(3) == 0 ? pick(60) : id;
  return location;
}

std::shared_ptr<LocationService> loaded(std::vector<Location> locations) {
  auto service = LocationService::create();
  service->registerLocationSources({std::make_shared<FakeSource>(std::move(locations))});
  return service;
}

TEST(SearchAfterUpdates, RefreshedAndDeletedLocationsSearchLikeAFreshLoad) {
  std::mt19937 random(7);
  std::map<std::int32_t, Location> current;
  for (std::int32_t id = 0; id < 60; ++id) current[id] = randomLocation(id, random);
  std::vector<Location> initial;
  for (const auto& [id, location] : current) initial.push_back(location);
  auto source = std::make_shared<FakeSource>(initial);
  auto service = std::dynamic_pointer_cast<LocationServiceImpl>(LocationService::create());
  service->registerLocationSources({source});

  for (int round = 0; round < 30; ++round) {
    std::vector<Location> refreshed;
    for (int i = 0; i < 4; ++i) {
      auto id = static_cast<std::int32_t>(random() % 70);  // some ids are new
      current[id] = randomLocation(id, random);
      refreshed.push_back(current[id]);
    }
    service->onLocationsUpdated(refreshed, source);
    auto gone = static_cast<std::int32_t>(random() % 70);
    current.erase(gone);
    service->onLocationsDeleted({gone}, source);
  }
  std::vector<Location> finalLocations;
  for (const auto& [id, location] : current) finalLocations.push_back(location);
  auto fresh = loaded(finalLocations);

  std::vector<std::pair<Query, Filter>> searches;
  for (const char* text : {"", "office", "meting", "lab 1", "toilet 3", "caf"}) {
    Query query;
    query.query = text;
    searches.push_back({query, Filter{}});
    query.near = Coordinate{55.785, 12.515};
    query.nearAltitude = 1;
    searches.push_back({query, Filter{}});
  }
  Filter filtered;
  filtered.types = {1, 3};
  filtered.altitude = {0, 1};
  filtered.ignoreSearchableStatus = true;
  searches.push_back({Query{}, filtered});
  Filter parents;
  parents.parents = {2, 5, 11};
  parents.depth = 3;
  searches.push_back({Query{}, parents});
  for (const auto& [query, filter] : searches) {
    EXPECT_EQ(service->getLocations(query, filter), fresh->getLocations(query, filter))
        << "query \"" << query.query << "\"";
  }

  // Without text or near point, hits within bounds come in the spatial index's own order,
  // which depends on how the index was built: the same hits, in an order of their own.
  Filter bounds;
  bounds.bounds = CoordinateBounds{Coordinate{55.785, 12.515}, Coordinate{55.78, 12.51}};
  auto incremental = service->getLocations(Query{}, bounds);
  auto reloaded = fresh->getLocations(Query{}, bounds);
  std::sort(incremental.begin(), incremental.end());
  std::sort(reloaded.begin(), reloaded.end());
  EXPECT_EQ(incremental, reloaded);
  EXPECT_FALSE(reloaded.empty());
}

}  // namespace
}  // namespace CRCommon
