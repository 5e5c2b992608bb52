// Reading the sample venue generator's "locations" answer of 50 000 locations the way the
// default location source reads it (location by location), against a plain JSON parse of
// the same bytes; and the whole path: read, build each location's core record and
// register the records with the location core.
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "bench/support/sample_venue_locations.h"
#include "core/service/location_service_impl.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/sync_json.cpp"
#include "tools/sample_venue/venue_plan.cpp"

namespace {

constexpr int kLocations = 50000;

const std::string& locationsAnswer() {
  static const std::string text = [] {
    const auto venue = sample_venue::planVenue({42, kLocations});
    const sample_venue::SampleIdentity identity{"benchsolution", 1765843200};
    return sample_venue::syncAnswers(venue, identity, "en").at("locations").dump();
  }();
  return text;
}

void BM_PlainJsonParse(benchmark::State& state) {
  const std::string& text = locationsAnswer();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond);

void BM_ReadLocationList(benchmark::State& state) {
  const std::string& text = locationsAnswer();
  std::size_t count = 0;
  for (auto _ : state) {
    auto dataset = corvella::HXCorvellaLocationSource::readLocationDataset(text);
    count = dataset->list()->size();
    benchmark::DoNotOptimize(dataset);
  }
  state.counters["locations"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadLocationList)->Unit(benchmark::kMillisecond);

// Read, build the core records (entering the ids into the key's index) and register them.
void BM_ReadAndStoreInCore(benchmark::State& state) {
  using namespace corvella;
  HXServices services;
  services.entryClass.apiKey = [] { return std::optional<std::string>("benchsolution"); };
  services.locations = HXLocationSourceIndex::serviceHooks();
  HXServices::install(std::move(services));
  const std::string& text = locationsAnswer();
  for (auto _ : state) {
    HXLocationSourceIndex::clearAll();
    auto dataset = HXCorvellaLocationSource::readLocationDataset(text);
    std::vector<CRCommon::Location> records;
    records.reserve(dataset->list()->size());
    for (const auto& location : *dataset->list()) records.push_back(*location->crLocation());
    auto service = CRCommon::LocationServiceImpl::create();
    service->registerLocationSources({std::make_shared<SampleVenueLocationSource>(std::move(records))});
    benchmark::DoNotOptimize(service->store().locations().size());
  }
  HXLocationSourceIndex::clearAll();
  HXServices::reset();
}
BENCHMARK(BM_ReadAndStoreInCore)->Unit(benchmark::kMillisecond);

}  // namespace
