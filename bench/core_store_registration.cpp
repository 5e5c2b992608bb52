// Registering the sample venue's locations (large variant) with the location core: the
// store is rebuilt from scratch (locations, word index, children, packed spatial index);
// and a live update that renames and moves a few locations of a full store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/service/location_service_impl.h"
#include "tests/core/support/rank_sample_venue.h"

namespace {

using namespace CRCommon;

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
  const sample::SampleVenue venue = sample::makeSampleVenue(static_cast<int>(state.range(0)));
  auto source = std::make_shared<FixedSource>(venue.locations);
  auto service = LocationServiceImpl::create();
  service->setGroups(venue.groups);
  for (auto _ : state) {
    service->registerLocationSources({source});
    benchmark::DoNotOptimize(service->store().locations().size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(venue.locations.size()));
}
BENCHMARK(BM_RegisterLocations)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A live update renaming and moving 100 locations of a full store.
void BM_UpdateLocations(benchmark::State& state) {
  const sample::SampleVenue venue = sample::makeSampleVenue(static_cast<int>(state.range(0)));
  auto source = std::make_shared<FixedSource>(venue.locations);
  auto service = LocationServiceImpl::create();
  service->setGroups(venue.groups);
  service->registerLocationSources({source});
  std::vector<Location> updates(venue.locations.end() - 100, venue.locations.end());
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
