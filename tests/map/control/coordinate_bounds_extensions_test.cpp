// The area of coordinate bounds on the sphere and the box two bounds share.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "map/control/HXCoordinateBoundsExtensions.h"

namespace corvella::testing {
namespace {

using platform::MapCoordinateBounds;

TEST(CoordinateBoundsExtensions, AreaOnTheSphere) {
  // A box of one degree by one at the equator: R^2 x (1 degree in radians) x sin(1 degree).
  constexpr double kRadius = 6371009;
  const double degree = std::numbers::pi / 180;
  EXPECT_NEAR(hx_area(MapCoordinateBounds({0, 0}, {1, 1})), kRadius * kRadius * degree * std::sin(degree),
              1e6);
  EXPECT_EQ(hx_area(MapCoordinateBounds()), 0) << "bounds that are not valid";
}

TEST(CoordinateBoundsExtensions, TheBoxTwoBoundsShare) {
  struct Case {
    MapCoordinateBounds a, b;
    std::optional<MapCoordinateBounds> shared;
    const char* what;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {2, 2}}, {{1, 1}, {3, 3}}, MapCoordinateBounds({1, 1}, {2, 2}), "overlapping corners"},
      {{{0, 0}, {4, 4}}, {{1, 1}, {2, 2}}, MapCoordinateBounds({1, 1}, {2, 2}), "one inside the other"},
      {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}, std::nullopt, "apart"},
      {{{0, 170}, {2, -170}},
       {{1, 175}, {3, 179}},
       MapCoordinateBounds({1, 175}, {2, 179}),
       "across the 180th meridian"},
  };
  for (const auto& c : cases) {
    const auto shared = hx_intersectWith(c.a, c.b);
    ASSERT_EQ(shared.has_value(), c.shared.has_value()) << c.what;
    if (!shared) continue;
    EXPECT_EQ(shared->southWest(), c.shared->southWest()) << c.what;
    EXPECT_EQ(shared->northEast(), c.shared->northEast()) << c.what;
  }
}

}  // namespace
}  // namespace corvella::testing
