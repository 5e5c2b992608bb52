// Conflict resolution of one marker redraw on the sample venue generator's 20 000-location
// variant, every location a record (all floors together, the densest case): location
// records with 24 x 24 point icons standing on their projected points, as the redraw
// pipeline hands them over. Timed in turns over the same records:
// - the reference: the location core's clustering engine alone on the clustering
//   candidates, already converted to its records;
// - the map layer: clustering through the map's engine (conversion, clusters, cluster
//   records) and hiding by overlap, sharing their work as the redraw pipeline does.
// Each iteration gets fresh records (made untimed, as the stages change them); the order
// of the two turns alternates. The counter "layer/core" is the target (at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/clustering/location_clustering_engine.h"
#include "map/redraw/HXMarkerConflictStages.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/geo.h"
#include "tools/sample_venue/venue_plan.cpp"

namespace {

using namespace corvella;
using Clock = std::chrono::steady_clock;

constexpr int kLocations = 20000;
constexpr platform::Size kViewSize{400, 600};
constexpr platform::Size kIconSize{24, 24};
constexpr platform::Size kClusterSize{40, 36};

struct Venue {
  struct Location {
    std::shared_ptr<HXLocation> location;
    platform::LocationCoordinate at;
    std::optional<std::string> clusteringId;
    std::int64_t rank;
  };
  Venue() {
    const auto plan = sample_venue::planVenue({42, kLocations});
    double lat = 0, lng = 0;
    for (const auto& planned : plan.locations) {
      const platform::LocationCoordinate at{sample_venue::latOf(planned.point),
                                            sample_venue::lngOf(planned.point)};
      auto location = HXLocation::initWithPoint(HXPoint(at.latitude, at.longitude), planned.name.at("en"));
      location->setLocationId(planned.id);
      const auto& type = sample_venue::locationType(planned.type);
      locations.push_back(
          {location, at,
           type.clusteringId.empty() ? std::nullopt : std::optional<std::string>(type.clusteringId),
           type.base == sample_venue::BaseType::Poi ? 10 : 0});
      lat += at.latitude;
      lng += at.longitude;
    }
    centre = {lat / locations.size(), lng / locations.size()};
  }
  std::vector<Location> locations;
  platform::LocationCoordinate centre;
};

const Venue& venue() {
  static const Venue shared;
  return shared;
}

// The redraw as stage 1 leaves it.
HXMarkerRedrawSnapshot redrawAt(const platform::MapProjection& projection) {
  HXMarkerRedrawSnapshot redraw;
  redraw.cameraTarget = venue().centre;
  redraw.records.reserve(venue().locations.size());
  for (const auto& l : venue().locations) {
    const auto point = projection.pointForCoordinate(l.at);
    auto record = HXLocationDisplayMetadata::newWithLocation(l.location, point, redraw.records.size(),
                                                             l.clusteringId, l.rank);
    const platform::Rect rect{{point.x - kIconSize.width / 2, point.y - kIconSize.height}, kIconSize};
    record->setMarkerImageRect(rect);
    redraw.records.push_back(std::move(record));
  }
  return redraw;
}

class FixedSize : public CRCommon::LocationClusteringEngineDelegate {
 public:
  CRCommon::Size sizeForClusterCount(std::int32_t, const std::string&) override {
    return {kClusterSize.width, kClusterSize.height};
  }
  bool clusteringIsCancelled() override { return false; }
};

void BM_ConflictResolutionAgainstCoreClustering(benchmark::State& state) {
  const platform::MapProjection projection({venue().centre, static_cast<float>(state.range(0)), 0, 0},
                                           kViewSize);
  // The reference's records: the candidates the map's clustering hands to the core.
  std::vector<CRCommon::LocationDisplayMetadata> coreRecords;
  for (const auto& record : redrawAt(projection).records) {
    if (record->clusteringId()) coreRecords.push_back(record->crLocationDisplayMetadata());
  }
  const auto core = CRCommon::LocationClusteringEngine::create();
  const auto delegate = std::make_shared<FixedSize>();
  const HXClusterSizing sizing = [](std::uint32_t, const std::string&) { return kClusterSize; };

  Clock::duration coreTime{}, layerTime{}, clusterTime{};
  std::size_t clusters = 0, shown = 0, iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto redraw = redrawAt(projection);
    state.ResumeTiming();
    const auto timeCore = [&] {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(core->computeClusters(coreRecords, delegate).size());
      coreTime += Clock::now() - start;
    };
    const auto timeLayer = [&] {
      const auto start = Clock::now();
      HXMarkerOverlapWork work;
      // Alive through the hiding, as the redraw keeps them (their records stand for them).
      const auto made = HXClusterOverlappingMarkers(redraw, sizing, &work);
      const auto clustered = Clock::now();
      HXHideOverlappingMarkers(redraw, &work);
      const auto end = Clock::now();
      clusters = made.size();
      clusterTime += clustered - start;
      layerTime += end - start;
    };
    if (iteration++ % 2) {
      timeCore();
      timeLayer();
    } else {
      timeLayer();
      timeCore();
    }
    state.PauseTiming();
    shown = 0;
    for (const auto& record : redraw.records) shown += record->targetAlpha() > 0;
    redraw = {};
    state.ResumeTiming();
  }
  const auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(iteration);
  };
  state.counters["core_ms"] = ms(coreTime);
  state.counters["layer_ms"] = ms(layerTime);
  state.counters["clustering_ms"] = ms(clusterTime);
  state.counters["layer/core"] = ms(layerTime) / ms(coreTime);
  state.counters["clusters"] = static_cast<double>(clusters);
  state.counters["shown"] = static_cast<double>(shown);
}

BENCHMARK(BM_ConflictResolutionAgainstCoreClustering)
    ->ArgName("zoom")
    ->Arg(16)
    ->Arg(18)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
