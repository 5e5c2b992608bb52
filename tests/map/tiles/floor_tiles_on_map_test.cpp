// Floor tiles drawn on a map view through the drawing layer: from the data set's tile
// cache offline, from a loopback tile server at 512 pixels through the style's "_X2"
// folder on a scale-2 screen, stored once downloaded and then served from the cache; an
// empty tile file stops a download; an answer that is not a 2xx image is never drawn
// nor stored. Every tile is a plain square of a colour of its own, so a probe in the
// middle of each tile's place on the picture shows whether the right tile lies there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXTileCache.h"
#include "map/tiles/HXFloorTileLayer.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "platform/mapkit/map_renderer.h"
#include "platform/mapkit/map_tile_store.h"
#include "platform/storage/file_system.h"
#include "tests/data/entry/corvella_fixture.h"
#include "tests/support/map_tiles.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

namespace fs = std::filesystem;

const platform::Color kBackground(1, 0, 1);

// Each tile's own colour; neighbours differ in every channel.
platform::Color colorOf(const platform::TileCoordinate& tile) {
  auto channel = [](std::uint32_t value) { return (30 + value % 7 * 30) / 255.0; };
  return platform::Color(channel(tile.x), channel(tile.y + 3), channel(tile.x + tile.y + tile.zoom));
}

std::string squarePng(const platform::TileCoordinate& tile, int pixels) {
  auto context = platform::ImageContext::create({double(pixels), double(pixels)}, true, 1);
  context->setFillColor(colorOf(tile));
  context->fillRoundedRect({{0, 0}, {double(pixels), double(pixels)}}, 0);
  return *platform::encodePng(*context->finishImage());
}

std::vector<std::string> pathSegments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
    segments.push_back(path.substr(start, slash - start));
  segments.push_back(path.substr(start));
  return segments;
}

LoopbackAnswer withBody(int status, const std::string& png) {
  LoopbackAnswer answer = LoopbackAnswer::withStatus(status, png);
  answer.contentType = "image/png";
  return answer;
}

LoopbackAnswer cutOff(const std::string& png) {
  LoopbackAnswer answer = LoopbackAnswer::ok(png, "image/png");
  answer.truncateAfter = 100;
  return answer;
}

class FloorTilesOnMapTest : public CorvellaTest {
 protected:
  static constexpr platform::Size kMapSize{900, 700};

  void SetUp() override {
    CorvellaTest::SetUp();
    provideSampleKey();
    cache = HXTileCache::defaultTileCache();
    ASSERT_TRUE(cache->basePath());
    serveTilesOf("default_X2");
    venue->setTilesUrl(tileServer.url("/tiles/{style}/{buildingId}/{floor}/{z}/{x}/{y}.png"));
    venue->setStyles({std::make_shared<HXMapStyle>("default"), std::make_shared<HXMapStyle>("night")});
    floor->setBuildingId("B1");
    floor->setZIndex(0);
    map->setDelegate(watch);
  }
  void TearDown() override {
    layer.reset();
    map.reset();
    CorvellaTest::TearDown();
  }

  // From now on the tile server answers a 512-pixel square of the tile's colour for the
  // tiles of the style folder `style`, and 404 for any other.
  void serveTilesOf(const std::string& style) {
    tileServer.answerUnrouted([style](const RecordedRequest& request) {
      // "", "tiles", style, building, floor, z, x, "y.png"
      const auto parts = pathSegments(request.path);
      if (parts.size() != 8 || parts[2] != style) return LoopbackAnswer::withStatus(404);
      const platform::TileCoordinate tile{std::uint32_t(std::stoul(parts[6])),
                                          std::uint32_t(std::stoul(parts[7].substr(0, parts[7].find('.')))),
                                          std::uint32_t(std::stoul(parts[5]))};
      return LoopbackAnswer::ok(squarePng(tile, 512), "image/png");
    });
  }

  std::shared_ptr<HXPersistentCacheGMSTileLayer> makeLayer() {
    layer = HXFloorTileLayer::initWithVenue(venue, floor);
    auto drawing = std::dynamic_pointer_cast<HXPersistentCacheGMSTileLayer>(layer->layer());
    layer->addToMap(map);
    return drawing;
  }
  std::vector<platform::TileCoordinate> tilesInView(const platform::TileLayer& drawing) const {
    return platform::tilesInView(map->projection(),
                                 platform::tileZoomFor(map->camera().zoom, drawing.tileSize()));
  }
  // Asks for the tiles in view and waits until every answer is in.
  void pumpAndWait() {
    const int before = watch->finished;
    ASSERT_GT(map->pumpTiles(), 0u);
    ASSERT_TRUE(platform.runMainUntil([&] { return watch->finished > before; }));
  }
  // The picture of the map, through PNG as an application would save it.
  std::shared_ptr<platform::Image> picture() {
    const auto png = platform::renderMapPng(*map, {.scale = 0, .backgroundColor = kBackground});
    EXPECT_TRUE(png);
    return png ? platform::decodeImage(*png, platform::MainScreen::scale()) : nullptr;
  }
  // Probes the middle of the part of each tile that lies in the view: the tile's colour,
  // or the background for the tiles in `missing`.
  void expectTilesWhereTheyLie(const platform::Image& image,
                               const std::vector<platform::TileCoordinate>& tiles,
                               const std::vector<platform::TileCoordinate>& missing = {}) {
    const auto projection = map->projection();
    int probed = 0;
    for (const auto& tile : tiles) {
      const auto northWest = projection.pointForCoordinate(tileCorner(tile.x, tile.y, tile.zoom));
      const auto southEast = projection.pointForCoordinate(tileCorner(tile.x + 1, tile.y + 1, tile.zoom));
      const double left = std::max(0.0, northWest.x), right = std::min(kMapSize.width, southEast.x);
      const double top = std::max(0.0, northWest.y), bottom = std::min(kMapSize.height, southEast.y);
      if (right - left < 8 || bottom - top < 8) continue;
      const bool isMissing = std::find(missing.begin(), missing.end(), tile) != missing.end();
      const platform::Point middle{(left + right) / 2, (top + bottom) / 2};
      EXPECT_TRUE(colorNear(pixelAtPoint(image, middle), isMissing ? kBackground : colorOf(tile)))
          << "tile " << tile.zoom << "/" << tile.x << "/" << tile.y;
      ++probed;
    }
    EXPECT_GE(probed, 4);
  }
  std::size_t tileRequests() const { return tileServer.requestCount(); }
  fs::path onlineFolder() const { return *HXTileCache::pathForOnlineTileCache(); }

  LoopbackServer tileServer;
  std::shared_ptr<HXTileCache> cache;
  std::shared_ptr<HXVenue> venue = std::make_shared<HXVenue>();
  std::shared_ptr<HXFloor> floor = std::make_shared<HXFloor>();
  std::shared_ptr<platform::MapView> map =
      platform::MapView::create({{0, 0}, kMapSize}, {{55.67612, 12.56841}, 18.4f});
  std::shared_ptr<TileRenderingWatch> watch = std::make_shared<TileRenderingWatch>();
  std::shared_ptr<HXFloorTileLayer> layer;
};

TEST_F(FloorTilesOnMapTest, OfflineTheTilesComeFromTheDataSetsTilePackage) {
  // The data set's tile package: 256-pixel tiles filed by floor, zoom, column and row.
  const fs::path package = HXTileCache::pathForTilePackageCacheInFolder(*cache->basePath());
  fs::create_directories(package);
  cache->tilePackageCacheWasUpdated(package.string());
  ASSERT_EQ(cache->strategy(), HXTileCacheStrategy_TilePackage);
  ASSERT_EQ(HXFloorTileLayer::tileSize(), 256);  // the entry class follows the strategy
  Corvella::setOfflineMode(true);

  const auto drawing = makeLayer();
  ASSERT_EQ(drawing->tileSize(), 256);
  const auto tiles = tilesInView(*drawing);
  ASSERT_FALSE(tiles.empty());
  const platform::TileCoordinate absent = tiles.front();  // neither in the package nor anywhere else
  for (const auto& tile : tiles) {
    if (tile == absent) continue;
    const auto name = "0_" + std::to_string(tile.zoom) + "_" + std::to_string(tile.x) + "_" +
                      std::to_string(tile.y) + ".png";
    ASSERT_TRUE(platform::fsx::writeAtomically((package / name).string(), squarePng(tile, 256)));
  }

  pumpAndWait();
  const auto image = picture();
  ASSERT_TRUE(image);
  expectTilesWhereTheyLie(*image, tiles, {absent});
  EXPECT_EQ(map->receivedTiles(*drawing).size(), tiles.size() - 1);
  EXPECT_EQ(tileRequests(), 0u);  // offline: nothing was asked of the tile server
}

TEST_F(FloorTilesOnMapTest,
       OnlineTilesOf512PixelsComeFromTheDoubleFolderOfTheFloorsOwnStyleAndAreStoredOnce) {
  ASSERT_TRUE(platform::MainScreen::setScale(2));
  cache->setStrategy(HXTileCacheStrategy_Online);
  ASSERT_EQ(HXFloorTileLayer::tileSize(), 512);
  // The floor has a style of its own: only its folder has tiles.
  floor->setStyle("night");
  serveTilesOf("night_X2");

  const auto drawing = makeLayer();
  ASSERT_EQ(drawing->tileSize(), 512);
  const auto tiles = tilesInView(*drawing);
  ASSERT_FALSE(tiles.empty());
  // An empty file marks a tile known to be missing: it is not downloaded.
  const platform::TileCoordinate markedMissing = tiles.front();
  const auto markedPath = cache->pathForFileCachingImageForUrl(
      *drawing->getTileUrl(markedMissing.zoom, markedMissing.x, markedMissing.y));
  ASSERT_TRUE(markedPath);
  ASSERT_TRUE(platform::fsx::writeAtomically(*markedPath, ""));

  pumpAndWait();
  const auto image = picture();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 2 * int(kMapSize.width));
  expectTilesWhereTheyLie(*image, tiles, {markedMissing});
  EXPECT_EQ(tileRequests(), tiles.size() - 1);
  for (const auto& request : tileServer.requests())
    EXPECT_TRUE(request.path.starts_with("/tiles/night_X2/B1/0/")) << request.path;

  // Each downloaded tile is stored once, for its own URL.
  ASSERT_TRUE(platform.settle());
  std::map<fs::path, fs::file_time_type> stored;
  for (const auto& tile : tiles) {
    if (tile == markedMissing) continue;
    const auto url = *drawing->getTileUrl(tile.zoom, tile.x, tile.y);
    const auto path = *cache->pathForFileCachingImageForUrl(url);
    ASSERT_TRUE(fs::exists(path)) << url;
    EXPECT_EQ(xattr_valueForAttribute(path, "tilecache:url"), url);
    stored[path] = fs::last_write_time(path);
  }
  // Asked again, every tile comes from the cache: no download, nothing stored again.
  drawing->clearTileCache();
  pumpAndWait();
  ASSERT_TRUE(platform.settle());
  expectTilesWhereTheyLie(*picture(), tiles, {markedMissing});
  EXPECT_EQ(tileRequests(), tiles.size() - 1);
  for (const auto& [path, time] : stored) EXPECT_EQ(fs::last_write_time(path), time) << path;
}

TEST_F(FloorTilesOnMapTest, OnlyA2xxAnswerThatIsAnImageIsDrawnAndStored) {
  cache->setStrategy(HXTileCacheStrategy_Online);
  const auto picturePng = squarePng({1, 1, 1}, 512);
  const struct {
    const char* what;
    LoopbackAnswer answer;
    bool isTile;
  } cases[] = {
      {"a picture on a 404 page", withBody(404, picturePng), false},
      {"a picture on a 500 page", withBody(500, picturePng), false},
      {"a 200 page that is not an image", LoopbackAnswer::ok("<html>no tile</html>", "text/html"), false},
      {"a cut-off image", cutOff(picturePng), false},
      {"a 200 image", LoopbackAnswer::ok(picturePng, "image/png"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cache->flushOnlineTileCache();
    tileServer.answerUnrouted([answer = c.answer](const RecordedRequest&) { return answer; });
    const auto drawing = makeLayer();
    const auto asked = tilesInView(*drawing).size();
    pumpAndWait();
    ASSERT_TRUE(platform.settle());  // the background stores are done
    EXPECT_EQ(map->receivedTiles(*drawing).size(), c.isTile ? asked : 0u);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(onlineFolder())) files += entry.is_regular_file();
    EXPECT_EQ(files, c.isTile ? asked : 0u);
    layer->addToMap(nullptr);
  }
}

}  // namespace
}  // namespace corvella::testing
