// Reading route-network documents of 10^3, 10^4 and 10^5 nodes (the sample venue
// generator's grid networks): time per read, and the heap the read needs at its peak and
// keeps afterwards, each against the document's size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "Private/routing/network/HXRouteNetworkData.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/route_network_builder.cpp"
#include "tools/sample_venue/route_network_grid.cpp"

// Every allocation of the program is counted, so that a read's heap can be measured.
namespace {
// Bytes asked for and not yet freed, without the header that counted() adds; heapPeak is their
// highest total since a read last reset it.
std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

// Puts the block's size in a header in front of it, for release() to subtract later. The header is
// as large as max_align_t, not just a size_t, so the pointer handed out keeps malloc's alignment.
void* counted(std::size_t size) {
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) throw std::bad_alloc();
  *block = size;
  const std::size_t now = heapInUse.fetch_add(size) + size;
  std::size_t peak = heapPeak.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void release(void* pointer) {
  if (!pointer) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
  heapInUse.fetch_sub(*block);
  std::free(block);
}
}  // namespace

// These forms belong together: release() reads a header that only counted() writes.
void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace {

// Built once per node count. Later insertions leave a std::map's elements in place, so the
// reference stays valid after the lock is gone.
const std::string& documentOf(int nodes) {
  static std::mutex mutex;
  static std::map<int, std::string> documents;
  const std::lock_guard lock(mutex);
  auto& text = documents[nodes];
  if (text.empty()) text = sample_venue::gridRouteNetworkDocument(nodes, 42).dump();
  return text;
}

void ReadRouteNetwork(benchmark::State& state) {
  const std::string& document = documentOf(static_cast<int>(state.range(0)));
  std::size_t peak = 0, kept = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse.load();
    // Starting the peak at the current level leaves out what was already held, such as the
    // document: from 5 MB, a top of 12 and an end at 8 give peak 7 and kept 3.
    heapPeak.store(before);
    auto data = corvella::HXRouteNetworkData::initWithData(document);
    // Taken while data is alive, so this is the result's own heap.
    kept = heapInUse.load() - before;
    peak = heapPeak.load() - before;
    if (!data->networks().at(0)->graph()) state.SkipWithError("no graph");
    benchmark::DoNotOptimize(data);
  }
  const double size = static_cast<double>(document.size());
  state.counters["file_MB"] = size / 1e6;
  state.counters["peak_x_file"] = static_cast<double>(peak) / size;
  state.counters["kept_x_file"] = static_cast<double>(kept) / size;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(ReadRouteNetwork)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
