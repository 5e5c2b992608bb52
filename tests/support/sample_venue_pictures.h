#pragma once
// PNG pictures the loopback backend serves for the sample venue, drawn with cairo: a
// stand-in picture for every image URL of the content, and floor tiles drawn from the
// floor plans. The same arguments always give the same bytes.
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/sample_venue_files.h"

namespace corvella::testing {

// A map tile in the web Mercator scheme: column x and row y at zoom z.
struct TileAddress {
  int z = 0;
  int x = 0;
  int y = 0;
};

// The tiles at zoom z that cover any outline of the plans.
std::vector<TileAddress> tilesCovering(const std::vector<const SampleFloorPlan*>& plans, int z);

// A picture of width × height pixels whose colours follow from `name`.
std::string stockPicturePng(std::string_view name, int width, int height);

// The floor tile at `tile` showing the plans: 256 × 256 pixels times `scale`, in the
// day or night palette.
std::string floorTilePng(const std::vector<const SampleFloorPlan*>& plans, TileAddress tile, bool night,
                         int scale);

}  // namespace corvella::testing
