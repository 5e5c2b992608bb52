// One frame of the sample venue's ground floor at 1280 x 800 points (screen scale 1), the
// camera fitting the floor's outline into the frame, its
// floor tiles taken from the data set's tile package in the tile cache, drawn two ways in
// turns over the same tiles:
// - the SDK: the floor's drawing layer on a headless map view, whose tiles are forgotten
//   before each frame, so that the map view's pumpTiles asks the layer for every tile in
//   view (each looked up in the tile cache and decoded on the background queue), then,
//   once every answer is in, renderMapImage draws the frame;
// - the reference, a plain program of our own: for each tile in view, cairo reads and
//   decodes its PNG file and paints it at its place on a 1280 x 800 surface.
// The order of the two turns alternates, so a shared machine's load weighs on both alike.
// "sdk/reference" is the SDK's time against the reference's: at most 1.3.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Private/data/caches/HXTileCache.h"
#include "map/tiles/HXFloorTileLayer.h"
#include "platform/dispatch/main_loop.h"
#include "platform/graphics/main_screen.h"
#include "platform/mapkit/map_renderer.h"
#include "platform/mapkit/map_tile_store.h"
#include "platform/runtime/install.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"
#include "tests/support/map_tiles.h"
#include "tests/support/sample_venue_files.h"
#include "tests/support/sample_venue_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace corvella;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr platform::Size kFrame{1280, 800};
constexpr int kGroundFloor = 0;

// The platform on this thread, a data set whose tile package holds the ground floor's
// tiles, the shared tile cache on it, and a map view over the ground floor with its layer.
struct FloorEnvironment {
  FloorEnvironment() {
    platform::install();
    platform::Paths paths;
    paths.cachesDirectory = folder.path() / "caches";
    paths.appResourcesDirectory = folder.path() / "resources";
    platform::setPaths(paths);
    platform::MainScreen::setScale(1);

    const auto sample = testing::SampleVenueFiles::read(testing::sampleVenueFolder());
    std::string building;
    const testing::SampleFloorPlan* plan = nullptr;
    for (const auto& [id, floors] : sample.floorPlans) {
      if (const auto found = floors.find(kGroundFloor); found != floors.end() && !plan) {
        building = id;
        plan = &found->second;
      }
    }
    // The camera that fits the ground floor's outline into the frame.
    double west = 180, east = -180, south = 90, north = -90;
    for (const auto& polygon : plan->outline) {
      for (const auto& [longitude, latitude] : polygon.front()) {
        west = std::min(west, longitude), east = std::max(east, longitude);
        south = std::min(south, latitude), north = std::max(north, latitude);
      }
    }
    map = platform::MapView::create({{0, 0}, kFrame});
    map->setCamera(*map->cameraForBounds({{south, west}, {north, east}}, {}));
    map->setDelegate(watch);

    const fs::path dataSet = folder.path() / "caches" / "datasets" / sample.solutionId;
    const fs::path package = HXTileCache::pathForTilePackageCacheInFolder(dataSet.string());
    fs::create_directories(package);
    const auto zoom = platform::tileZoomFor(map->camera().zoom, platform::TileLayer::kDefaultTileSize);
    for (const auto& tile : testing::tilesCovering({plan}, int(zoom))) {
      const std::string name = std::to_string(kGroundFloor) + "_" + std::to_string(tile.z) + "_" +
                               std::to_string(tile.x) + "_" + std::to_string(tile.y) + ".png";
      platform::fsx::writeAtomically(package / name, testing::floorTilePng({plan}, tile, false, 1));
    }
    HXTileCache::defaultTileCache()->setBasePath(dataSet.string());

    auto venue = std::make_shared<HXVenue>();
    venue->setTilesUrl(sample.tilesUrl);
    std::vector<std::shared_ptr<HXMapStyle>> styles;
    for (const auto& style : sample.styles) styles.push_back(std::make_shared<HXMapStyle>(style));
    venue->setStyles(styles);
    auto floor = std::make_shared<HXFloor>();
    floor->setBuildingId(building);
    floor->setZIndex(kGroundFloor);
    layer = HXFloorTileLayer::initWithVenue(venue, floor);
    layer->addToMap(map);

    // The reference paints the same tiles: those in view that the package holds.
    const auto projection = map->projection();
    for (const auto& tile : platform::tilesInView(projection, zoom)) {
      const std::string name = std::to_string(kGroundFloor) + "_" + std::to_string(tile.zoom) + "_" +
                               std::to_string(tile.x) + "_" + std::to_string(tile.y) + ".png";
      const auto northWest = projection.pointForCoordinate(testing::tileCorner(tile.x, tile.y, tile.zoom));
      const auto southEast =
          projection.pointForCoordinate(testing::tileCorner(tile.x + 1, tile.y + 1, tile.zoom));
      referenceTiles.push_back({(package / name).string(), northWest.x, northWest.y,
                                (southEast.x - northWest.x) / platform::TileLayer::kDefaultTileSize});
    }
  }
  ~FloorEnvironment() {
    layer.reset();
    map.reset();
    platform::shutdown();
  }

  // The SDK's frame: every tile asked for again, the answers waited for, the frame drawn.
  std::shared_ptr<platform::Image> sdkFrame() {
    layer->layer()->clearTileCache();
    const int before = watch->finished;
    map->pumpTiles();
    platform::MainLoop::instance().runUntil([&] { return watch->finished > before; },
                                            std::chrono::seconds(30));
    platform::MapRenderOptions options;
    options.scale = 1;
    return platform::renderMapImage(*map, options);
  }

  // The reference's frame.
  std::size_t referenceFrame() const {
    cairo_surface_t* frame =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kFrame.width), int(kFrame.height));
    cairo_t* cr = cairo_create(frame);
    std::size_t painted = 0;
    for (const auto& tile : referenceTiles) {
      cairo_surface_t* image = cairo_image_surface_create_from_png(tile.path.c_str());
      if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr);
        cairo_translate(cr, tile.x, tile.y);
        cairo_scale(cr, tile.scale, tile.scale);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        ++painted;
      }
      cairo_surface_destroy(image);
    }
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    cairo_surface_destroy(frame);
    return painted;
  }

  struct ReferenceTile {
    std::string path;
    double x, y;
    double scale;  // the tile's size on the frame against its pixels
  };
  testing::TempDir folder{"corvella-bench"};
  std::shared_ptr<platform::MapView> map;
  std::shared_ptr<testing::TileRenderingWatch> watch = std::make_shared<testing::TileRenderingWatch>();
  std::shared_ptr<HXFloorTileLayer> layer;
  std::vector<ReferenceTile> referenceTiles;
};

void BM_FloorTileFrameInTurns(benchmark::State& state) {
  FloorEnvironment env;
  // The first frame of each: files, fonts and pools warmed before the clock runs.
  const auto first = env.sdkFrame();
  if (!first || env.map->receivedTiles(*env.layer->layer()).empty() || env.referenceFrame() == 0) {
    state.SkipWithError("no floor tiles were drawn");
    return;
  }
  std::array<Clock::duration, 2> spent{};  // sdk, reference
  std::size_t iteration = 0;
  for (auto _ : state) {
    const auto sdkTurn = [&] {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(env.sdkFrame());
      spent[0] += Clock::now() - start;
    };
    const auto referenceTurn = [&] {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(env.referenceFrame());
      spent[1] += Clock::now() - start;
    };
    if (iteration++ % 2 == 0) {
      sdkTurn();
      referenceTurn();
    } else {
      referenceTurn();
      sdkTurn();
    }
  }
  const auto perFrame = [&](std::size_t turn) {
    return std::chrono::duration<double, std::milli>(spent[turn]).count() / double(iteration);
  };
  state.counters["tiles"] = double(env.map->receivedTiles(*env.layer->layer()).size());
  state.counters["sdk ms"] = perFrame(0);
  state.counters["reference ms"] = perFrame(1);
  state.counters["sdk/reference"] = double(spent[0].count()) / double(spent[1].count());
}
BENCHMARK(BM_FloorTileFrameInTurns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
