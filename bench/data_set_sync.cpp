// Synchronising the sample venue's whole data set (every endpoint, the images and the
// tile package) from its loopback backend: into an empty folder, and again when
// everything is current (conditional requests answered 304). The reference fetches the
// same files straight through the platform's HTTP session, six at a time, into memory:
// what the loopback transfer and six parallel downloads cost without the SDK's work.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXTileCache.h"
#include "Private/data/datasets/HXDataSetCacheManager.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/text/HXURLText.h"
#include "platform/dispatch/main_loop.h"
#include "platform/net/http_session.h"
#include "platform/runtime/install.h"
#include "platform/storage/paths.h"
#include "tests/support/sample_venue_backend.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace corvella;
namespace fs = std::filesystem;

// The platform, a caches folder of its own, the backend and the SDK pointed at it.
struct SyncEnvironment {
  // The folder and the backend are members, so both exist before this body runs and can supply the
  // caches path and the base URL.
  SyncEnvironment() {
    platform::install();
    platform::Paths paths;
    paths.cachesDirectory = folder.path() / "caches";
    platform::setPaths(paths);
    auto api = HXCRAPI::sharedInstance();
    api->setSessionToken("bench-session");
    api->setUseFixedBackendUrl(false);
    api->setCurrentBaseUrl(backend.baseUrl());
    HXServices services;
    // The key is copied into the closure, so the installed service does not refer back to this
    // object.
    services.entryClass.apiKey = [key = backend.apiKey()] { return std::optional<std::string>(key); };
    services.backend.loopbackBackendsAllowed = true;
    HXServices::install(std::move(services));
  }

  // Lies under the caches folder handed to the platform, so when a benchmark removes that folder
  // the tile cache's base path goes with it.
  fs::path dataSetFolder() const { return folder.path() / "caches" / "datasets" / backend.apiKey(); }

  // Synchronises the data set at full scope and pumps the main loop until the cycle ends.
  bool synchronise(HXDataSetCacheManager& manager) {
    // Looking the data set up first lets a second call on the same manager reuse it; it is added
    // only when the lookup finds nothing.
    auto dataSet = manager.dataSetWithId(backend.apiKey());
    if (!dataSet) dataSet = manager.addDataSet(backend.apiKey(), HXCachingScopeFull);
    HXTileCache::defaultTileCache()->setBasePath(dataSetFolder().string());
    bool done = false;
    std::optional<HXError> outcome;
    // The first callback marks the end of the cycle and the second records its error, so success
    // below needs both: the end seen in time and no error stored.
    manager.synchronizeCacheItems(
        dataSet->allCacheItems(), [&done](std::optional<HXError>) { done = true; },
        [&outcome](std::optional<HXError> result) { outcome = result; });
    // Pumping instead of blocking keeps work queued for the main loop running while this thread
    // waits. A cycle still open after two minutes counts as failed.
    const bool ended =
        platform::MainLoop::instance().runUntil([&done] { return done; }, std::chrono::minutes(2));
    return ended && !outcome;
  }

  // Every URL a full synchronisation fetches.
  std::vector<std::string> urls() const {
    std::vector<std::string> all{backend.syncUrl("dataset", "en")};
    for (const auto& endpoint : testing::SampleVenueBackend::dataSetEndpoints())
      all.push_back(backend.syncUrl(endpoint, "en"));
    all.insert(all.end(), backend.imageUrls().begin(), backend.imageUrls().end());
    all.insert(all.end(), backend.externalImageUrls().begin(), backend.externalImageUrls().end());
    all.push_back(backend.tilePackageUrl());
    return all;
  }

  testing::TempDir folder{"corvella-bench-sync"};
  testing::SampleVenueBackend backend;
};

// Built on the first call and then shared by the benchmarks here, so the backend's request log
// keeps growing from one to the next.
SyncEnvironment& environment() {
  static SyncEnvironment shared;
  return shared;
}

void BM_LoopbackFetchSixAtATime(benchmark::State& state) {
  auto& env = environment();
  const auto urls = env.urls();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    // These live for one pass. The loop below ends only when nothing waits and nothing runs, so
    // the callbacks that refer to them have done their counting by then.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> waiting(urls.begin(), urls.end());
    int running = 0;
    std::unique_lock lock(mutex);
    // The lock is released only inside wait, so a finished request can report only there. That
    // also means the callback has to come on another thread: run inline by dataTask, it would lock
    // a mutex its own thread holds.
    while (!waiting.empty() || running > 0) {
      while (running < HXDataSetCacheWorkScheduler::kMaxConcurrentTasks && !waiting.empty()) {
        platform::HttpRequest request;
        // Falls back to the raw text when encoding yields nothing.
        request.url = URLByPercentEncodingPath(waiting.front()).value_or(waiting.front());
        waiting.pop_front();
        ++running;
        platform::HttpSession::shared().dataTask(std::move(request),
                                                 [&](std::optional<platform::Bytes> body, auto, auto) {
                                                   std::lock_guard done(mutex);
                                                   // A failed fetch adds no bytes but still frees its
                                                   // slot, so the loop goes on and the loss shows in
                                                   // the bytes counter.
                                                   if (body) bytes += body->size();
                                                   --running;
                                                   // Notified under the lock, so the waiting thread
                                                   // cannot return from wait and destroy the condition
                                                   // variable in the middle of this call.
                                                   changed.notify_one();
                                                 });
      }
      changed.wait(lock);
    }
  }
  state.counters["files"] = static_cast<double>(urls.size());
  // The sum runs over the five passes, so dividing gives the size of one.
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoopbackFetchSixAtATime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SynchroniseIntoAnEmptyFolder(benchmark::State& state) {
  auto& env = environment();
  // The log already holds requests of earlier benchmarks; the difference from this mark belongs to
  // this one.
  const std::size_t before = env.backend.server().requests().size();
  for (auto _ : state) {
    // Emptying the folder and creating the manager stay outside the measured time, while adding
    // the data set, done in synchronise, is inside it.
    state.PauseTiming();
    fs::remove_all(env.folder.path() / "caches");
    auto manager = HXDataSetCacheManager::create([](HXLogEventName, nlohmann::json) {});
    state.ResumeTiming();
    if (!env.synchronise(*manager)) state.SkipWithError("the synchronisation failed");
  }
  state.counters["requests"] = static_cast<double>(env.backend.server().requests().size() - before) /
                               static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynchroniseIntoAnEmptyFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SynchroniseWithEverythingCurrent(benchmark::State& state) {
  auto& env = environment();
  fs::remove_all(env.folder.path() / "caches");
  auto manager = HXDataSetCacheManager::create([](HXLogEventName, nlohmann::json) {});
  // This untimed pass fills the folder. The same manager then serves the timed passes.
  if (!env.synchronise(*manager)) state.SkipWithError("the first synchronisation failed");
  // Marked after the filling pass, so the counter holds the repeat requests alone.
  const std::size_t before = env.backend.server().requests().size();
  for (auto _ : state) {
    if (!env.synchronise(*manager)) state.SkipWithError("the synchronisation failed");
  }
  state.counters["requests"] = static_cast<double>(env.backend.server().requests().size() - before) /
                               static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynchroniseWithEverythingCurrent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
