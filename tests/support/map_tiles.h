#pragma once
// What tests and benchmarks of tile layers share: where a tile lies on the map, and
// knowing when a map view has every answer to its tile requests.
#include <cstdint>

#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_view.h"
#include "platform/mapkit/map_view_delegate.h"

namespace corvella::testing {

// The north-west corner of tile column x, row y at zoom z on the Web Mercator map
// (fractions allowed: x + 1, y + 1 is the south-east corner).
platform::LocationCoordinate tileCorner(double x, double y, std::uint32_t zoom);

// A map-view delegate that counts the rounds of tile requests answered in full.
class TileRenderingWatch : public platform::MapViewDelegate {
 public:
  bool implements(Operation operation) const override {
    return operation == Operation::DidFinishTileRendering;
  }
  void didFinishTileRendering(platform::MapView&) override { ++finished; }
  int finished = 0;
};

}  // namespace corvella::testing
