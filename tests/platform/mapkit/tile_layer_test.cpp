// Tile layers on the map view: which tiles are asked for, receivers, rendering events,
// and URL tile layers over HTTP.
#include "platform/mapkit/tile_layer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/graphics/image_codec.h"
#include "platform/mapkit/map_tile_store.h"
#include "platform/mapkit/map_view.h"
#include "platform/mapkit/sphere_geometry.h"
#include "platform/mapkit/url_tile_layer.h"
#include "platform/net/http_session.h"
#include "tests/platform/mapkit/map_view_test_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackServer;
using corvella::testing::RecordingDelegate;
using corvella::testing::TestPlatform;
using Events = std::vector<std::string>;
using Tiles = std::vector<TileCoordinate>;

namespace {

// A layer that keeps every request for the test to answer.
class HeldTileLayer final : public TileLayer {
 public:
  // Holding the receiver keeps the request pending. Destroying the last reference to it counts as
  // an answer without a tile, so clearing the list is itself an action the map sees.
  struct Request {
    TileCoordinate tile;
    std::shared_ptr<TileReceiver> receiver;
  };
  void requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                   std::shared_ptr<TileReceiver> receiver) override {
    requests.push_back({{x, y, zoom}, std::move(receiver)});
  }
  // Sorted, because the tests fix which tiles are asked for but not the order of asking.
  Tiles asked() const {
    Tiles tiles;
    for (const auto& r : requests) tiles.push_back(r.tile);
    std::sort(tiles.begin(), tiles.end());
    return tiles;
  }
  std::vector<Request> requests;
};

Tiles sorted(Tiles tiles) {
  std::sort(tiles.begin(), tiles.end());
  return tiles;
}

Tiles tilesOf(const std::vector<ReceivedTile>& received) {
  Tiles tiles;
  for (const auto& r : received) tiles.push_back(r.tile);
  return sorted(tiles);
}

// Sets up a map with a recording delegate and one held layer already on it. A test pumps the map
// to make it ask for tiles, answers through the stored receivers, and reads the events with
// drained().
class TileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map->setDelegate(delegate);
    layer->setMap(map);
  }
  // Runs the work waiting on the main queue before taking the events, so that callbacks posted
  // there are included.
  Events drained() {
    platform.drainMain();
    return delegate->take();
  }

  // Declared first, so it is constructed before the map and the layers and destroyed after them.
  TestPlatform platform;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  // At zoom 2 the world is 1024 points wide; a 256-point view on its centre covers
  // x and y from 384 to 640: the middle four tiles of zoom 2.
  std::shared_ptr<MapView> map = MapView::create({{0, 0}, {256, 256}}, {{0, 0}, 2, 0, 0});
  std::shared_ptr<HeldTileLayer> layer = std::make_shared<HeldTileLayer>();
  // Written in sorted order, since it is compared directly with sorted lists.
  const Tiles middleFour{{1, 1, 2}, {1, 2, 2}, {2, 1, 2}, {2, 2, 2}};
};

}  // namespace

TEST(TileCoverage, ZoomAndTilesOfTheVisibleRegion) {
  struct ZoomCase {
    float cameraZoom;
    int tileSize;
    std::uint32_t tileZoom;
  };
  // The tile zoom is the camera zoom less log2(tileSize / 256), rounded: 18.6 becomes 19, and
  // 512-point tiles at 18 come from zoom 17, 128-point ones from 19. For 0.2 with 512 points that
  // is -0.8, which is held at 0.
  for (const auto& c : {ZoomCase{18, 256, 18}, ZoomCase{18.4f, 256, 18}, ZoomCase{18.6f, 256, 19},
                        ZoomCase{18, 512, 17}, ZoomCase{18, 128, 19}, ZoomCase{0.2f, 512, 0}}) {
    EXPECT_EQ(tileZoomFor(c.cameraZoom, c.tileSize), c.tileZoom) << c.cameraZoom << " " << c.tileSize;
  }
  const Size view{256, 256};
  EXPECT_EQ(sorted(tilesInView(MapProjection({{0, 0}, 2, 0, 0}, view), 2)),
            (Tiles{{1, 1, 2}, {1, 2, 2}, {2, 1, 2}, {2, 2, 2}}));
  // On the antimeridian the columns wrap: x from -128 to 128 is columns 3 and 0.
  EXPECT_EQ(sorted(tilesInView(MapProjection({{0, 180}, 2, 0, 0}, view), 2)),
            (Tiles{{0, 1, 2}, {0, 2, 2}, {3, 1, 2}, {3, 2, 2}}));
  // The whole world at zoom 0 is one tile, however wide the view.
  EXPECT_EQ(tilesInView(MapProjection({{0, 0}, 0, 0, 0}, {2000, 600}), 0), (Tiles{{0, 0, 0}}));
  // A view on the middle of tile (2, 2) covers that tile alone; turned by 45 degrees its
  // corners reach into the eight tiles around it.
  const LocationCoordinate middleOfTile = geometryUnproject({0.25, -0.25});
  // The view spans 512 to 768 both ways, exactly the tile's own extent; merely touching the
  // neighbours' edges doesn't bring them in.
  EXPECT_EQ(tilesInView(MapProjection({middleOfTile, 2, 0, 0}, view), 2), (Tiles{{2, 2, 2}}));
  // Turned by 45 degrees, the corners are 128 * sqrt(2), about 181 points, from the centre. The
  // box around the view then runs from about 459 to 821, which is columns and rows 1 to 3, so nine
  // tiles.
  EXPECT_EQ(tilesInView(MapProjection({middleOfTile, 2, 45, 0}, view), 2).size(), 9u);
  EXPECT_TRUE(tilesInView(MapProjection({{0, 0}, 2, 0, 0}, {0, 0}), 2).empty());
}

TEST_F(TileLayerTest, EachTileIsAskedForOncePerPumpAndNotAgainWhileHeldOrPending) {
  // The return value is the number of tiles asked for in this pump, not the number visible.
  EXPECT_EQ(map->pumpTiles(), 4u);
  EXPECT_EQ(layer->asked(), middleFour);
  EXPECT_EQ(map->pumpTiles(), 0u) << "pending tiles are not asked for again";
  EXPECT_EQ(drained(), Events{"tiles started"});

  // Three tiles get an image and (2, 2) gets null. Null still completes the request, so the round
  // finishes, but it stores nothing.
  for (auto& r : layer->requests) {
    const bool empty = r.tile == TileCoordinate{2, 2, 2};
    r.receiver->receiveTile(r.tile.x, r.tile.y, r.tile.zoom,
                            empty ? nullptr : Image::transparent({256, 256}, 1));
  }
  EXPECT_EQ(drained(), Events{"tiles finished"});
  EXPECT_EQ(tilesOf(map->receivedTiles(*layer)), (Tiles{{1, 1, 2}, {1, 2, 2}, {2, 1, 2}}));

  layer->requests.clear();
  EXPECT_EQ(map->pumpTiles(), 1u) << "a tile answered without an image is asked for again";
  EXPECT_EQ(layer->asked(), (Tiles{{2, 2, 2}}));
  EXPECT_EQ(drained(), Events{"tiles started"});
  layer->requests.clear();  // its receiver, dropped, answers "no tile"
  EXPECT_EQ(drained(), Events{"tiles finished"});

  // Tiles of another zoom when the camera moves.
  map->setCamera({{0, 0}, 3, 0, 0});
  // At zoom 3 the world is 2048 points wide and the view spans 896 to 1152, hence columns and rows
  // 3 and 4.
  EXPECT_EQ(map->pumpTiles(), 4u);
  EXPECT_EQ(layer->asked(), (Tiles{{3, 3, 3}, {3, 4, 3}, {4, 3, 3}, {4, 4, 3}}));
}

TEST_F(TileLayerTest, ReceiverCountsOnlyItsFirstAnswerForItsOwnTile) {
  map->pumpTiles();
  // A reference into the request list, valid as long as no further pump appends to it.
  auto& first = layer->requests[0];
  // An answer with the wrong coordinates doesn't use up the receiver: the correct one that follows
  // is still accepted.
  first.receiver->receiveTile(first.tile.x + 1, first.tile.y, first.tile.zoom, Image::transparent({1, 1}, 1));
  EXPECT_TRUE(map->receivedTiles(*layer).empty()) << "another tile's coordinates are ignored";
  const auto image = Image::transparent({256, 256}, 1);
  first.receiver->receiveTile(first.tile.x, first.tile.y, first.tile.zoom, image);
  first.receiver->receiveTile(first.tile.x, first.tile.y, first.tile.zoom, nullptr);
  ASSERT_EQ(map->receivedTiles(*layer).size(), 1u);
  EXPECT_EQ(map->receivedTiles(*layer)[0].image, image) << "the second answer is ignored";

  // Two more answers and one receiver dropped unanswered finish the round, once.
  EXPECT_EQ(drained(), Events{"tiles started"});
  layer->requests[1].receiver->receiveTile(layer->requests[1].tile.x, layer->requests[1].tile.y, 2, image);
  layer->requests[2].receiver->receiveTile(layer->requests[2].tile.x, layer->requests[2].tile.y, 2, image);
  EXPECT_EQ(drained(), Events{});
  // This drops the last reference to the receiver, which ends the fourth request without a tile.
  // The round is then complete with three tiles stored.
  layer->requests[3].receiver.reset();
  EXPECT_EQ(drained(), Events{"tiles finished"});
  EXPECT_EQ(map->receivedTiles(*layer).size(), 3u);
}

TEST_F(TileLayerTest, RenderingIsReportedAlsoWithNothingToAskAndAnswersMayComeFromAnyThread) {
  layer->setMap(nullptr);
  // With no layers there is nothing to ask for, yet the round is still reported as started and
  // finished, so code waiting for the finish isn't left hanging.
  EXPECT_EQ(map->pumpTiles(), 0u);
  EXPECT_EQ(drained(), (Events{"tiles started", "tiles finished"}));

  // A layer that answers on a background queue.
  class BackgroundLayer final : public TileLayer {
    void requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                     std::shared_ptr<TileReceiver> receiver) override {
      // Capturing by value copies the shared pointer, which keeps the receiver alive until the
      // block runs; otherwise its destruction would answer "no tile" first.
      DispatchQueue::global().async([=] {
        receiver->receiveTile(x, y, zoom,
                              Image::transparent({static_cast<double>(x), static_cast<double>(y)}, 1));
      });
    }
  };
  auto background = std::make_shared<BackgroundLayer>();
  background->setMap(map);
  EXPECT_EQ(map->pumpTiles(), 4u);
  // Polls the event list without emptying it, running the main queue meanwhile, because the
  // answers arrive at an unknown time. By the second event all four tiles must be stored.
  ASSERT_TRUE(platform.runMainUntil([&] { return delegate->events.size() == 2; }));
  EXPECT_EQ(delegate->take(), (Events{"tiles started", "tiles finished"}));
  EXPECT_EQ(tilesOf(map->receivedTiles(*background)), middleFour);
}

TEST_F(TileLayerTest, ClearingTheCacheOrLeavingTheMapDropsTilesAndLateAnswers) {
  map->pumpTiles();
  // Keeps the first round's receivers alive so they can answer late. The explicit clear() that
  // follows is needed because a moved-from vector has no guaranteed contents.
  auto old = std::move(layer->requests);
  layer->requests.clear();
  old[0].receiver->receiveTile(old[0].tile.x, old[0].tile.y, 2, Image::transparent({256, 256}, 1));
  EXPECT_EQ(map->receivedTiles(*layer).size(), 1u);

  layer->clearTileCache();
  EXPECT_TRUE(map->receivedTiles(*layer).empty());
  // All four are asked for, the three still pending included: clearing forgets outstanding
  // requests as well as stored images.
  EXPECT_EQ(map->pumpTiles(), 4u) << "every tile is asked for again";
  // The same tile is pending again at this point, so matching coordinates aren't enough: the
  // answer has to belong to the current request to be accepted.
  old[1].receiver->receiveTile(old[1].tile.x, old[1].tile.y, 2, Image::transparent({256, 256}, 1));
  EXPECT_TRUE(map->receivedTiles(*layer).empty()) << "an answer to a request from before the clearing";

  layer->setMap(nullptr);
  EXPECT_TRUE(map->tileLayers().empty());
  EXPECT_TRUE(map->receivedTiles(*layer).empty());
  // Empties the list so that the last check sees just what the final pump would add.
  layer->requests.clear();
  EXPECT_EQ(map->pumpTiles(), 0u);
  EXPECT_TRUE(layer->requests.empty());
}

TEST_F(TileLayerTest, LayersListByZIndexAndKeepTheirSettings) {
  // Added before the layer with the lower index, so the expected order can't come from the order
  // of adding. The fixture's layer, with its index unset, falls between the two.
  auto over = std::make_shared<HeldTileLayer>();
  over->setZIndex(3);
  over->setMap(map);
  auto under = std::make_shared<HeldTileLayer>();
  under->setZIndex(-1);
  under->setTileSize(512);
  under->setTileSize(0);  // ignored
  under->setOpacity(0.5f);
  under->setMap(map);
  const auto layers = map->tileLayers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0], under);
  EXPECT_EQ(layers[2], over);
  EXPECT_EQ(under->tileSize(), 512);
  EXPECT_EQ(under->opacity(), 0.5f);
  // 512-point tiles at camera zoom 2 are tiles of zoom 1: the view on the world's centre
  // touches all four.
  map->pumpTiles();
  EXPECT_EQ(under->asked(), (Tiles{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}}));
}

TEST_F(TileLayerTest, UrlTileLayerFetchesEachTileOverHttp) {
  LoopbackServer server;
  const std::string png = encodePng(*Image::transparent({256, 256}, 1)).value();
  // Paths are zoom/x/y. One tile is a proper PNG, one has a body that can't be decoded, and one
  // sends a valid PNG with status 404, which shows that the status counts and not just the body.
  server.answer("GET", "/2/1/1.png", LoopbackAnswer::ok(png, "image/png"));
  server.answer("GET", "/2/2/1.png", LoopbackAnswer::ok("not an image", "image/png"));
  server.answer("GET", "/2/1/2.png", LoopbackAnswer::withStatus(404, png));
  // Takes the fixture's layer off, or its held requests would add to the pump counts and keep the
  // rounds from finishing.
  layer->setMap(nullptr);
  // The function captures the server by reference, so the server has to outlive the layer's
  // requests. Returning no URL ends the request without any HTTP traffic.
  auto urls = UrlTileLayer::create(
      [&](std::uint32_t x, std::uint32_t y, std::uint32_t zoom) -> std::optional<std::string> {
        if (x == 2 && y == 2) return std::nullopt;  // no tile there
        return server.baseUrl() + std::to_string(zoom) + "/" + std::to_string(x) + "/" + std::to_string(y) +
               ".png";
      },
      std::make_shared<HttpSession>(HttpSessionConfig{}));
  urls->setMap(map);
  // A small view on the middle of one tile at a time, so that one request is out at once.
  delegate->implemented = {MapViewDelegate::Operation::DidStartTileRendering,
                           MapViewDelegate::Operation::DidFinishTileRendering};
  map->setFrame({{0, 0}, {10, 10}});
  for (const auto tile : middleFour) {
    // Centres the camera on the tile: column 2 gives (2 * 256 + 128) / 512 - 1 = 0.25. The y term
    // is subtracted from 1 because rows count southward while projected y grows northward, so row
    // 2 gives -0.25.
    map->setCamera(
        {geometryUnproject({(tile.x * 256 + 128) / 512.0 - 1, 1 - (tile.y * 256 + 128) / 512.0}), 2, 0, 0});
    EXPECT_EQ(map->pumpTiles(), 1u);
    // Every round must finish, also for the tiles that fail or have no URL. The narrowed delegate
    // keeps camera events out of the count of two.
    ASSERT_TRUE(platform.runMainUntil([&] { return delegate->events.size() >= 2; }));
    EXPECT_EQ(delegate->take(), (Events{"tiles started", "tiles finished"}));
  }
  EXPECT_EQ(tilesOf(map->receivedTiles(*urls)), (Tiles{{1, 1, 2}}));
  EXPECT_EQ(map->receivedTiles(*urls)[0].image->pixelWidth(), 256) << "the tile's PNG, decoded";
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request.target);
  std::sort(paths.begin(), paths.end());
  // Three requests for four tiles: (2, 2) had no URL, and neither failure was retried within its
  // round.
  EXPECT_EQ(paths, (std::vector<std::string>{"/2/1/1.png", "/2/1/2.png", "/2/2/1.png"}));
}
