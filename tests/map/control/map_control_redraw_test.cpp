// Marker redraws on the map control over the sample venue: what an application sees after
// the user moved the camera (markers and polygons drawn by the SDK itself), redraws that a
// newer one made stale while the camera moves, hidden markers shown faintly, and markers
// that end as the newest redraw says when an older one is applied after it was worked out.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "map/markers/HXLocationMarkerManager.h"
#include "map/markers/HXMapLabelSettings.h"
#include "platform/dispatch/operation.h"
#include "platform/graphics/image_codec.h"
#include "platform/mapkit/map_renderer.h"
#include "tests/map/control/map_control_fixture.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

using namespace std::chrono_literals;

const platform::Color kWhite = platform::Color::fromHexString("#FFFFFF");
const platform::Color kLabelGreen = platform::Color::fromHexString("#00A000");
// Over the ground floor's southern corridor at the greatest zoom: the corridor and the
// exhibition within it show their areas, the meeting rooms south of it their markers.
const platform::CameraPosition kOverCorridor{{55.78578, 12.52025}, 22};
constexpr double kIconHalf = 12;  // the sample rules' icons are 24 x 24 points

class MapControlRedrawTest : public MapControlTest {
 protected:
  // The control on the sample venue, ready; then the user moves the camera to `camera`
  // on the ground floor, and once more a little, after its icons have arrived.
  std::shared_ptr<platform::MapView> userLooksAt(const platform::CameraPosition& camera) {
    // A day after the sample's winter exhibition opened.
    platform.clock().setWall(platform::ManualClock::defaultStart() + std::chrono::hours(24));
    provideSampleKey();
    auto map = makeMap();
    makeControl(map);
    EXPECT_TRUE(runUntilReady());
    control->setCurrentFloor(0);
    map->performCameraGesture(camera);
    letTimePass(1s);
    auto nudged = camera;
    nudged.target.longitude += 1e-7;
    map->performCameraGesture(nudged);
    letTimePass(1s);
    return map;
  }
  void letTimePass(platform::Duration duration) {
    platform.advance(duration);
    ASSERT_TRUE(platform.settle());
  }
  // The eligible location of that name.
  std::shared_ptr<HXLocation> shown(const std::string& name) const {
    for (const auto& location : control->locationsEligibleForDisplay())
      if (location->name() == name) return location;
    ADD_FAILURE() << name << " is not shown";
    return std::make_shared<HXLocation>();
  }
  std::shared_ptr<platform::Marker> markerOf(const std::string& name) const {
    return control->markerMngr()->markerForLocation(shown(name));
  }
  // The colour of the sample icon at a point of its 48 x 48 picture.
  platform::Color iconColor(const std::string& icon, int x, int y) const {
    const auto pixel = pixelAt(*platform::decodeImage(*backend->content("/icons/" + icon)), x, y);
    return platform::Color(pixel.red / 255.0, pixel.green / 255.0, pixel.blue / 255.0);
  }
  // Returns once every redraw queued so far has run and dispatched its apply step, which
  // waits on the main queue meanwhile.
  void waitForRedrawQueue() {
    std::promise<void> reached;
    auto done = reached.get_future();
    control->markerRedrawQueue()->addOperation(
        platform::BlockOperation::make([&reached](platform::BlockOperation&) { reached.set_value(); }));
    ASSERT_EQ(done.wait_for(std::chrono::milliseconds(TestPlatform::kSafetyLimit)),
              std::future_status::ready);
  }
};

int pixelsOfColor(const platform::Image& image, const platform::Rect& rect, const platform::Color& color) {
  int count = 0;
  for (double y = rect.origin.y; y < rect.maxY(); ++y)
    for (double x = rect.origin.x; x < rect.maxX(); ++x)
      count += colorMatches(pixelAtPoint(image, {x, y}), color, 60);
  return count;
}

// `fill` at `opacity` over `under`.
platform::Color over(const platform::Color& fill, double opacity, const platform::Color& under) {
  auto mix = [&](double a, double b) { return opacity * a + (1 - opacity) * b; };
  return {mix(fill.red(), under.red()), mix(fill.green(), under.green()), mix(fill.blue(), under.blue())};
}

TEST_F(MapControlRedrawTest, AfterTheUserMovesTheMapItShowsItsMarkersAndAreasOnTheGroundFloor) {
  HXMapControl::setMapLabelColor(kLabelGreen);
  HXMapControl::setMapLabelFont(HXMapControl::mapLabelFont(), false);
  const auto map = userLooksAt(kOverCorridor);
  ASSERT_FALSE(HasFailure());
  const auto room = shown("São Paulo");
  const auto marker = control->markerMngr()->markerForLocation(room);
  EXPECT_EQ(marker->map(), map);
  EXPECT_EQ(marker->opacity(), 1);
  EXPECT_TRUE(marker->isTappable());
  EXPECT_GT(control->latestTimeOfIconRedraw(), 0);

  // The picture as the SDK drew it: the floor tiles aside, markers and areas on white.
  control->clearBuildingLayers();
  const auto png = platform::renderMapPng(*map, {.scale = 1, .backgroundColor = kWhite});
  ASSERT_TRUE(png);
  const auto image = platform::decodeImage(*png);
  ASSERT_TRUE(image);
  const auto projection = map->projection();

  // The meeting room's icon on its anchor, its name to the right of it.
  const auto at = projection.pointForCoordinate(marker->position());
  ASSERT_TRUE(platform::Rect({{0, 0}, kMapSize}).containsPoint(at));
  EXPECT_TRUE(colorsAt(*image,
                       {{at, iconColor("meeting.png", 24, 24), "the icon's middle on the anchor"},
                        {{at.x - 10, at.y - 10}, iconColor("meeting.png", 2, 2), "the icon's corner"}},
                       24));
  EXPECT_GT(
      pixelsOfColor(*image, {{at.x + kIconHalf + 2, at.y - kIconHalf}, {60, 2 * kIconHalf}}, kLabelGreen), 20)
      << "the label right of the icon";
  EXPECT_EQ(
      pixelsOfColor(*image, {{at.x - kIconHalf - 62, at.y - kIconHalf}, {60, 2 * kIconHalf}}, kLabelGreen),
      0);

  // The exhibition's small area is drawn over the corridor's large one: probes between the
  // markers, in the corridor's strip north of the exhibition and within the exhibition.
  ASSERT_TRUE(shown("Winter exhibition")->locationId());
  const auto corridorAlone = projection.pointForCoordinate({55.7858096, 12.5202165});
  const auto inBoth = projection.pointForCoordinate({55.7857930, 12.5202165});
  const auto corridorFill = over(platform::Color::fromHexString("#F7F7F7"), 0.6, kWhite);
  EXPECT_TRUE(colorsAt(*image,
                       {{corridorAlone, corridorFill, "the corridor alone"},
                        {inBoth, over(platform::Color::fromHexString("#F8D7E8"), 0.6, corridorFill),
                         "the exhibition over the corridor"}},
                       4));
}

TEST_F(MapControlRedrawTest, RequestsWhileTheCameraMovesLeaveOnlyTheNewestWaiting) {
  userLooksAt(kOverCorridor);
  ASSERT_FALSE(HasFailure());
  const auto queue = control->markerRedrawQueue();
  EXPECT_EQ(queue->name(), "HXMapControl.markerRedrawQueue");
  struct Case {
    platform::Duration sinceLastRedraw;
    bool runningOneCancelled;
  } cases[] = {
      {100ms, true},   // within 0.25 s even the running redraw goes
      {300ms, false},  // later it may finish; those waiting behind it go
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.sinceLastRedraw).count());
    control->redrawMarkerIcons();
    ASSERT_TRUE(platform.settle());
    const double applied = control->latestTimeOfIconRedraw();
    platform.advance(c.sinceLastRedraw);
    ASSERT_EQ(control->latestTimeOfIconRedraw(), applied) << "nothing redrew meanwhile";

    // The queue is busy with a redraw that runs until the test lets it go.
    std::promise<void> release;
    auto released = release.get_future().share();
    auto running = platform::BlockOperation::make([released](platform::BlockOperation&) {
      released.wait_for(std::chrono::milliseconds(TestPlatform::kSafetyLimit));
    });
    queue->addOperation(running);
    ASSERT_TRUE(platform.runMainUntil([&] { return running->isExecuting(); }));

    // Three camera changes; each asks for a redraw as it moves and again at rest (the
    // selection's refresh).
    for (int step = 1; step <= 3; ++step) {
      auto camera = control->map()->camera();
      camera.target.longitude += 1e-6;
      control->map()->performCameraGesture(camera);
      platform.drainMain();
    }
    const auto queued = queue->operations();
    ASSERT_GE(queued.size(), 4u);
    EXPECT_EQ(queued[0], running);
    EXPECT_EQ(running->isCancelled(), c.runningOneCancelled);
    for (std::size_t i = 1; i + 1 < queued.size(); ++i) EXPECT_TRUE(queued[i]->isCancelled()) << i;
    EXPECT_FALSE(queued.back()->isCancelled());
    EXPECT_EQ(
        queued.back()->name(),
        "markerRedrawOp with " + std::to_string(control->locationsEligibleForDisplay().size()) + " items");

    release.set_value();
    ASSERT_TRUE(platform.runMainUntil([&] { return queue->operationCount() == 0; }));
    ASSERT_TRUE(platform.settle());
    EXPECT_GT(control->latestTimeOfIconRedraw(), applied) << "the newest one is applied";
    // What the camera's rest brings is redrawn in its own turn.
    letTimePass(1s);
  }
}

TEST_F(MapControlRedrawTest, WithGhostMarkersAHiddenMarkerShowsFaintlyAndStaysOutOfReach) {
  userLooksAt(kOverCorridor);
  ASSERT_FALSE(HasFailure());
  const auto marker = markerOf("São Paulo");
  ASSERT_EQ(marker->opacity(), 1);
  // Without an icon the marker has nothing to show: the redraw hides it.
  marker->setIcon(nullptr);
  struct Case {
    bool ghosts;
    float opacity;
  } cases[] = {{true, 0.1f}, {false, 0}, {true, 0.1f}};
  for (const auto& c : cases) {
    control->setEnableGhostMarkers(c.ghosts);
    control->redrawMarkerIcons();
    ASSERT_TRUE(platform.settle());
    EXPECT_EQ(marker->opacity(), c.opacity) << "ghosts " << c.ghosts;
    EXPECT_FALSE(marker->isTappable());
  }
}

TEST_F(MapControlRedrawTest, TheNewestRedrawDecidesAMarkerEvenWhenAnOlderOneIsAppliedAfterItWasWorkedOut) {
  userLooksAt(kOverCorridor);
  ASSERT_FALSE(HasFailure());
  const auto marker = markerOf("São Paulo");
  const auto icon = marker->icon();
  ASSERT_TRUE(icon);
  // Each redraw shows the marker when it has an icon and hides it when it has none.
  struct Case {
    bool iconFirst;
    bool iconSecond;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("icon first ") + (c.iconFirst ? "on" : "off"));
    // Start from what the first redraw will not show.
    marker->setIcon(c.iconFirst ? nullptr : icon);
    control->redrawMarkerIcons();
    ASSERT_TRUE(platform.settle());
    ASSERT_EQ(marker->opacity(), c.iconFirst ? 0 : 1);
    // Past the window in which a new request cancels the running redraw.
    platform.advance(1s);

    // Both redraws are worked out before either is applied.
    marker->setIcon(c.iconFirst ? icon : nullptr);
    control->redrawMarkerIcons();
    waitForRedrawQueue();
    marker->setIcon(c.iconSecond ? icon : nullptr);
    control->redrawMarkerIcons();
    waitForRedrawQueue();
    ASSERT_TRUE(platform.settle());

    EXPECT_EQ(marker->opacity(), c.iconSecond ? 1 : 0);
    EXPECT_EQ(marker->isTappable(), c.iconSecond);
  }
}

TEST_F(MapControlRedrawTest, AMarkerThatShowsIsTappableWhateverMadeItUntappableBefore) {
  userLooksAt(kOverCorridor);
  ASSERT_FALSE(HasFailure());
  const auto marker = markerOf("São Paulo");
  ASSERT_EQ(marker->opacity(), 1);
  marker->setTappable(false);
  control->redrawMarkerIcons();
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(marker->opacity(), 1);
  EXPECT_TRUE(marker->isTappable());
}

}  // namespace
}  // namespace corvella::testing
