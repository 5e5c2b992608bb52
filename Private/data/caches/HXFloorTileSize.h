#pragma once
// The class-wide size, in pixels, of the floor tiles map display asks for: 512 while the
// tile cache serves online tiles, 256 for tile packages (the entry class keeps it matched
// to the tile cache's strategy). 256 at start. Safe from any thread.
namespace corvella {

class HXFloorTileSize {
 public:
  HXFloorTileSize() = delete;
  static int tileSize();
  static void setTileSize(int size);
};

}  // namespace corvella
