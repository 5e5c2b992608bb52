// Registering a venue's locations with the location core: the store is rebuilt from
// scratch (locations, word index, children, packed spatial index), and a live update
// refreshes a few locations of a full store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/location_service_impl.h"

namespace {

using namespace CRCommon;

// A small deterministic generator (64-bit linear congruential).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((state_ >> 33) % bound);
  }

 private:
  std::uint64_t state_;
};

const std::vector<std::string> kRoomKinds = {"Room", "Office", "Meeting room", "Toilet", "Storage",
                                             "Cafe", "Shop", "Lab", "Classroom", "Auditorium"};
const std::vector<std::string> kCities = {"Copenhagen", "Aarhus", "Oslo", "Bergen", "Malmo", "Tokyo", "Kyoto",
                                          "Lisbon", "Porto", "Vienna", "Graz", "Zurich"};
constexpr int kGroupCount = 24;
constexpr int kFloorsPerBuilding = 6;
constexpr int kLocationsPerFloor = 200;

Location place(std::int32_t id, std::int32_t parent, std::string name, double lat, double lng, double halfSize,
               float floor) {
  Location location;
  location.locationId = id;
  location.parentId = parent;
  location.status = 3;
  location.properties.push_back({"en", "name", std::move(name)});
  location.properties.push_back({"", "externalid", "X-" + std::to_string(id)});
  location.geometry.position = {lat, lng};
  location.geometry.bounds = {{lat + halfSize, lng + halfSize}, {lat - halfSize, lng - halfSize}};
  location.altitude = floor;
  location.isIndoor = true;
  return location;
}

// A campus of buildings, floors and rooms with dense ids from 0: rooms carry names,
// external ids, a free field, some aliases and one or two categories.
std::vector<Location> generateVenue(int count) {
  Rng rng(20261217);
  std::vector<Location> locations;
  locations.reserve(static_cast<std::size_t>(count));
  const auto nextId = [&locations] { return static_cast<std::int32_t>(locations.size()); };
  locations.push_back(place(0, 0, "Campus", 55.68, 12.57, 0.02, 0));
  for (int building = 0; nextId() < count; ++building) {
    const double bLat = 55.67 + 0.002 * (building % 10), bLng = 12.56 + 0.002 * (building / 10);
    const std::int32_t buildingId = nextId();
    locations.push_back(place(buildingId, 0, "Building " + std::string(1, static_cast<char>('A' + building % 26)) +
                                                 std::to_string(building / 26),
                              bLat, bLng, 0.0009, 0));
    for (int floor = 0; floor < kFloorsPerBuilding && nextId() < count; ++floor) {
      const std::int32_t floorId = nextId();
      locations.push_back(place(floorId, buildingId, "Floor " + std::to_string(floor), bLat, bLng, 0.0009,
                                static_cast<float>(floor)));
      for (int room = 0; room < kLocationsPerFloor && nextId() < count; ++room) {
        const std::string& kind = kRoomKinds[rng.next(static_cast<std::uint32_t>(kRoomKinds.size()))];
        std::string name = kind == "Meeting room" ? kind + " " + kCities[rng.next(static_cast<std::uint32_t>(kCities.size()))]
                                                  : kind + " " + std::to_string(floor) + std::to_string(100 + room);
        Location location = place(nextId(), floorId, std::move(name), bLat + 0.000008 * (room % 20 - 10),
                                  bLng + 0.000008 * (room / 20 - 5), 0.000004, static_cast<float>(floor));
        location.groups.push_back(static_cast<std::int32_t>(rng.next(kGroupCount)));
        if (rng.next(3) == 0) location.groups.push_back(static_cast<std::int32_t>(rng.next(kGroupCount)));
        if (rng.next(5) == 0) location.aliases.push_back("wing " + std::to_string(rng.next(8)));
        if (rng.next(2) == 0) location.properties.push_back({"", "department", kCities[rng.next(12)] + " team"});
        locations.push_back(std::move(location));
      }
    }
  }
  return locations;
}

std::vector<Group> generateGroups() {
  std::vector<Group> groups;
  for (int id = 0; id < kGroupCount; ++id) {
    groups.push_back(Group{id, {}, {{"en", "name", "category " + std::to_string(id)}}, 1});
  }
  return groups;
}

class FixedSource : public LocationSource {
 public:
  explicit FixedSource(std::vector<Location> locations) : locations_(std::move(locations)) {}
  std::vector<Location> getLocations() override { return locations_; }
  void addLocationsObserver(const std::shared_ptr<LocationsObserver>&) override {}
  void removeLocationsObserver(const std::shared_ptr<LocationsObserver>&) override {}
  LocationSourceStatus status() override { return LocationSourceStatus::AVAILABLE; }
  std::int32_t sourceId() override { return 0; }

 private:
  std::vector<Location> locations_;
};

void BM_RegisterLocations(benchmark::State& state) {
  auto source = std::make_shared<FixedSource>(generateVenue(static_cast<int>(state.range(0))));
  auto service = LocationServiceImpl::create();
  service->setGroups(generateGroups());
  for (auto _ : state) {
    service->registerLocationSources({source});
    benchmark::DoNotOptimize(service->store().locations().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegisterLocations)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A live update renaming and moving 100 locations of a full store.
void BM_UpdateLocations(benchmark::State& state) {
  std::vector<Location> venue = generateVenue(static_cast<int>(state.range(0)));
  auto source = std::make_shared<FixedSource>(venue);
  auto service = LocationServiceImpl::create();
  service->setGroups(generateGroups());
  service->registerLocationSources({source});
  std::vector<Location> updates(venue.end() - 100, venue.end());
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (auto& location : updates) {
      location.properties[0].value = "Renamed " + std::to_string(round);
      location.geometry.bounds.northeast.lat += 1e-7;
    }
    service->onLocationsUpdated(updates, source);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(updates.size()));
}
BENCHMARK(BM_UpdateLocations)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
