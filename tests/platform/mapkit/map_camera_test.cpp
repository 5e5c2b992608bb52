// The map view's camera: moves, animations on the platform clock, fitting bounds, limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/mapkit/camera_update.h"
#include "platform/mapkit/map_animation.h"
#include "platform/mapkit/map_view.h"
#include "tests/platform/mapkit/map_view_test_support.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using corvella::testing::RecordingDelegate;
using corvella::testing::TestPlatform;
using namespace std::chrono_literals;
using Events = std::vector<std::string>;

namespace {

// Drives a 400 x 800 point map view, first at zoom 17, and compares two records of what happens:
// the camera the map reports and the lines a recording delegate logs. Delegate calls wait on the
// main queue, so a test must drain it before reading the log, while the camera itself can be read
// straight after an immediate move. Animations land when the test platform's clock is advanced by
// hand, so no test sleeps. The later tests leave the clock aside where they can and check limits
// and the fitting of bounds by arithmetic.
class MapCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map = MapView::create({{0, 0}, {400, 800}}, {{55.6761, 12.5683}, 17, 0, 0});
    map->setDelegate(delegate);
  }
  // Runs the queued delegate calls, then takes the log, so a second call returns just what
  // happened since the first.
  Events drained() {
    platform.drainMain();
    return delegate->take();
  }

  // Declared before the map and so destroyed after it: the map is created, used and torn down
  // while the test platform exists.
  TestPlatform platform;
  // Held here because the map keeps its delegate weakly; without this pointer the delegate would
  // be gone after SetUp.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<MapView> map;
};

}  // namespace

TEST_F(MapCameraTest, ImmediateMovePostsWillMoveChangeAndIdleOnTheMainQueue) {
  map->setCamera({{55.7, 12.6}, 18, 0, 0});
  // Reads the log directly, since drained() would run the queue and hide whether the calls had
  // waited.
  EXPECT_EQ(delegate->events, Events{}) << "nothing is told before the main queue runs";
  EXPECT_EQ(map->camera().target, (LocationCoordinate{55.7, 12.6}));
  EXPECT_EQ(drained(),
            (Events{"will move", "changed 55.700000,12.600000 z18", "idle 55.700000,12.600000 z18"}));

  map->performCameraGesture({{55.71, 12.6}, 18, 0, 0});
  EXPECT_EQ(drained(), (Events{"will move by gesture", "changed 55.710000,12.600000 z18",
                               "idle 55.710000,12.600000 z18"}));
}

TEST_F(MapCameraTest, AnimatedMoveLandsAfterItsDurationOnThePlatformClock) {
  map->animateToLocation({55.68, 12.57});
  EXPECT_EQ(drained(), Events{"will move"});
  EXPECT_EQ(map->camera().target, (LocationCoordinate{55.6761, 12.5683})) << "the camera moves when it lands";
  // Stops one millisecond short, so that the next single millisecond pins the landing to the exact
  // end of the duration.
  platform.advance(kDefaultMapAnimationDuration - 1ms);
  EXPECT_EQ(drained(), Events{});
  platform.advance(1ms);
  EXPECT_EQ(drained(), (Events{"changed 55.680000,12.570000 z17", "idle 55.680000,12.570000 z17"}));
  EXPECT_EQ(map->camera().target, (LocationCoordinate{55.68, 12.57}));
}

TEST_F(MapCameraTest, AnimationScopesSetTheDurationAndNest) {
  {
    MapAnimationScope slow(2s);
    EXPECT_EQ(MapAnimationScope::currentDuration(), 2s);
    {
      // A negative duration counts as zero, so the move inside this scope lands without the clock
      // being advanced.
      MapAnimationScope instant(-1s);
      EXPECT_EQ(MapAnimationScope::currentDuration(), 0s);
      map->animateToLocation({55.69, 12.57});
      EXPECT_EQ(drained(),
                (Events{"will move", "changed 55.690000,12.570000 z17", "idle 55.690000,12.570000 z17"}));
    }
    // The inner scope has ended, so the two seconds of the outer one apply again. The animation
    // takes its duration here: the outer scope is gone before the clock moves, yet the landing
    // still comes at 2000 ms.
    map->animateToCameraPosition({{55.7, 12.57}, 16, 30, 20});
  }
  EXPECT_EQ(MapAnimationScope::currentDuration(), kDefaultMapAnimationDuration);
  platform.advance(1999ms);
  EXPECT_EQ(drained(), Events{"will move"});
  platform.advance(1ms);
  EXPECT_EQ(drained(), (Events{"changed 55.700000,12.570000 z16", "idle 55.700000,12.570000 z16"}));
  EXPECT_EQ(map->camera().bearing, 30);
  EXPECT_EQ(map->camera().viewingAngle, 20);
}

TEST_F(MapCameraTest, NewMoveCancelsTheLandingOfTheOneUnderWay) {
  map->animateToLocation({55.68, 12.57});
  platform.advance(100ms);
  map->animateToLocation({55.69, 12.58});
  // The second move started at 100 ms, so this reaches 100 ms plus the default duration, past the
  // moment the first would have landed. One "changed" line, with the second target, shows that the
  // first landing was dropped.
  platform.advance(kDefaultMapAnimationDuration);
  EXPECT_EQ(drained(), (Events{"will move", "will move", "changed 55.690000,12.580000 z17",
                               "idle 55.690000,12.580000 z17"}));
  platform.advance(1s);
  EXPECT_EQ(drained(), Events{});
}

TEST_F(MapCameraTest, CameraValuesAreKeptWithinTheirRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    CameraPosition asked;
    CameraPosition kept;
  };
  // Longitude wraps (190 - 360 = -170) and so does bearing (-90 + 360 = 270), while latitude, tilt
  // and zoom stop at their limits. Values that are not numbers become 0, or the lowest zoom.
  const Case cases[] = {
      {"longitude past the antimeridian", {{10, 190}, 5, 0, 0}, {{10, -170}, 5, 0, 0}},
      {"latitude past the Mercator edge", {{89, 0}, 5, 0, 0}, {{85.05112877980659, 0}, 5, 0, 0}},
      {"negative bearing", {{0, 0}, 5, -90, 0}, {{0, 0}, 5, 270, 0}},
      {"steep tilt", {{0, 0}, 5, 0, 80}, {{0, 0}, 5, 0, kMaxViewingAngle}},
      {"zoom above the limit", {{0, 0}, 40, 0, 0}, {{0, 0}, MapView::kDefaultMaxZoom, 0, 0}},
      {"not numbers", {{nan, nan}, std::nanf(""), nan, nan}, {{0, 0}, MapView::kDefaultMinZoom, 0, 0}},
  };
  for (const auto& c : cases) {
    map->setCamera(c.asked);
    EXPECT_EQ(map->camera(), c.kept) << c.what;
  }
}

TEST_F(MapCameraTest, ZoomLimitsMoveACameraOutsideThem) {
  // The first argument is the lowest zoom and the second the highest. The camera at 17 lies above
  // 16, so it is moved to 16 with the same three events as a move asked for by the caller.
  map->setMinZoom(1, 16);
  EXPECT_EQ(map->camera().zoom, 16);
  EXPECT_EQ(drained(),
            (Events{"will move", "changed 55.676100,12.568300 z16", "idle 55.676100,12.568300 z16"}));
  map->setMinZoom(10, 5);  // ignored
  // Neither a reversed pair nor a limit that is not a number changes anything: 1 and 16 both stay.
  map->setMinZoom(std::nanf(""), 5);
  EXPECT_EQ(map->minZoom(), 1);
  EXPECT_EQ(map->maxZoom(), 16);
  // Widening the limits does not bring back the earlier zoom of 17; the camera stays at 16.
  map->setMinZoom(1, 21);
  EXPECT_EQ(drained(), Events{}) << "a camera within the new limits stays";
}

TEST_F(MapCameraTest, FittingBoundsWithPaddingPutsTheCornersInsideTheInsetView) {
  const MapCoordinateBounds bounds({55.670, 12.560}, {55.680, 12.590});
  // Starts turned and tilted, so the zeros checked below must come from the fit.
  map->setCamera({{0, 0}, 3, 40, 30});
  map->animateWithCameraUpdate(CameraUpdate::fitBounds(bounds, 80));
  platform.advance(kDefaultMapAnimationDuration);
  EXPECT_EQ(map->camera().bearing, 0);
  EXPECT_EQ(map->camera().viewingAngle, 0);
  const auto projection = map->projection();
  const LocationCoordinate corners[] = {
      {55.670, 12.560}, {55.670, 12.590}, {55.680, 12.560}, {55.680, 12.590}};
  // The extremes start far outside the view, so the first corner replaces all four.
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const auto& corner : corners) {
    const MapPoint p = projection.pointForCoordinate(corner);
    left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y),
    bottom = std::max(bottom, p.y);
  }
  // An inset of 80 leaves x from 80 to 320 and y from 80 to 720. At this latitude 0.01 degrees of
  // latitude is drawn as high as about 0.018 degrees of longitude is wide, less than the box's
  // 0.03, so the width decides the zoom.
  EXPECT_GE(left, 80 - 1e-6);
  EXPECT_LE(right, 320 + 1e-6);
  EXPECT_GE(top, 80 - 1e-6);
  EXPECT_LE(bottom, 720 + 1e-6);
  // The fit is tight in the narrower direction: the box spans the inset width.
  EXPECT_NEAR(right - left, 240, 1e-3);
  EXPECT_NEAR((left + right) / 2, 200, 1e-6);
}

TEST_F(MapCameraTest, CameraForBoundsHonoursUnevenInsetsPaddingAndTheAntimeridian) {
  // Padding and insets add up: the top is 40 + 80 = 120, the bottom 800 - 100 - 20 = 680, and the
  // middle between them 400.
  map->setPadding({.top = 40, .left = 0, .bottom = 100, .right = 0});
  const EdgeInsets insets{.top = 80, .left = 20, .bottom = 20, .right = 60};
  // The western longitude is greater than the eastern one, which makes a box one degree wide
  // across the antimeridian, not one of 359 degrees.
  const MapCoordinateBounds acrossAntimeridian({-0.25, 179.5}, {0.25, -179.5});
  const auto camera = map->cameraForBounds(acrossAntimeridian, insets);
  ASSERT_TRUE(camera);
  const MapProjection projection(*camera, {400, 800}, map->padding());
  const MapPoint southWest = projection.pointForCoordinate({-0.25, 179.5});
  const MapPoint northEast = projection.pointForCoordinate({0.25, -179.5});
  // Room: x from 20 to 340, y from 120 to 680; the box, twice as wide as high, fills the width.
  // (The zoom, in single precision, is rounded down: the box may fall short by a hair.)
  EXPECT_NEAR(southWest.x, 20, 1e-3);
  EXPECT_NEAR(northEast.x, 340, 1e-3);
  EXPECT_NEAR((southWest.y + northEast.y) / 2, 400, 1e-6);
  EXPECT_GE(northEast.y, 120);
  EXPECT_LE(southWest.y, 680);

  EXPECT_FALSE(map->cameraForBounds(MapCoordinateBounds(), {}));
  // The insets alone use up the whole height of 800, so no zoom can fit and no camera comes back.
  EXPECT_FALSE(map->cameraForBounds(acrossAntimeridian, {.top = 400, .left = 0, .bottom = 400, .right = 0}));
  // A box without extent fits at any zoom, so the highest allowed one is taken.
  const auto point = map->cameraForBounds(MapCoordinateBounds({1, 2}, {1, 2}), {});
  ASSERT_TRUE(point);
  EXPECT_EQ(point->zoom, map->maxZoom());
  EXPECT_NEAR(point->target.latitude, 1, 1e-9);
}
