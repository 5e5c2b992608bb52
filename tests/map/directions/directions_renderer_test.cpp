// The directions renderer on the sample venue: a route the directions service computes on
// the device drawn leg by leg (its line and stroke by pixels, its leg markers, the floor
// it reports, the map control's drawn leg), the stroke animation after the camera move,
// the headed camera, the nearby-location labels and the usage event.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <string>

#include "Private/data/logger/HXLogger.h"
#include "Public/data/locations/HXLocationService.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "platform/storage/file_system.h"
#include "tests/map/directions/directions_renderer_fixture.h"
#include "tests/map/rules/http_image_provider.h"
#include "tests/support/loopback_server.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

// The view point `distance` points to the side of the line through `on` towards `ahead`.
platform::Point beside(const platform::Point& on, const platform::Point& ahead, double distance) {
  const double dx = ahead.x - on.x, dy = ahead.y - on.y, length = std::hypot(dx, dy);
  return {on.x - dy / length * distance, on.y + dx / length * distance};
}

TEST_F(DirectionsRendererTest, DrawsTheLegAsASolidLineOverAWideStrokeWithLegMarkers) {
  startOnSampleVenue();
  control->setMapLocationsHidden(true);
  // The bounds of the path, north up, fill the view.
  renderer->setFitMode(HXDirectionsRendererFitModeBoundsOnly);
  renderer->setRouteLegIndex(1);
  redraw();
  ASSERT_TRUE(renderer->isRenderingRoute());
  EXPECT_EQ(control->currentlyRenderedRouteLeg(), route->legs()[1]);
  EXPECT_EQ(control->currentDirectionsRenderer(), renderer);

  const auto line = renderer->polyline(), stroke = renderer->polylineStroke();
  ASSERT_TRUE(line && stroke);
  EXPECT_EQ(line->map(), control->map());
  EXPECT_EQ(stroke->map(), control->map());
  EXPECT_EQ(line->zIndex(), 1500021);
  EXPECT_EQ(stroke->zIndex(), 1500020);
  EXPECT_TRUE(line->isGeodesic() && stroke->isGeodesic());
  EXPECT_EQ(line->accessibilityTraits(), platform::AccessibilityTraits::StaticText);
  EXPECT_EQ(stroke->accessibilityTraits(), platform::AccessibilityTraits::StaticText);

  // Once the camera has landed on the path, probe across the line at three places.
  platform.advance(platform::fromSeconds(renderer->mapAnimationDuration()));
  const auto image = picture();
  ASSERT_TRUE(image);
  const auto solid = HXDirectionsRenderer::defaultColor();
  for (const double fraction : {0.3, 0.5, 0.7}) {
    SCOPED_TRACE(fraction);
    const auto on = pointAlongLine(fraction), ahead = pointAlongLine(fraction + 0.02);
    EXPECT_TRUE(colorsAt(*image, {{on, solid, "the line's middle"},
                                  {beside(on, ahead, 3), overWhite(solid, 0.3), "the stroke beside the line"},
                                  {beside(on, ahead, -3), overWhite(solid, 0.3), "the stroke's other side"},
                                  {beside(on, ahead, 7), kMapBackground, "beyond the stroke"}}));
  }

  // The previous marker stands on the path's start, the next marker on its end.
  const auto previous = renderer->previousRouteLegMarker(), next = renderer->nextRouteLegMarker();
  ASSERT_TRUE(previous && next);
  const auto& path = renderer->gmsPath();
  EXPECT_EQ(previous->map(), control->map());
  EXPECT_EQ(next->map(), control->map());
  EXPECT_EQ(previous->position(), path.coordinateAtIndex(0));
  EXPECT_EQ(next->position(), path.coordinateAtIndex(path.count() - 1));
  EXPECT_EQ(next->zIndex(), 1500020);
  ASSERT_TRUE(previous->icon() && next->icon());

  // Choosing no leg takes everything off and the control forgets the leg.
  renderer->setRouteLegIndex(static_cast<std::int64_t>(route->legs().size()));
  redraw();
  EXPECT_FALSE(renderer->isRenderingRoute());
  EXPECT_FALSE(line->map() || stroke->map() || previous->map() || next->map());
  EXPECT_FALSE(control->currentlyRenderedRouteLeg());
}

TEST_F(DirectionsRendererTest, TheControlKeepsTheLegOfTheRendererThatLastStarted) {
  startOnSampleVenue();
  renderer->setRouteLegIndex(2);
  redraw();
  ASSERT_EQ(control->currentlyRenderedRouteLeg(), route->legs()[2]);
  // Another renderer stopping leaves the drawn leg alone.
  auto other = HXDirectionsRenderer::init();
  redraw();
  EXPECT_EQ(control->currentlyRenderedRouteLeg(), route->legs()[2]);
  EXPECT_EQ(control->currentDirectionsRenderer(), renderer);
  // When the other one starts drawing, its leg is the control's.
  other->setMap(control->map());
  other->setRoute(route);
  other->setRouteLegIndex(1);
  redraw();
  EXPECT_EQ(control->currentDirectionsRenderer(), other);
  EXPECT_EQ(control->currentlyRenderedRouteLeg(), route->legs()[1]);
  renderer->setRouteLegIndex(-1);
  redraw();
  EXPECT_EQ(control->currentlyRenderedRouteLeg(), route->legs()[1]);
}

TEST_F(DirectionsRendererTest, EachLegReportsItsFloorWhenItDiffersFromTheLastReported) {
  startOnSampleVenue();
  ASSERT_GE(route->legs().size(), 2u);
  std::vector<std::int32_t> expected;
  for (std::size_t leg = 0; leg < route->legs().size(); ++leg) {
    renderer->setRouteLegIndex(static_cast<std::int64_t>(leg));
    redraw();
    const auto step = renderer->getStepThatDeterminesFloor();
    ASSERT_TRUE(step && step->end_location());
    const auto floor = step->end_location()->zLevel();
    if (expected.empty() || expected.back() != floor) expected.push_back(floor);
  }
  EXPECT_EQ(floors->floors, expected);
  EXPECT_EQ(expected.front(), 0);
  EXPECT_EQ(expected.back(), 2);
  // Drawing the same leg again reports nothing new; after a stop the floor is reported anew.
  renderer->setFitBounds(false);
  redraw();
  EXPECT_EQ(floors->floors, expected);
  renderer->setRouteLegIndex(-1);
  redraw();
  renderer->setRouteLegIndex(static_cast<std::int64_t>(route->legs().size() - 1));
  redraw();
  ASSERT_EQ(floors->floors.size(), expected.size() + 1);
  EXPECT_EQ(floors->floors.back(), 2);
}

TEST_F(DirectionsRendererTest, TheSolidLineGrowsAfterTheCameraMove) {
  startOnSampleVenue();
  control->setMapLocationsHidden(true);
  renderer->setFitBounds(false);
  renderer->setRouteLegIndex(2);
  redraw();
  // A camera that sees three times the path's extent: the fit is a 0.5 s move.
  auto camera = control->map()->cameraForBounds(platform::MapCoordinateBounds(renderer->gmsPath()), {});
  ASSERT_TRUE(camera);
  camera->zoom -= static_cast<float>(std::log2(3.0));
  control->map()->setCamera(*camera);
  renderer->setFitMode(HXDirectionsRendererFitModeBoundsOnly);
  renderer->setFitBounds(true);
  renderer->animate(2.0);
  redraw();
  ASSERT_DOUBLE_EQ(renderer->mapAnimationDuration(), 0.5);

  const auto solid = renderer->solidColor();
  // While the camera moves the whole line shows the background colour (over the stroke).
  const auto waiting = overWhite(solid, 1 - 0.7 * 0.7);
  platform.advance(std::chrono::milliseconds(400));
  auto image = picture();
  EXPECT_TRUE(colorsAt(*image, {{pointAlongLine(0.1), waiting, "the start before the animation"},
                                {pointAlongLine(0.6), waiting, "further on before the animation"}}));

  // 1.5 s after the start: half the animation, over 1.1 times the leg's distance.
  platform.advance(std::chrono::milliseconds(1100));
  image = picture();
  const double solidShare = 0.5 * 1.1 * route->legs()[2]->distance().value_or(0) /
                            platform::geometryLength(renderer->polyline()->path());
  ASSERT_GT(solidShare, 0.3);
  ASSERT_LT(solidShare, 0.8);
  EXPECT_TRUE(colorsAt(*image, {{pointAlongLine(solidShare - 0.15), solid, "grown part"},
                                {pointAlongLine(solidShare + 0.15), waiting, "part still to grow"}}));

  // After the 2 s the whole line is solid and the timer has stopped.
  platform.advance(std::chrono::seconds(1));
  image = picture();
  EXPECT_TRUE(colorsAt(*image, {{pointAlongLine(0.9), solid, "the end"}}));
}

TEST_F(DirectionsRendererTest, InsideABuildingTheCameraTurnsAlongThePathAndTilts) {
  startOnSampleVenue();
  const auto last = static_cast<std::int64_t>(route->legs().size() - 1);
  renderer->setRouteLegIndex(last);
  redraw();
  const auto path = renderer->gmsPath();
  ASSERT_GE(path.count(), 2u);
  const double heading = HXDirectionsRenderer::headingOfFirstStraightSegment(path, 1.0);
  const double duration = renderer->mapAnimationDuration();
  ASSERT_GT(duration, 0);
  // The move, and the same move again 40 % into it.
  platform.advance(platform::fromSeconds(duration * 1.5));
  const auto& camera = control->map()->camera();
  EXPECT_NEAR(camera.bearing, heading, 1e-6);
  EXPECT_DOUBLE_EQ(camera.viewingAngle, 45.0);
  // The whole path lies in view.
  const platform::MapCoordinateBounds visible(control->map()->projection().visibleRegion());
  for (const auto& coordinate : path.coordinates()) EXPECT_TRUE(visible.containsCoordinate(coordinate));
}

// The distance in view points from `point` to the nearest segment of `line`.
double distanceToLine(const platform::Point& point, const std::vector<platform::Point>& line) {
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < line.size(); ++i) {
    const auto &a = line[i - 1], &b = line[i];
    const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
    const double t =
        squared > 0 ? std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, std::hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy)));
  }
  return nearest;
}

TEST_F(DirectionsRendererTest, OnceTheCameraRestsOnTheLegNoMarkerShowsUnderItsLine) {
  startOnSampleVenue();
  for (const auto mode : {HXDirectionsRendererFitModeBoundsOnly, HXDirectionsRendererFitModeFirstStepAligned,
                          HXDirectionsRendererFitModeStartToEndAligned}) {
    SCOPED_TRACE(mode);
    renderer->setFitMode(mode);
    renderer->setRouteLegIndex(1);
    redraw();
    ASSERT_TRUE(renderer->isRenderingRoute());
    platform.advance(platform::fromSeconds(renderer->mapAnimationDuration()) + std::chrono::seconds(1));
    ASSERT_TRUE(platform.settle());

    const auto projection = control->map()->projection();
    const auto path = renderer->polyline()->path();
    std::vector<platform::Point> line;
    for (const auto& coordinate : path.coordinates())
      line.push_back(projection.pointForCoordinate(coordinate));
    int underTheLine = 0;
    for (const auto& location : control->locationsEligibleForDisplay()) {
      const auto marker = control->markerMngr()->markerForLocation(location);
      if (!marker || marker->map() != control->map() || !marker->icon()) continue;
      if (distanceToLine(projection.pointForCoordinate(marker->position()), line) > 5) continue;
      ++underTheLine;
      EXPECT_EQ(marker->opacity(), 0) << location->name();
      EXPECT_FALSE(marker->isTappable()) << location->name();
    }
    EXPECT_GT(underTheLine, 0);
    renderer->setRouteLegIndex(-1);
    redraw();
  }
}

TEST(DirectionsRendererCamera, TurnTimeCountsTheShorterWayRound) {
  struct Case {
    double bearing, heading;
    int turn;
  };
  for (const auto& c : std::vector<Case>{{0, 90, 90},
                                         {350, 10, 20},
                                         {10, 350, 20},
                                         {0, 180, 180},
                                         {270, 0, 90},
                                         {0, 45.9, 45},
                                         {359.5, 0, 0}}) {
    EXPECT_EQ(HXDirectionsRenderer::turnDegrees(c.bearing, c.heading), c.turn)
        << c.bearing << " to " << c.heading;
  }
  struct Move {
    double zoomFactor;
    int turn;
    double seconds;
  };
  for (const auto& m : std::vector<Move>{{0, 0, 0.3},
                                         {2, 0, 0.3},
                                         {4, 0, 0.5},
                                         {8, 0, 0.7},
                                         {8.5, 0, 1.0},
                                         {4, 45, 0.5},
                                         {4, 46, 0.6},
                                         {1, 90, 0.5},
                                         {1, 20, 0.3},
                                         {1, 180, 0.7}}) {
    EXPECT_NEAR(HXDirectionsRenderer::cameraMoveDuration(m.zoomFactor, m.turn), m.seconds, 1e-6)
        << m.zoomFactor << ", " << m.turn;
  }
}

TEST(DirectionsRendererCamera, GroundResolutionHalvesAtLatitudeSixty) {
  EXPECT_NEAR(HXDirectionsRenderer::groundResForLatitude(0, 0), 156543.03392, 1e-6);
  EXPECT_NEAR(HXDirectionsRenderer::groundResForLatitude(60, 0), 156543.03392 / 2, 1e-6);
  EXPECT_NEAR(HXDirectionsRenderer::groundResForLatitude(0, 3), 156543.03392 / 8, 1e-6);
}

// The usage log's "directions_rendered" events, as packages the logger writes when its
// key is given again.
class RenderedEvents {
 public:
  RenderedEvents() : logger_(HXLogger::sharedInstance()) {
    // The logger's folder lies in the caches of whichever test made it first.
    std::filesystem::create_directories(logger_->logsFolder());
    logger_->setUploadingEnabled(false);
    logger_->setOverrideSolutionLoggingConfig(HXLoggingConfig(true));
    logger_->setApiKey("directions-test");
    base_ = count();
  }
  ~RenderedEvents() {
    logger_->setOverrideSolutionLoggingConfig(std::nullopt);
    logger_->setUploadingEnabled(true);
  }
  int recorded() { return count() - base_; }

 private:
  int count() {
    logger_->setApiKey("directions-test");
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logger_->logsFolder())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (auto at = text.find("directions_rendered"); at != std::string::npos;
           at = text.find("directions_rendered", at + 1))
        ++found;
    }
    return found;
  }
  std::shared_ptr<HXLogger> logger_;
  int base_ = 0;
};

TEST_F(DirectionsRendererTest, DrawingALegIsLoggedOnceHoweverOftenItIsRedrawn) {
  startOnSampleVenue();
  RenderedEvents events;
  renderer->setRouteLegIndex(0);
  redraw();
  EXPECT_EQ(events.recorded(), 1);
  // Settings changed while the leg stays drawn redraw it without a new event.
  renderer->setSolidColor(platform::Color(1, 0, 0));
  redraw();
  renderer->setFitMode(HXDirectionsRendererFitModeBoundsOnly);
  redraw();
  EXPECT_EQ(events.recorded(), 1);
  renderer->setRouteLegIndex(1);
  redraw();
  EXPECT_EQ(events.recorded(), 2);
  // A leg drawn again after a stop counts again.
  renderer->setRouteLegIndex(-1);
  redraw();
  renderer->setRouteLegIndex(1);
  redraw();
  EXPECT_EQ(events.recorded(), 3);
}

std::shared_ptr<HXDirectionsRendererContextualInfoSettings> nearbyOfType(const std::string& type) {
  auto settings = std::make_shared<HXDirectionsRendererContextualInfoSettings>();
  settings->setTypes(std::vector<std::string>{type});
  settings->setContentScope(HXContextualInfoScopeNameOnly);
  return settings;
}

TEST_F(DirectionsRendererTest, TheNearestLocationOfTheChosenTypeNamesTheEndMarker) {
  startOnSampleVenue();
  renderer->setRouteLegIndex(static_cast<std::int64_t>(route->legs().size() - 1));
  redraw();
  renderer->setContextualInfoSettings(nearbyOfType("MeetingRoom"));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(renderer->nearbyEndLabel(), "Genève 2");
  EXPECT_EQ(renderer->nextRouteLegButton()->currentTitle(), "Genève 2");
  EXPECT_FALSE(renderer->nearbyEndIcon());

  // An answer for an earlier refresh is dropped: only the latest settings count.
  renderer->setContextualInfoSettings(nullptr);
  renderer->setRouteLegIndex(renderer->routeLegIndex());
  redraw();
  ASSERT_FALSE(renderer->nearbyEndLabel());
  renderer->setContextualInfoSettings(nearbyOfType("MeetingRoom"));
  renderer->setContextualInfoSettings(nearbyOfType("NoSuchType"));
  ASSERT_TRUE(platform.settle());
  EXPECT_FALSE(renderer->nearbyEndLabel());
}

TEST_F(DirectionsRendererTest, TheNearestLocationsIconLoadsOffTheMainThreadAndLandsOnTheEndMarker) {
  startOnSampleVenue();
  // The meeting room at the route's end gets an icon the loopback server serves.
  backend->server().answer("GET", "/icons/meeting.png", LoopbackAnswer::ok(pngOf(20, 20), "image/png"));
  HXFilter meetingRooms;
  meetingRooms.setTypes({"MeetingRoom"});
  meetingRooms.setFloor(2);
  std::shared_ptr<HXLocation> room;
  for (const auto& location : HXLocationService::sharedInstance()->getLocationsUsingFilter(meetingRooms))
    if (location->name() == "Genève 2") room = location;
  ASSERT_TRUE(room);
  room->setIconUrl(backend->baseUrl() + "icons/meeting.png");

  renderer->setRouteLegIndex(static_cast<std::int64_t>(route->legs().size() - 1));
  redraw();
  auto settings = nearbyOfType("MeetingRoom");
  settings->setContentScope(HXContextualInfoScopeIconAndName);
  renderer->setContextualInfoSettings(settings);
  ASSERT_TRUE(platform.runMainUntil([&] { return renderer->nearbyEndIcon() != nullptr; }));
  EXPECT_EQ(renderer->nearbyEndLabel(), "Genève 2");
  // The marker refresh that follows puts the icon on the next button, drawn into the end
  // marker.
  EXPECT_TRUE(platform.runMainUntil([&] {
    const auto image = renderer->nextRouteLegButton()->currentImage();
    return image && colorNear(pixelAtPoint(*image, {image->size().width / 2, image->size().height / 2}),
                              platform::Color(0, 0.5, 1));
  }));
}

TEST_F(DirectionsRendererTest, TheNearbySearchLeavesTheMainThreadFreeWhileTheLocationQueueIsBusy) {
  startOnSampleVenue();
  renderer->setRouteLegIndex(static_cast<std::int64_t>(route->legs().size() - 1));
  redraw();
  // The location service's queue held by an exclusive block until the test lets it go.
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> held{true};
  HXLocationService::crcommonLocationServiceQueue()->asyncBarrier([released, &held] {
    released.wait_for(std::chrono::seconds(30));
    held = false;
  });
  renderer->setContextualInfoSettings(nearbyOfType("MeetingRoom"));
  EXPECT_TRUE(held) << "the main thread waited for the location queue";
  EXPECT_FALSE(renderer->nearbyEndLabel());
  release.set_value();
  ASSERT_TRUE(platform.runMainUntil([&] { return renderer->nearbyEndLabel().has_value(); }));
  EXPECT_EQ(renderer->nearbyEndLabel(), "Genève 2");
}

}  // namespace
}  // namespace corvella::testing
