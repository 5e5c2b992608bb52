// Drawing the map view into a picture: the sample venue's ground floor as the demo shows
// it (about 90 room and floor outlines, labelled markers), 1280 x 800 points at scale 2,
// into an ARGB image and into PNG bytes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "examples/demo/sample_venue_map.h"
#include "platform/graphics/image_codec.h"
#include "platform/mapkit/map_renderer.h"
#include "platform/runtime/install.h"

namespace {

using namespace corvella::platform;

constexpr Size kViewSize{1280, 800};
const MapRenderOptions kOptions{.scale = 2, .backgroundColor = Color(0.91, 0.9, 0.88)};

// The map and the platform it lives on, for one benchmark run.
class GroundFloor {
 public:
  GroundFloor() {
    install();
    map_ = makeSampleVenueGroundFloorMap(
        std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue", "en", kViewSize);
  }
  ~GroundFloor() {
    map_.reset();
    shutdown();
  }
  MapView* map() const { return map_.get(); }

 private:
  std::shared_ptr<MapView> map_;
};

void BM_RenderGroundFloorImage(benchmark::State& state) {
  GroundFloor floor;
  if (!floor.map()) {
    state.SkipWithError("the sample venue cannot be read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(renderMapImage(*floor.map(), kOptions));
  state.counters["overlays"] = static_cast<double>(floor.map()->overlays().size());
  state.counters["pixels/s"] = benchmark::Counter(kViewSize.width * kViewSize.height * 4 * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderGroundFloorImage)->Unit(benchmark::kMillisecond);

void BM_RenderGroundFloorPng(benchmark::State& state) {
  GroundFloor floor;
  if (!floor.map()) {
    state.SkipWithError("the sample venue cannot be read");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto png = renderMapPng(*floor.map(), kOptions);
    bytes = png ? png->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["png bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderGroundFloorPng)->Unit(benchmark::kMillisecond);

}  // namespace
