/*
 * Turns fractional tile coordinates back into degrees by the inverse Web Mercator formula: at zoom
 * 1, (1, 1) gives 0, 0.
 */
#include "tests/support/map_tiles.h"

#include <cmath>

namespace corvella::testing {

platform::LocationCoordinate tileCorner(double x, double y, std::uint32_t zoom) {
  constexpr double kPi = 3.14159265358979323846;
  const double tiles = std::exp2(double(zoom));
  return {std::atan(std::sinh(kPi * (1 - 2 * y / tiles))) * 180 / kPi, x / tiles * 360 - 180};
}

}  // namespace corvella::testing
