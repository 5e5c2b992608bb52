// A search through the locations provider, over the sample venue generator's
// 20 000-location variant, against the same search on the location core directly. The
// provider's search goes through the location service: the search event, the query and
// filter converted into the core's, a block on the core queue, the result ids turned back
// into locations, a data set handed to the main queue, which this thread runs. The core's
// search gets the already converted query and filter.
//
// Each iteration runs a mix of texts (whole words, a prefix, two words, a misspelling) for
// a page of 50, in real time since the provider's search crosses threads. Two steps in
// between show where the provider's time goes: the location service's search run on the
// core queue from this thread (conversion and ids to locations, no thread changes), and
// its asynchronous search (a pool thread for the core queue, then the main queue). One
// more shows the price of those two hand-offs alone: an empty block sent through the core
// queue to the main queue. The provider adds to the service's asynchronous search its
// search event, which is handed to the usage logger's queue.
//
// Run one after the other, these swing with a shared machine's load by more than the
// object layer costs; the paired benchmark runs the three paths in turns, text by text, and
// gives the service's and the provider's time as ratios to the core's. One search at a time
// pays the two hand-offs (core queue, then main queue) on top of the core's work.
//
// The target is set for searches in flight together, as an application's search field
// makes them: the last benchmark starts the five texts' searches through the provider at
// once and waits for all five answers, against the core searching the five texts one after
// the other; "in flight/core" must stay at or below 0.7.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/services/HXServices.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "Public/data/locations/HXLocationService.h"
#include "Public/data/locations/HXLocationsProvider.h"
#include "bench/support/sample_venue_locations.h"
#include "core/service/location_service.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/runtime/install.h"
#include "platform/storage/paths.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/sync_json.cpp"
#include "tools/sample_venue/venue_plan.cpp"

namespace {

using namespace corvella;
using platform::DispatchQueue;

constexpr int kLocations = 20000;
constexpr int kPage = 50;
const std::vector<std::string> kTexts{"office", "lect", "meeting room", "labratory", "toilet"};

// A source that holds the venue's locations and never changes.
class FixedLocations : public HXLocationSource {
 public:
  explicit FixedLocations(std::vector<std::shared_ptr<HXLocation>> locations)
      : locations_(std::move(locations)) {}
  std::vector<std::shared_ptr<HXLocation>> getLocations() override { return locations_; }
  void addLocationsObserver(const std::shared_ptr<HXLocationsObserver>&) override {}
  void removeLocationsObserver(const std::shared_ptr<HXLocationsObserver>&) override {}
  HXLocationSourceStatus status() override { return HXLocationSourceStatusReady; }
  std::int32_t sourceId() override { return 1; }

 private:
  std::vector<std::shared_ptr<HXLocation>> locations_;
};

// The platform on this thread, the SDK given a key offline, the venue's locations in a
// location service of its own and, converted by the same bridge, in a core of its own.
struct SearchEnvironment {
  SearchEnvironment() {
    char folderName[] = "/tmp/corvella-bench-XXXXXX";
    folder = mkdtemp(folderName);
    platform::install();
    platform::Paths paths;
    paths.cachesDirectory = folder / "caches";
    paths.appResourcesDirectory = folder / "resources";
    platform::setPaths(paths);

    HXServices services;
    services.entryClass.apiKey = [] { return std::optional<std::string>("benchsolution"); };
    services.entryClass.language = [] { return std::optional<std::string>("en"); };
    services.entryClass.offlineMode = [] { return true; };
    HXServices::install(std::move(services));
    service = HXLocationService::create();

    const auto venue = sample_venue::planVenue({42, kLocations});
    const sample_venue::SampleIdentity identity{"benchsolution", 1765843200};
    const auto text = sample_venue::syncAnswers(venue, identity, "en").at("locations").dump();
    const auto locations = *HXCorvellaLocationSource::readLocationDataset(text)->list();

    service->registerLocationSources({std::make_shared<FixedLocations>(locations)});
    HXLocationService::crcommonLocationServiceQueue()->syncBarrier([] {});
    provider = std::make_shared<HXLocationsProvider>(service);

    std::vector<CRCommon::Location> records;
    for (const auto& location : locations) records.push_back(*location->crLocation());
    core = CRCommon::LocationService::create();
    core->registerLocationSources({std::make_shared<SampleVenueLocationSource>(std::move(records))});
  }
  ~SearchEnvironment() {
    platform::shutdown();
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  std::shared_ptr<HXLocationService> service;
  std::shared_ptr<HXLocationsProvider> provider;
  std::shared_ptr<CRCommon::LocationService> core;
};

SearchEnvironment& environment() {
  static SearchEnvironment shared;
  return shared;
}

void BM_CoreSearch(benchmark::State& state) {
  auto& env = environment();
  std::vector<CRCommon::Query> queries;
  for (const auto& text : kTexts) {
    HXQuery query;
    query.setQuery(text);
    queries.push_back(query.crQuery());
  }
  HXFilter filter;
  filter.setTake(kPage);
  const CRCommon::Filter crFilter = filter.crFilter();
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& query : queries) hits += env.core->getLocations(query, crFilter).size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_CoreSearch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly();

std::vector<std::shared_ptr<HXQuery>> serviceQueries() {
  std::vector<std::shared_ptr<HXQuery>> queries;
  for (const auto& text : kTexts) {
    auto query = std::make_shared<HXQuery>();
    query->setQuery(text);
    queries.push_back(query);
  }
  return queries;
}

std::shared_ptr<HXFilter> pageFilter() {
  auto filter = std::make_shared<HXFilter>();
  filter->setTake(kPage);
  return filter;
}

void BM_ServiceSearchOnCoreQueue(benchmark::State& state) {
  auto& env = environment();
  const auto queries = serviceQueries();
  const auto filter = pageFilter();
  const auto& queue = HXLocationService::crcommonLocationServiceQueue();
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& query : queries)
      hits += queue->syncValue([&] { return env.service->getLocationsUsingQuery(*query, *filter); }).size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ServiceSearchOnCoreQueue)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly();

// Starts a search with `start`, which hands the number of hits to the function it is given,
// and runs this thread's main queue until the search is answered.
template <class Start>
std::size_t hitsAnsweredOnMain(Start&& start) {
  std::optional<std::size_t> hits;
  start(std::function<void(std::size_t)>([&hits](std::size_t count) { hits = count; }));
  platform::MainLoop::instance().runUntil([&hits] { return hits.has_value(); }, std::chrono::seconds(30));
  return hits.value_or(0);
}

// One search through the service's asynchronous path, answered on this thread's main queue.
std::size_t asynchronousSearch(SearchEnvironment& env, const std::shared_ptr<HXQuery>& query,
                               const std::shared_ptr<HXFilter>& filter) {
  return hitsAnsweredOnMain([&](const auto& answer) {
    env.service->iGetLocationsUsingQuery(query, filter,
                                         [answer](auto locations, auto) { answer(locations.size()); });
  });
}

void BM_ServiceAsynchronousSearch(benchmark::State& state) {
  auto& env = environment();
  const auto queries = serviceQueries();
  const auto filter = pageFilter();
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& query : queries) hits += asynchronousSearch(env, query, filter);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ServiceAsynchronousSearch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly();

// The core queue's pool thread, then the main queue, for a block that does nothing: five
// per iteration, as many as the searches above.
void BM_EmptyCoreQueueRoundTrip(benchmark::State& state) {
  environment();
  const auto& queue = HXLocationService::crcommonLocationServiceQueue();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      bool answered = false;
      queue->async([&answered] { DispatchQueue::main().async([&answered] { answered = true; }); });
      platform::MainLoop::instance().runUntil([&answered] { return answered; }, std::chrono::seconds(30));
    }
  }
}
BENCHMARK(BM_EmptyCoreQueueRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly();

std::vector<std::shared_ptr<HXLocationQuery>> providerQueries() {
  std::vector<std::shared_ptr<HXLocationQuery>> queries;
  for (const auto& text : kTexts) {
    auto query = std::make_shared<HXLocationQuery>();
    query->setQuery(text);
    query->setMax(kPage);
    queries.push_back(query);
  }
  return queries;
}

// One search through the provider, answered on this thread's main queue.
std::size_t providerSearch(SearchEnvironment& env, const std::shared_ptr<HXLocationQuery>& query) {
  return hitsAnsweredOnMain([&](const auto& answer) {
    env.provider->getLocationsUsingQuery(query, [answer](std::shared_ptr<HXLocationDataset> dataset, auto) {
      answer(dataset->list()->size());
    });
  });
}

void BM_ProviderSearch(benchmark::State& state) {
  auto& env = environment();
  const auto queries = providerQueries();
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& query : queries) hits += providerSearch(env, query);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ProviderSearch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly();

// Runs every path once, starting with the one whose turn it is, and adds each one's time
// to its total.
template <std::size_t N>
void runInTurns(const std::array<std::function<std::size_t()>, N>& paths, std::size_t turn,
                std::array<std::chrono::steady_clock::duration, N>& spent) {
  for (std::size_t k = 0; k < N; ++k) {
    const std::size_t path = (turn + k) % N;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(paths[path]());
    spent[path] += std::chrono::steady_clock::now() - start;
  }
}

// The same searches in turns: each text searched on the core, through the service's
// asynchronous path and through the provider, one after the other, so that a slow phase
// of a shared machine weighs on all three alike. The order of the three turns with every
// iteration (a search right after another of the same text finds warmer caches). The
// counters give each path's time against the core's.
void BM_PairedAgainstCore(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto& env = environment();
  const auto serviceQueryList = serviceQueries();
  const auto filter = pageFilter();
  const auto providerQueryList = providerQueries();
  std::vector<CRCommon::Query> crQueries;
  for (const auto& query : serviceQueryList) crQueries.push_back(query->crQuery());
  const CRCommon::Filter crFilter = filter->crFilter();
  std::array<Clock::duration, 3> spent{};  // core, service, provider
  std::size_t turn = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      const std::array<std::function<std::size_t()>, 3> paths{
          [&] { return env.core->getLocations(crQueries[i], crFilter).size(); },
          [&] { return asynchronousSearch(env, serviceQueryList[i], filter); },
          [&] { return providerSearch(env, providerQueryList[i]); }};
      runInTurns(paths, turn, spent);
    }
    ++turn;
  }
  const auto ratio = [&](std::size_t path) {
    return static_cast<double>(spent[path].count()) / spent[0].count();
  };
  state.counters["service/core"] = ratio(1);
  state.counters["provider/core"] = ratio(2);
}
BENCHMARK(BM_PairedAgainstCore)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly();

// The five texts' searches started through the provider at once, until all five are
// answered on this thread's main queue, in turns with the core searching the five texts
// one after the other. The counter gives the time in flight against the core's.
void BM_InFlightAgainstCore(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto& env = environment();
  const auto providerQueryList = providerQueries();
  const auto filter = pageFilter();
  std::vector<CRCommon::Query> crQueries;
  for (const auto& query : serviceQueries()) crQueries.push_back(query->crQuery());
  const CRCommon::Filter crFilter = filter->crFilter();
  const std::array<std::function<std::size_t()>, 2> paths{
      [&] {
        std::size_t hits = 0;
        for (const auto& query : crQueries) hits += env.core->getLocations(query, crFilter).size();
        return hits;
      },
      [&] {
        std::size_t hits = 0, answered = 0;
        for (const auto& query : providerQueryList)
          env.provider->getLocationsUsingQuery(query, [&](std::shared_ptr<HXLocationDataset> dataset, auto) {
            hits += dataset->list()->size();
            ++answered;
          });
        platform::MainLoop::instance().runUntil([&] { return answered == providerQueryList.size(); },
                                                std::chrono::seconds(30));
        return hits;
      }};
  std::array<Clock::duration, 2> spent{};  // core, provider in flight
  std::size_t turn = 0;
  for (auto _ : state) {
    runInTurns(paths, turn, spent);
    ++turn;
  }
  state.counters["in flight/core"] = static_cast<double>(spent[1].count()) / spent[0].count();
}
BENCHMARK(BM_InFlightAgainstCore)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly();

}  // namespace
