// Searching the location core as the object layer does, over the sample venue's large
// variant: typical one- and two-word texts (typed whole, as a prefix and misspelt), a
// near point alone, bounds alone, a blank text, and eight searchers at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/search/location_search.h"
#include "core/store/location_store.h"
#include "tests/core/support/rank_sample_venue.h"

namespace {

using namespace CRCommon;

// One store per venue size, built on first use and then only read.
const LocationStore& storeOf(int locations) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<LocationStore>> stores;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& store = stores[locations];
  if (!store) {
    const sample::SampleVenue venue = sample::makeSampleVenue(locations);
    store = std::make_unique<LocationStore>();
    store->setGroups(venue.groups);
    store->reload({venue.locations});
  }
  return *store;
}

// A page of 50, as a search field shows, with no other restriction.
Filter pageFilter() {
  Filter filter;
  filter.take = 50;
  filter.altitude =
      filter.outdoorAltitude = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};
  filter.depth = 1;
  return filter;
}

Query textQuery(const std::string& text) {
  Query query;
  query.query = text;
  return query;
}

void runSearches(benchmark::State& state, const std::vector<Query>& queries, const Filter& filter) {
  const LocationStore& store = storeOf(static_cast<int>(state.range(0)));
  std::size_t next = static_cast<std::size_t>(state.thread_index());
  std::size_t found = 0;
  for (auto _ : state) {
    const auto ids = searchLocations(store, queries[next++ % queries.size()], filter);
    found += ids.size();
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["ids"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void BM_ExactWord(benchmark::State& state) { runSearches(state, {textQuery("library")}, pageFilter()); }
void BM_Prefix(benchmark::State& state) { runSearches(state, {textQuery("defib")}, pageFilter()); }
void BM_MisspeltWord(benchmark::State& state) { runSearches(state, {textQuery("labratory")}, pageFilter()); }
void BM_TwoWords(benchmark::State& state) { runSearches(state, {textQuery("lecture hall")}, pageFilter()); }
void BM_BlankQuery(benchmark::State& state) { runSearches(state, {textQuery("")}, pageFilter()); }

void BM_NearPointOnly(benchmark::State& state) {
  Query query;
  query.near = sample::toCoordinate({60, 40});
  query.nearAltitude = 1;
  runSearches(state, {query}, pageFilter());
}

void BM_BoundsOnly(benchmark::State& state) {
  Filter filter = pageFilter();
  filter.take = std::numeric_limits<std::int32_t>::max();
  filter.bounds = {sample::toCoordinate({90, 80}), sample::toCoordinate({20, 10})};
  runSearches(state, {Query{}}, filter);
}

// Eight searchers typing different things into one store at the same time.
void BM_ConcurrentSearchers(benchmark::State& state) {
  runSearches(state,
              {textQuery("library"), textQuery("defib"), textQuery("labratory"), textQuery("lecture hall"),
               textQuery("nuuk 2"), textQuery("office 3.1"), textQuery("toilet"), textQuery("kitchenete")},
              pageFilter());
}

void venueSizes(benchmark::internal::Benchmark* benchmark) {
  for (const int locations : {1000, 10000, 20000, 50000}) benchmark->Arg(locations);
  benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ExactWord)->Apply(venueSizes);
BENCHMARK(BM_Prefix)->Apply(venueSizes);
BENCHMARK(BM_MisspeltWord)->Apply(venueSizes);
BENCHMARK(BM_TwoWords)->Apply(venueSizes);
BENCHMARK(BM_NearPointOnly)->Apply(venueSizes);
BENCHMARK(BM_BoundsOnly)->Apply(venueSizes);
BENCHMARK(BM_BlankQuery)->Apply(venueSizes);
BENCHMARK(BM_ConcurrentSearchers)->Apply(venueSizes)->Threads(8)->UseRealTime();

}  // namespace
