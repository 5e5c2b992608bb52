// One marker redraw of the map control on a 20 000-location variant of the sample venue:
// the ground floor's locations copied side by side (each copy moved by a whole step of
// the venue's size) until there are 20 000, handed to the location service by a source of
// the benchmark's own. The SDK runs offline on the sample venue with a map control on a
// headless 1280 x 800 map view; the type rules show their markers (a 24 x 24 point icon,
// no label) from zoom 15 on, so every location in view takes part. Three views: the whole
// variant, one building (one copy), one room.
//
// Each iteration moves the camera a little and lets the control take in the locations in
// view and apply the redraw the move asked for (not timed); then it times the redraw a
// camera change requests, from the request to the end of its apply step: the snapshot on
// the main thread (redrawMarkerIcons), the operation on the marker redraw queue, the
// apply step on the main thread. Clustering is on. The reference, in the same iteration:
// the location core's clustering engine (computeClusters) on the same records, their
// rectangles measured as the redraw does.
// "total/clustering" is the redraw's time against the reference's: at most 3.
// "main/total" is the main thread's share of the redraw: at most a third.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Public/data/entry/Corvella.h"
#include "Public/data/locations/HXLocationService.h"
#include "Public/data/locations/HXLocationSource.h"
#include "core/clustering/location_clustering_engine.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/redraw/HXMarkerRedraw.h"
#include "platform/dispatch/main_loop.h"
#include "platform/dispatch/operation.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "platform/runtime/install.h"
#include "platform/storage/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace corvella;
using Clock = std::chrono::steady_clock;

constexpr platform::Size kFrame{1280, 800};
constexpr std::size_t kLocations = 20000;
constexpr int kCopiesPerRow = 15;
// A copy's step east and north, a little more than the venue's size.
constexpr double kStepLongitude = 0.002;
constexpr double kStepLatitude = 0.001;
const std::string kSolutionId = "6d3b4f7a2613e2233ee0c910021dfe3d";  // the sample venue's key
const auto kTimeout = std::chrono::seconds(60);

// Moves every [longitude, latitude] pair within `node` by the offsets.
void moveCoordinates(nlohmann::json& node, double east, double north) {
  if (!node.is_array()) return;
  if (node.size() == 2 && node[0].is_number() && node[1].is_number()) {
    node[0] = node[0].get<double>() + east;
    node[1] = node[1].get<double>() + north;
    return;
  }
  for (auto& child : node) moveCoordinates(child, east, north);
}

// The ground floor's locations copied side by side until there are `count`, with the
// bounds of the whole and of the copy in the middle.
struct Variant {
  std::vector<std::shared_ptr<HXLocation>> locations;
  platform::MapCoordinateBounds whole;
  platform::MapCoordinateBounds middleCopy;
  platform::LocationCoordinate middleRoom;
};

Variant makeVariant(std::size_t count) {
  std::ifstream file(CORVELLA_SOURCE_DIR "/resources/sample-venue/res/cr_sync_locations_en.json");
  std::vector<nlohmann::json> groundFloor;
  for (auto& feature : nlohmann::json::parse(file))
    if (feature["properties"].value("floor", 1) == 0) groundFloor.push_back(std::move(feature));
  Variant variant;
  const std::size_t copies = (count + groundFloor.size() - 1) / groundFloor.size();
  const std::size_t middle = copies / 2;
  for (std::size_t copy = 0; copy < copies && variant.locations.size() < count; ++copy) {
    const double east = kStepLongitude * static_cast<double>(copy % kCopiesPerRow + 1);
    const double north = kStepLatitude * static_cast<double>(copy / kCopiesPerRow + 1);
    for (std::size_t i = 0; i < groundFloor.size() && variant.locations.size() < count; ++i) {
      auto feature = groundFloor[i];
      // Ids that differ early, as the service's random ones do.
      feature["id"] = std::to_string(copy) + "-" + feature["id"].get<std::string>();
      moveCoordinates(feature["geometry"]["coordinates"], east, north);
      if (feature["geometry"].contains("bbox")) {
        auto& box = feature["geometry"]["bbox"];
        box = nlohmann::json::array({box[0].get<double>() + east, box[1].get<double>() + north,
                                     box[2].get<double>() + east, box[3].get<double>() + north});
      }
      moveCoordinates(feature["properties"]["anchor"]["coordinates"], east, north);
      auto location = HXLocation::fromJson(std::move(feature));
      if (!location || !location->geometry()) continue;
      const auto at = location->geometry()->getCoordinate();
      variant.whole = variant.whole.including(at);
      if (copy == middle) {
        variant.middleCopy = variant.middleCopy.including(at);
        if (location->type() == "MeetingRoom") variant.middleRoom = at;
      }
      variant.locations.push_back(std::move(location));
    }
  }
  return variant;
}

class VariantSource : public HXLocationSource {
 public:
  explicit VariantSource(std::vector<std::shared_ptr<HXLocation>> locations)
      : locations_(std::move(locations)) {}
  std::vector<std::shared_ptr<HXLocation>> getLocations() override { return locations_; }
  void addLocationsObserver(const std::shared_ptr<HXLocationsObserver>&) override {}
  void removeLocationsObserver(const std::shared_ptr<HXLocationsObserver>&) override {}
  HXLocationSourceStatus status() override { return HXLocationSourceStatusAvailable; }
  std::int32_t sourceId() override { return 4711; }

 private:
  std::vector<std::shared_ptr<HXLocation>> locations_;
};

class ClusterSizes : public CRCommon::LocationClusteringEngineDelegate {
 public:
  explicit ClusterSizes(HXMapControl& control) : control_(control) {}
  CRCommon::Size sizeForClusterCount(int32_t count, const std::string& id) override {
    const auto size = control_.getImageSizeForLocationClusterWithCount(static_cast<std::uint32_t>(count), id);
    return {size.width, size.height};
  }
  bool clusteringIsCancelled() override { return false; }

 private:
  HXMapControl& control_;
};

bool runMainUntil(const std::function<bool()>& done) {
  return platform::MainLoop::instance().runUntil(done, kTimeout);
}

// The SDK offline on the sample venue with the variant's source, and a ready map control.
struct RedrawEnvironment {
  RedrawEnvironment() {
    platform::Paths paths;
    paths.cachesDirectory = folder.path() / "caches";
    paths.appResourcesDirectory = CORVELLA_SOURCE_DIR "/resources/sample-venue";
    platform::setPaths(paths);
    platform::install();
    platform::MainScreen::setScale(1);
    Corvella::setOfflineMode(true);
    Corvella::provideSolutionId(kSolutionId);
    if (!runMainUntil([] { return Corvella::currentSolution() != nullptr; })) return;
    Corvella::registerLocationSources({std::make_shared<VariantSource>(variant.locations)});

    map = platform::MapView::create({{0, 0}, kFrame});
    map->setCamera(*map->cameraForBounds(variant.whole, {}));
    control = HXMapControl::initWithMap(map);
    control->setEnableConflictResolutionByClustering(true);
    if (!runMainUntil([this] { return control->mapContentReady(); })) return;
    // Every type shows an icon of its own colour, without a label, from zoom 15 on.
    const auto solution = Corvella::currentSolution();
    int hue = 0;
    for (const auto& type : solution->types()) {
      const auto rule = control->getDisplayRuleForTypeNamed(type->name());
      if (!rule) continue;
      const double shade = static_cast<double>(hue++ % 12) / 12;
      rule->setIcon(iconOfColour(platform::Color(shade, 0.5, 1 - shade)));
      rule->setShowLabel(false);
      rule->setZOn(15);
    }
    ready = true;
  }

  static HXImagePtr iconOfColour(const platform::Color& colour) {
    const auto context = platform::ImageContext::create({24, 24}, false, 1);
    context->setFillColor(colour);
    context->fillEllipse({{0, 0}, {24, 24}});
    return context->finishImage();
  }

  // Moves the camera to `camera` and waits until the locations in view are taken in and
  // the redraw the move asked for is applied.
  bool moveTo(const platform::CameraPosition& camera) {
    const auto before = control->locationData();
    map->setCamera(camera);
    if (!runMainUntil([&] { return control->locationData() != before; })) return false;
    // The eligible markers carry their icons now: they take part from this redraw on.
    control->setupLocationsEligibleForDisplay();
    control->redrawMarkerIcons();
    control->markerRedrawQueue()->waitUntilAllOperationsAreFinished();
    platform::MainLoop::instance().runUntil([] { return false; }, std::chrono::milliseconds(1));
    return true;
  }

  testing::TempDir folder{"corvella-bench"};
  Variant variant = makeVariant(kLocations);
  std::shared_ptr<platform::MapView> map;
  std::shared_ptr<HXMapControl> control;
  bool ready = false;
};

RedrawEnvironment& environment() {
  static RedrawEnvironment shared;
  return shared;
}

// The core's records of the eligible locations' markers in the view now, measured as the
// redraw measures them.
std::vector<CRCommon::LocationDisplayMetadata> coreRecords(HXMapControl& control) {
  HXMarkerRedraw redraw;
  redraw.camera = HXRedrawCameraGeometry::ofMap(*control.map());
  const auto projection = control.map()->projection();
  for (const auto& location : control.locationsEligibleForDisplay()) {
    const auto marker = control.markerMngr()->markerForLocation(location);
    const auto shape = HXRedrawMarkerShape::ofMarker(marker.get());
    const auto rule = control.getEffectiveDisplayRuleForLocation(*location);
    redraw.snapshot.records.push_back(HXLocationDisplayMetadata::newWithLocation(
        location, projection.pointForCoordinate(shape.position), redraw.snapshot.records.size(),
        rule ? rule->clusteringId() : std::nullopt,
        rule ? std::optional(rule->displayRank()) : std::nullopt));
    redraw.shapes.push_back(shape);
  }
  HXMeasureMarkerRects(redraw);
  std::vector<CRCommon::LocationDisplayMetadata> records;
  for (const auto& record : redraw.snapshot.records)
    if (record->clusteringId()) records.push_back(record->crLocationDisplayMetadata());
  return records;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

enum View : int { WholeVenue = 0, OneBuilding = 1, OneRoom = 2 };

void BM_MarkerRedrawAfterCameraChange(benchmark::State& state) {
  auto& env = environment();
  if (!env.ready) {
    state.SkipWithError("the sample venue's map control did not become ready");
    return;
  }
  const auto view = static_cast<View>(state.range(0));
  const platform::CameraPosition camera =
      view == WholeVenue    ? *env.map->cameraForBounds(env.variant.whole, {})
      : view == OneBuilding ? *env.map->cameraForBounds(env.variant.middleCopy, {})
                            : platform::CameraPosition{env.variant.middleRoom, 21};
  const auto engine = CRCommon::LocationClusteringEngine::create();
  const auto sizes = std::make_shared<ClusterSizes>(*env.control);
  const auto queue = env.control->markerRedrawQueue();
  double total = 0, main = 0, snapshot = 0, clustering = 0;
  std::size_t records = 0;
  int step = 0;
  for (auto _ : state) {
    auto moved = camera;
    moved.target.longitude += 1e-7 * (++step % 2);
    if (!env.moveTo(moved)) {
      state.SkipWithError("the locations in view did not arrive");
      return;
    }
    const double applied = env.control->latestTimeOfIconRedraw();
    const auto start = Clock::now();
    env.control->redrawMarkerIcons();
    const auto requested = Clock::now();
    queue->waitUntilAllOperationsAreFinished();
    const auto worked = Clock::now();
    runMainUntil([&] { return env.control->latestTimeOfIconRedraw() != applied; });
    const auto end = Clock::now();
    total += seconds(end - start);
    main += seconds(requested - start) + seconds(end - worked);
    snapshot += seconds(requested - start);
    state.SetIterationTime(seconds(end - start));

    const auto core = coreRecords(*env.control);
    records = core.size();
    const auto clusteringStart = Clock::now();
    benchmark::DoNotOptimize(engine->computeClusters(core, sizes));
    clustering += seconds(Clock::now() - clusteringStart);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["records"] = static_cast<double>(records);
  state.counters["redraw_ms"] = total / n * 1e3;
  state.counters["main_ms"] = main / n * 1e3;
  state.counters["snapshot_ms"] = snapshot / n * 1e3;
  state.counters["clustering_ms"] = clustering / n * 1e3;
  state.counters["total/clustering"] = total / clustering;
  state.counters["main/total"] = main / total;
}

BENCHMARK(BM_MarkerRedrawAfterCameraChange)
    ->ArgName("view")
    ->Arg(WholeVenue)
    ->Arg(OneBuilding)
    ->Arg(OneRoom)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
