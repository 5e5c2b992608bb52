// Searching the location core as the object layer does, over the sample venue's large
// variant: typical one- and two-word texts (typed whole, as a prefix and misspelt), a
// near point alone, bounds alone, a blank text, and eight searchers at once.
//
// BM_QueryMix runs a mix of texts drawn from the venue's own names, one kind at a time
// and all kinds together, and reports the median and the 95th percentile of single
// searches (p50_ms, p95_ms, in processor time). Names are dominated by a few words that
// thousands of locations share ("office" alone starts 21 000 of 50 000), so the mix has
// a long tail.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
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

enum class QueryKind { Exact, Prefix, Misspelt, TwoWords, All };

// Texts a user types to find a location of the venue: the first word of a name whole, a
// prefix of it, the word with one letter left out, doubled or changed, or the whole name
// of two words or more. The same texts every run.
std::vector<Query> queryMix(int locations, QueryKind kind) {
  const sample::SampleVenue venue = sample::makeSampleVenue(locations);
  std::mt19937 random(17);
  std::vector<Query> queries;
  for (int made = 0; queries.size() < 300; ++made) {
    const Location& location = venue.locations[random() % venue.locations.size()];
    const std::string name = location.properties.front().value;
    const std::string word = name.substr(0, name.find(' '));
    const auto thisKind = kind == QueryKind::All ? static_cast<QueryKind>(made % 4) : kind;
    std::string text;
    switch (thisKind) {
      case QueryKind::Exact:
        text = word;
        break;
      case QueryKind::Prefix:
        text = word.substr(0, std::min<std::size_t>(word.size(), 3 + random() % 3));
        break;
      case QueryKind::Misspelt: {
        if (word.size() < 4) continue;
        text = word;
        const std::size_t at = 1 + random() % (text.size() - 2);
        switch (random() % 3) {
          case 0:
            text.erase(at, 1);
            break;
          case 1:
            text.insert(at, 1, text[at]);
            break;
          default:
            text[at] = text[at] == 'e' ? 'a' : 'e';
        }
        break;
      }
      default:
        if (name.find(' ') == std::string::npos) continue;
        text = name;
    }
    queries.push_back(textQuery(text));
  }
  return queries;
}

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double percentileMilliseconds(std::vector<double>& seconds, double fraction) {
  if (seconds.empty()) return 0;
  const auto at =
      seconds.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(seconds.size() - 1));
  std::nth_element(seconds.begin(), at, seconds.end());
  return *at * 1000;
}

// Arguments: venue size, query kind (0 exact, 1 prefix, 2 misspelt, 3 two words, 4 all).
void BM_QueryMix(benchmark::State& state) {
  const LocationStore& store = storeOf(static_cast<int>(state.range(0)));
  const std::vector<Query> queries =
      queryMix(static_cast<int>(state.range(0)), static_cast<QueryKind>(state.range(1)));
  const Filter filter = pageFilter();
  // One iteration runs the whole mix; the percentiles are those of its single searches,
  // in processor time of the searching thread (time the thread waits for a processor on a
  // busy machine does not count).
  std::vector<double> seconds;
  for (auto _ : state) {
    for (const Query& query : queries) {
      const double start = threadSeconds();
      const auto ids = searchLocations(store, query, filter);
      seconds.push_back(threadSeconds() - start);
      benchmark::DoNotOptimize(ids.data());
    }
  }
  state.counters["p50_ms"] = percentileMilliseconds(seconds, 0.5);
  state.counters["p95_ms"] = percentileMilliseconds(seconds, 0.95);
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
BENCHMARK(BM_QueryMix)
    ->ArgNames({"locations", "kind"})
    ->ArgsProduct({{50000},
                   {static_cast<int>(QueryKind::Exact), static_cast<int>(QueryKind::Prefix),
                    static_cast<int>(QueryKind::Misspelt), static_cast<int>(QueryKind::TwoWords),
                    static_cast<int>(QueryKind::All)}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConcurrentSearchers)->Apply(venueSizes)->Threads(8)->UseRealTime();

}  // namespace
