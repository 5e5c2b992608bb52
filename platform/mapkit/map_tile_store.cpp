/*
 * Works out which tiles a view needs and keeps what each layer answered for them. A round runs
 * openRound, then claim for the layers, then closeRound; the receivers from claim bring the images
 * back through answer, possibly after the round is closed. The round and each claimed tile hold
 * one count in outstanding_, and when it falls to zero renderingFinished_ is called. The mutex
 * guards the layers and the counts.
 */
#include "platform/mapkit/map_tile_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/mutex.h"

namespace corvella::platform {

namespace {
constexpr std::uint32_t kMaxTileZoom = 30;
}  // namespace

// Tiles larger than 256 cover more ground, so they come from a lower zoom: camera zoom 10 with 512
// tiles gives 10 - 1 = 9. NaN becomes 0, as clamp would let it through to the integer cast.
std::uint32_t tileZoomFor(float cameraZoom, int tileSize) {
  const double zoom = std::round(cameraZoom - std::log2(tileSize / 256.0));
  return static_cast<std::uint32_t>(std::clamp(std::isnan(zoom) ? 0.0 : zoom, 0.0, double(kMaxTileZoom)));
}

std::vector<TileCoordinate> tilesInView(const MapProjection& projection, std::uint32_t tileZoom) {
  std::vector<TileCoordinate> tiles;
  if (!projection.hasSize()) return tiles;
  const double tilesAcross = std::exp2(double(tileZoom));
  const double tilesPerPoint = tilesAcross / projection.worldSize();
  // The view's corners on the world, not wrapped round, so that a view across the 180th
  // meridian stays one range of columns.
  const Size size = projection.viewSize();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  double minX = kInfinity, maxX = -kInfinity, minY = kInfinity, maxY = -kInfinity;
  for (const MapPoint& corner : {MapPoint{0, 0}, MapPoint{size.width, 0}, MapPoint{0, size.height},
                                 MapPoint{size.width, size.height}}) {
    const MapPoint point = projection.worldPointForPoint(corner);
    minX = std::min(minX, point.x), maxX = std::max(maxX, point.x);
    minY = std::min(minY, point.y), maxY = std::max(maxY, point.y);
  }
  const double firstColumn = std::floor(minX * tilesPerPoint);
  // A view ending exactly on a tile's edge does not take the next tile: edges at 2.0 and 4.0 give
  // columns 2 and 3. The max keeps at least one column.
  const double lastColumn = std::max(firstColumn, std::ceil(maxX * tilesPerPoint) - 1);
  // A view wider than the world would otherwise list the same tile twice after wrapping.
  const double columns = std::min(lastColumn - firstColumn + 1, tilesAcross);
  const double firstRow = std::clamp(std::floor(minY * tilesPerPoint), 0.0, tilesAcross - 1);
  const double lastRow = std::clamp(std::ceil(maxY * tilesPerPoint) - 1, firstRow, tilesAcross - 1);
  for (double row = firstRow; row <= lastRow; ++row) {
    for (double column = 0; column < columns; ++column) {
      // The inner fmod keeps the sign, so the world's width is added and reduced again: with 4
      // tiles across, column -1 becomes 3 and column 4 becomes 0.
      const double x = std::fmod(std::fmod(firstColumn + column, tilesAcross) + tilesAcross, tilesAcross);
      tiles.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(row), tileZoom});
    }
  }
  return tiles;
}

void MapTileStore::addLayer(const TileLayer* layer) {
  MutexLock lock(mutex_);
  layers_[layer] = {nextGeneration_++, {}};
}

void MapTileStore::removeLayer(const TileLayer* layer) {
  MutexLock lock(mutex_);
  layers_.erase(layer);
}

void MapTileStore::forgetTiles(const TileLayer* layer) {
  MutexLock lock(mutex_);
  const auto found = layers_.find(layer);
  // The new generation makes answers still on their way for the old tiles miss the check in
  // answer, so they cannot refill the cleared set.
  if (found != layers_.end()) found->second = {nextGeneration_++, {}};
}

bool MapTileStore::openRound() {
  MutexLock lock(mutex_);
  // The round's own count keeps rendering from finishing while tiles are still being claimed, even
  // if a receiver answers at once. The result is true only when no rendering was under way.
  ++outstanding_;
  const bool starting = !rendering_;
  rendering_ = true;
  return starting;
}

std::vector<std::shared_ptr<TileReceiver>> MapTileStore::claim(const TileLayer* layer,
                                                               const std::vector<TileCoordinate>& wanted) {
  std::vector<std::shared_ptr<TileReceiver>> receivers;
  MutexLock lock(mutex_);
  const auto found = layers_.find(layer);
  if (found == layers_.end()) return receivers;
  auto& [generation, tiles] = found->second;
  for (const auto& tile : wanted) {
    const auto entry = tiles.find(tile);
    // A tile answered without an image is asked for again.
    if (entry != tiles.end() && (entry->second.pending || entry->second.image)) continue;
    tiles[tile] = Entry{};
    ++outstanding_;
    // The receiver holds the store weakly, so a layer that keeps one does not keep the store
    // alive.
    receivers.push_back(
        std::shared_ptr<TileReceiver>(new TileReceiver(weak_from_this(), layer, generation, tile)));
  }
  return receivers;
}

void MapTileStore::closeRound() {
  bool finished = false;
  {
    MutexLock lock(mutex_);
    finished = settleOne();
  }
  // Called after the lock is released, so the callback may use the store again.
  if (finished) renderingFinished_();
}

// The caller holds mutex_. Clearing rendering_ makes the finish reported once: an open round with
// two claimed tiles counts 3, and only the last of the three settlements returns true.
bool MapTileStore::settleOne() {
  if (outstanding_ > 0) --outstanding_;
  if (outstanding_ > 0 || !rendering_) return false;
  rendering_ = false;
  return true;
}

void MapTileStore::answer(const TileLayer* layer, std::uint64_t generation, TileCoordinate tile,
                          std::shared_ptr<Image> image) {
  bool finished = false;
  {
    MutexLock lock(mutex_);
    const auto found = layers_.find(layer);
    if (found != layers_.end() && found->second.generation == generation) {
      found->second.tiles[tile] = Entry{false, std::move(image)};
    }
    // An outdated answer, or one for a removed layer, loses its image but still settles its count;
    // otherwise rendering would never finish.
    finished = settleOne();
  }
  if (finished) renderingFinished_();
}

std::vector<ReceivedTile> MapTileStore::receivedTiles(const TileLayer* layer) const {
  std::vector<ReceivedTile> received;
  MutexLock lock(mutex_);
  const auto found = layers_.find(layer);
  if (found == layers_.end()) return received;
  for (const auto& [tile, entry] : found->second.tiles) {
    if (entry.image) received.push_back({tile, entry.image});
  }
  return received;
}

// A receiver dropped unanswered settles its tile without an image, so the count still comes down
// and a later claim asks again.
TileReceiver::~TileReceiver() { answer(nullptr); }

void TileReceiver::receiveTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                               std::shared_ptr<Image> image) {
  // A tile other than the one asked for is ignored and leaves the receiver open for the right one.
  if (TileCoordinate{x, y, zoom} != tile_) return;
  answer(std::move(image));
}

void TileReceiver::answer(std::shared_ptr<Image> image) {
  // The exchange lets only the first answer through, even from several threads, so a tile is never
  // settled twice.
  if (answered_.exchange(true)) return;
  if (const auto store = store_.lock()) store->answer(layer_, generation_, tile_, std::move(image));
}

}  // namespace corvella::platform
