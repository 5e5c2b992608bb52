// The directions renderer on routes made here: the path it builds from the steps, the
// rounded corners of short paths (on the ground and on the screen), the diagnostic
// markers, the texts and images of the leg markers, their anchors, taps on them, the leg
// button's size and the collapsing of redraw requests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "map/directions/HXMapRouteLegButton.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"
#include "platform/ui/label.h"
#include "tests/map/directions/directions_renderer_fixture.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

using platform::LocationCoordinate;

// Runs the directions renderer on small routes laid out in metres around one origin, so expected
// positions can be written as plain east and north distances. The helpers turn step descriptions
// into steps, legs and a two-leg route; the fixture's draw call hands a route to the renderer,
// picks leg and step and lets the delayed redraw run, after which markers, buttons and path can be
// read. The path, camera and diagnostic tests skip that cycle and call the renderer's geometry
// functions directly, with a map only where screen points or markers are involved.
const LocationCoordinate kOrigin{55.7857, 12.5203};

// `metres` east and `north` metres north of the origin.
LocationCoordinate at(double east, double north = 0) {
  // Goes east first (heading 90), then north from there (heading 0). Negative values go west and
  // south, as the diagnostic markers' expected places use.
  return platform::geometryOffset(platform::geometryOffset(kOrigin, east, 90), north, 0);
}

std::shared_ptr<HXRouteCoordinate> routeCoordinate(const LocationCoordinate& c, double floor = 0) {
  auto coordinate = std::make_shared<HXRouteCoordinate>();
  coordinate->setLat(c.latitude);
  coordinate->setLng(c.longitude);
  coordinate->setZLevel(floor);
  return coordinate;
}

// The test tables fill this by position: line, highway, context, mode. So {{}, {},
// "InsideBuilding"} sets only the context and keeps walking as the mode, while {{}, "steps"} sets
// only the highway.
struct StepSpec {
  std::vector<LocationCoordinate> line = {};
  std::optional<std::string> highway = std::nullopt;
  std::optional<std::string> context = std::nullopt;
  std::optional<std::string> mode = "walking";
};

// The line needs at least one point, because its first and last points become the step's start and
// end. Every point is put on floor 0.
std::shared_ptr<HXRouteStep> makeStep(const StepSpec& spec) {
  auto step = std::make_shared<HXRouteStep>();
  std::vector<std::shared_ptr<HXRouteCoordinate>> geometry;
  for (const auto& c : spec.line) geometry.push_back(routeCoordinate(c));
  step->setGeometry(std::move(geometry));
  step->setStart_location(routeCoordinate(spec.line.front()));
  step->setEnd_location(routeCoordinate(spec.line.back()));
  // Measured from the line itself, in metres, so distance and geometry agree; the leg adds these
  // values up.
  step->setDistance(platform::geometryLength(platform::MapPath(spec.line)));
  step->setHighway(spec.highway);
  step->setRouteContext(spec.context);
  step->setTravel_mode(spec.mode);
  return step;
}

std::shared_ptr<HXRouteLeg> makeLeg(std::vector<StepSpec> steps, const std::string& end) {
  auto leg = std::make_shared<HXRouteLeg>();
  double distance = 0;
  for (const auto& spec : steps) {
    leg->steps().push_back(makeStep(spec));
    // The distance is optional on a step, but makeStep has just set it, so it can be read without
    // a check.
    distance += *leg->steps().back()->distance();
  }
  leg->setDistance(distance);
  // Start and end texts differ on purpose, which shows in a title which of the two was used.
  leg->setStart_address("start of " + end);
  leg->setEnd_address(end);
  return leg;
}

// Two legs: 0 to 40 m east, then 40 to 80 m east, each of one step, with the second leg's
// first step as given.
std::shared_ptr<HXRoute> twoLegs(const StepSpec& firstEnd, StepSpec secondStart) {
  // Only highway, context and mode of the given steps count; their lines are replaced below, which
  // is why the tables can leave them empty.
  StepSpec first = firstEnd;
  first.line = {at(0), at(40)};
  secondStart.line = {at(40), at(80)};
  auto route = std::make_shared<HXRoute>();
  // A title such as "Hall → Room" therefore joins the end addresses of the two legs; the second
  // leg's start address would read "start of Room".
  route->setLegs({makeLeg({first}, "Hall"), makeLeg({secondStart}, "Room")});
  return route;
}

// A plain square of one colour at scale 1, so a sample from its middle tells which image a button
// shows.
std::shared_ptr<platform::Image> filled(const platform::Color& color, platform::Size size = {20, 20}) {
  auto context = platform::ImageContext::create(size, false, 1);
  context->setFillColor(color);
  context->fillRoundedRect({{0, 0}, size}, 0);
  return context->takeImage();
}

class DirectionsRendererLegsTest : public DirectionsRendererTest {
 protected:
  // Can be called repeatedly in a test: the renderer and its map are made on the first call and
  // reused, so later calls also check that nothing is left over from the route before.
  void draw(const std::shared_ptr<HXRoute>& drawn, std::int64_t leg, std::int64_t step = -1) {
    if (!renderer) {
      renderer = HXDirectionsRenderer::init();
      renderer->setMap(makeMap({kOrigin, 17}));
      // Keeps the camera where the map was created instead of moving it to fit each route.
      renderer->setFitBounds(false);
    }
    // The route has to come first: setting a route goes back to no leg, so a leg index set earlier
    // would be lost.
    renderer->setRoute(drawn);
    renderer->setRouteLegIndex(leg);
    renderer->setRouteStepIndex(step);
    // The setters only request a drawing; markers and path are up to date once the delay has
    // passed.
    redraw();
  }
};

TEST_F(DirectionsRendererLegsTest, TheNextMarkerTellsWhatHappensBetweenTheLegs) {
  struct Case {
    const char* what;
    StepSpec lastOfFirst, firstOfSecond;
    std::string title;
    // Whether the next button carries an image. Only "Elevator" with a capital expects none: the
    // way type is recognised in any case, but no image goes by that spelling.
    bool image = true;
  };
  // The decision rests on the step that ends the first leg and the one that starts the second. A
  // change of context gives "Exit" or "Enter", driving followed by walking gives "Park", a way
  // type at the start of the second leg names both places, and anything else falls back to "Next".
  const std::vector<Case> cases = {
      {"leaving the building", {{}, {}, "InsideBuilding"}, {{}, {}, "OutsideOnVenue"}, "Exit"},
      {"entering it", {{}, {}, "OutsideOnVenue"}, {{}, {}, "InsideBuilding"}, "Enter"},
      {"parking", {{}, {}, {}, "DRIVING"}, {{}, {}, {}, "walking"}, "Park"},
      // Any letter case names the way type; the image name is the text as it is.
      {"an elevator", {}, {{}, "Elevator"}, "Hall → Room", false},
      {"an elevator", {}, {{}, "elevator"}, "Hall → Room"},
      {"steps", {}, {{}, "steps"}, "Hall → Room"},
      {"stairs", {}, {{}, "stairs"}, "Hall → Room"},
      {"an escalator", {}, {{}, "escalator"}, "Hall → Room"},
      // Only the four way types themselves, not any piece of their names.
      {"a piece of a way type", {}, {{}, "step"}, "Next"},
      {"two way types joined", {}, {{}, "steps|elevator"}, "Next"},
      {"a letter", {}, {{}, "s"}, "Next"},
      {"a footway", {}, {{}, "footway"}, "Next"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    draw(twoLegs(c.lastOfFirst, c.firstOfSecond), 0);
    const auto next = renderer->nextRouteLegMarker();
    ASSERT_TRUE(next && next->map());
    EXPECT_EQ(renderer->nextRouteLegButton()->currentTitle(), c.title);
    EXPECT_EQ(renderer->nextRouteLegButton()->currentImage() != nullptr, c.image);
  }
  // The arrow is read out as "to".
  EXPECT_EQ(renderer->nextRouteLegMarker()->accessibilityLabel(), "Next");
  draw(twoLegs({}, {{}, "elevator"}), 0);
  EXPECT_EQ(renderer->nextRouteLegMarker()->accessibilityLabel(), "Hall to Room");
  // The last leg has no next marker.
  draw(twoLegs({}, {}), 1);
  // With two legs, index 1 is the last: no next marker remains although the draw before had one,
  // and the previous marker is still on the map.
  EXPECT_FALSE(renderer->nextRouteLegMarker());
  ASSERT_TRUE(renderer->previousRouteLegMarker());
  EXPECT_TRUE(renderer->previousRouteLegMarker()->map());
}

// The images belong to the points between legs: leg n starts with image n and ends with image n +
// 1, so two legs use three images. With only {red, green}, leg 1 starts with entry 1, green, and
// entry 2 for its end does not exist.
TEST_F(DirectionsRendererLegsTest, ActionPointImagesMarkTheStartAndEndOfEachLeg) {
  const platform::Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
  struct Case {
    const char* what;
    std::vector<platform::Color> images;
    std::int64_t leg;
    std::optional<platform::Color> start, end;
  };
  const std::vector<Case> cases = {
      {"all three", {red, green, blue}, 0, red, green},
      {"all three, second leg", {red, green, blue}, 1, green, blue},
      // The second leg's start image is the list's last entry; its end has none.
      {"the start image as the last entry", {red, green}, 1, green, std::nullopt},
      {"too short for the leg", {red}, 1, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Draws without a leg first, so that the leg chosen further down is drawn with this case's
    // images and not with those of the case before.
    draw(twoLegs({}, {}), -1);
    HXDirectionsRenderer::Images images;
    for (const auto& color : c.images) images.push_back(filled(color));
    renderer->setActionPointImages(images);
    renderer->setRouteLegIndex(c.leg);
    redraw();
    const auto startImage = renderer->previousRouteLegButton()->currentImage();
    // The start button has an image even when the list is too short; that case only requires it to
    // be neither red nor green in the middle.
    ASSERT_TRUE(startImage);
    const auto middle = platform::Point{startImage->size().width / 2, startImage->size().height / 2};
    if (c.start)
      EXPECT_TRUE(colorNear(pixelAtPoint(*startImage, middle), *c.start));
    else
      EXPECT_FALSE(colorMatches(pixelAtPoint(*startImage, middle), red) ||
                   colorMatches(pixelAtPoint(*startImage, middle), green));
    // A case without an end colour makes no claim about the next button.
    if (c.end) {
      const auto endImage = renderer->nextRouteLegButton()->currentImage();
      ASSERT_TRUE(endImage);
      EXPECT_TRUE(colorNear(pixelAtPoint(*endImage, middle), *c.end));
    }
  }
}

TEST_F(DirectionsRendererLegsTest, ARoundIconIsCentredOnThePathAndAWideOneStartsBesideIt) {
  draw(twoLegs({}, {}), 0);
  // The previous marker shows a square image; the next one a titled button.
  ASSERT_TRUE(renderer->previousRouteLegMarker() && renderer->nextRouteLegMarker());
  EXPECT_EQ(renderer->previousRouteLegMarker()->groundAnchor(), platform::MapPoint(0.5, 0.5));
  // A tenth of the icon's width lies left of the path point and the rest right of it, so a long
  // title runs away from the point instead of covering the path on both sides.
  EXPECT_EQ(renderer->nextRouteLegMarker()->groundAnchor(), platform::MapPoint(0.1, 0.5));
}

TEST_F(DirectionsRendererLegsTest, ATapOnALegMarkerFiresItsButton) {
  int nextTaps = 0, previousTaps = 0;
  draw(twoLegs({}, {}), 0);
  renderer->nextRouteLegButton()->addTarget(platform::ControlEvent::TouchUpInside,
                                            [&](platform::Control&) { ++nextTaps; });
  renderer->previousRouteLegButton()->addTarget(platform::ControlEvent::TouchUpInside,
                                                [&](platform::Control&) { ++previousTaps; });
  auto& center = platform::NotificationCenter::defaultCenter();
  // Posting the notification stands in for a tap; the marker sent along decides which button
  // fires.
  center.post("CRMarkerTapped", renderer->nextRouteLegMarker());
  center.post("CRMarkerTapped", renderer->previousRouteLegMarker());
  // A marker the renderer does not own: both counts staying at 1 shows that it is ignored.
  center.post("CRMarkerTapped", platform::Marker::create());
  EXPECT_EQ(nextTaps, 1);
  EXPECT_EQ(previousTaps, 1);
  // On the last leg only the previous marker fires.
  renderer->setRouteLegIndex(1);
  redraw();
  ASSERT_TRUE(renderer->previousRouteLegMarker());
  // Fetched again after the redraw, as the leg change may have replaced the marker. The count of 2
  // shows that the target added before the redraw is still attached to the button.
  center.post("CRMarkerTapped", renderer->previousRouteLegMarker());
  EXPECT_EQ(previousTaps, 2);
  EXPECT_EQ(nextTaps, 1);
}

TEST_F(DirectionsRendererLegsTest, RequestsWithin100MsDrawOnceAndAReplacedRouteIsNotDrawn) {
  int started = 0, stopped = 0;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto startedToken = center.addObserver(kHXDirectionsRenderingStartedNotification,
                                         [&](const platform::Notification&) { ++started; });
  auto stoppedToken = center.addObserver(kHXDirectionsRenderingStoppedNotification,
                                         [&](const platform::Notification&) { ++stopped; });
  renderer = HXDirectionsRenderer::init();
  renderer->setMap(makeMap({kOrigin, 17}));
  // Lets the request made by setting the map run out first; with no route it only reports
  // "stopped". The counts below start from there.
  redraw();
  EXPECT_EQ(stopped, 1);  // created idle
  const auto first = twoLegs({}, {});
  renderer->setRoute(first);
  renderer->setRouteLegIndex(1);
  renderer->setRouteStepIndex(0);
  const auto second = twoLegs({}, {});
  // Replaces the route while requests for the first one are still waiting. No time passes between
  // the setters, so all of them end in a single drawing.
  renderer->setRoute(second);  // back to no leg
  renderer->setRouteLegIndex(0);
  redraw();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(renderer->route(), second);
  // Tells the two requests apart: leg 0 starts at 0 m, whereas leg 1, asked for on the first
  // route, would start at 40 m.
  EXPECT_EQ(renderer->polyline()->path().coordinates().front(), at(0));
  // A step index out of range draws the whole leg; changing legs keeps the step index.
  renderer->setRouteStepIndex(5);
  redraw();
  EXPECT_EQ(started, 2);
  // Leg 0 has one step with two points, so step 5 does not exist and the whole leg's two points
  // are drawn.
  EXPECT_EQ(renderer->gmsPath().count(), 2u);
}

TEST(DirectionsRendererPath, NearDuplicatesAndStraightRunsAreMerged) {
  struct Case {
    const char* what;
    std::vector<LocationCoordinate> added;
    std::vector<LocationCoordinate> kept;
  };
  // Half of 1e-6 degrees off in both directions, so it lies under the limit in latitude and in
  // longitude.
  const LocationCoordinate nudge{kOrigin.latitude + 5e-7, kOrigin.longitude + 5e-7};
  // In the corner case (20, 10) lies on the straight way from (20, 0) to (20, 20) and is dropped,
  // while (20, 0), where the direction changes, is kept. In the last case 0.09 m is about 1.4e-6
  // degrees of longitude: too far to pass as a repeat, yet too short for a point of its own.
  const std::vector<Case> cases = {
      {"a repeat closer than 1e-6 degrees", {kOrigin, nudge, at(10)}, {kOrigin, at(10)}},
      {"a straight run keeps the first two and the last",
       {at(0), at(10), at(20), at(30), at(40)},
       {at(0), at(10), at(40)}},
      {"a corner stays",
       {at(0), at(10), at(20), at(20, 10), at(20, 20)},
       {at(0), at(10), at(20), at(20, 20)}},
      // 0.09 m east: more than 1e-6 degrees of longitude, less than 0.1 m.
      {"a short hop replaces the last",
       {at(0), at(10), at(10, 10), at(10.09, 10)},
       {at(0), at(10), at(10.09, 10)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MapPath path;
    // Points go in one at a time because each is judged against the path built so far; adding may
    // drop it, append it or replace the last point.
    for (const auto& coordinate : c.added) HXDirectionsRenderer::addCoordinateToPath(coordinate, path);
    // Has to stop the test on a mismatch, since the loop below reads as many points as are
    // expected.
    ASSERT_EQ(path.count(), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      // Far finer than the 5e-7 degree nudge, so keeping the repeat in place of the original point
      // would be noticed.
      EXPECT_NEAR(path.coordinateAtIndex(i).latitude, c.kept[i].latitude, 1e-12);
      EXPECT_NEAR(path.coordinateAtIndex(i).longitude, c.kept[i].longitude, 1e-12);
    }
  }
}

TEST(DirectionsRendererPath, CornersAreRoundedAMetreFromTheCorner) {
  const platform::MapPath corner{at(0), at(10), at(10, 10)};
  // The corner at (10, 0) is not in the result: the curve leaves the first segment 1 m before it
  // and joins the second 1 m after it.
  const auto smooth = HXDirectionsRenderer::smoothenPathWithCoordinates(corner);
  // First, curve start, three curve points, curve end, last.
  ASSERT_EQ(smooth.count(), 7u);
  EXPECT_EQ(smooth.coordinateAtIndex(0), at(0));
  EXPECT_EQ(smooth.coordinateAtIndex(6), at(10, 10));
  EXPECT_NEAR(platform::geometryDistance(smooth.coordinateAtIndex(1), at(10)), 1.0, 1e-3);
  EXPECT_NEAR(platform::geometryDistance(smooth.coordinateAtIndex(5), at(10)), 1.0, 1e-3);
  // The curve's middle lies inside the corner, off both segments.
  const auto middle = smooth.coordinateAtIndex(3);
  // A quadratic curve between points 1 m from a right-angled corner passes about 0.35 m from that
  // corner halfway along, so 0.3 holds for a real curve and fails if the corner itself is kept.
  EXPECT_GT(platform::geometryDistance(middle, at(10)), 0.3);
  // A corner next to a segment of 0.1 m or less stays sharp; short paths pass unchanged.
  EXPECT_EQ(HXDirectionsRenderer::smoothenPathWithCoordinates({at(0), at(10), at(10, 0.05)}).count(), 3u);
  EXPECT_EQ(HXDirectionsRenderer::smoothenPathWithCoordinates({at(0), at(10)}).count(), 2u);
  EXPECT_EQ(HXDirectionsRenderer::smoothenPathWithCoordinates({}).count(), 0u);
}

TEST(DirectionsRendererPath, OnTheScreenCornersAreRoundedTenPointsFromTheCorner) {
  const auto map = platform::MapView::create({{0, 0}, {400, 400}}, {kOrigin, 18});
  // Used both to lay out the paths and to read the results back, so the map's camera must stay
  // still during the test.
  const auto projection = map->projection();
  const auto pathThrough = [&](const std::vector<platform::Point>& points) {
    platform::MapPath path;
    for (const auto& point : points) path.addCoordinate(projection.coordinateForPoint(point));
    return path;
  };
  // The quadratic curve from `s` over `c` to `e` at `t`.
  const auto curve = [](const platform::Point& s, const platform::Point& c, const platform::Point& e,
                        double t) {
    // For the first case at t = 0.3 the weights are 0.49, 0.42 and 0.09, which puts the point at
    // (195.1, 100.9).
    return platform::Point{(1 - t) * (1 - t) * s.x + 2 * (1 - t) * t * c.x + t * t * e.x,
                           (1 - t) * (1 - t) * s.y + 2 * (1 - t) * t * c.y + t * t * e.y};
  };
  struct Case {
    std::vector<platform::Point> path, smooth;
  };
  const platform::Point corner{200, 100};
  // The distance from the corner is chosen per side: 10 points, or half the segment if that is
  // less. From y = 100 to 115 half is 7.5, so that curve ends at 107.5 while the other side still
  // starts 10 points away, at x = 190. The three curve points sit at t = 0.3, 0.6 and 0.9.
  const std::vector<Case> cases = {
      // 10 points from the corner on both sides.
      {{{100, 100}, corner, {200, 300}},
       {{100, 100},
        {190, 100},
        curve({190, 100}, corner, {200, 110}, 0.3),
        curve({190, 100}, corner, {200, 110}, 0.6),
        curve({190, 100}, corner, {200, 110}, 0.9),
        {200, 110},
        {200, 300}}},
      // At most half of a short segment.
      {{{100, 100}, corner, {200, 115}},
       {{100, 100},
        {190, 100},
        curve({190, 100}, corner, {200, 107.5}, 0.3),
        curve({190, 100}, corner, {200, 107.5}, 0.6),
        curve({190, 100}, corner, {200, 107.5}, 0.9),
        {200, 107.5},
        {200, 115}}},
      // A segment of 2 points or less keeps the corner sharp.
      {{{100, 100}, corner, {200, 102}}, {{100, 100}, corner, {200, 102}}},
      {{{100, 100}, corner}, {{100, 100}, corner}},
      {{}, {}},
  };
  // Has no map yet, so the path with a corner comes back with its three points unchanged.
  const auto renderer = HXDirectionsRenderer::init();
  // Without a map there is no screen to measure on.
  EXPECT_EQ(renderer->smoothenPathWithScreenPoints(pathThrough(cases[0].path)).count(), 3u);
  renderer->setMap(map);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    const auto smooth = renderer->smoothenPathWithScreenPoints(pathThrough(c.path));
    ASSERT_EQ(smooth.count(), c.smooth.size());
    for (std::size_t i = 0; i < c.smooth.size(); ++i) {
      // Compared in view points, the unit the rounding is defined in, rather than in degrees.
      const auto point = projection.pointForCoordinate(smooth.coordinateAtIndex(i));
      EXPECT_NEAR(point.x, c.smooth[i].x, 0.01) << i;
      EXPECT_NEAR(point.y, c.smooth[i].y, 0.01) << i;
    }
  }
}

TEST(DirectionsRendererDiagnostics, FiveLabelledMarkersShowTheHeadedCamerasGeometry) {
  const auto map = platform::MapView::create({{0, 0}, {400, 400}}, {kOrigin, 18});
  const auto renderer = HXDirectionsRenderer::init();
  renderer->setMap(map);
  // Heading east: across is north-south, along is east-west.
  renderer->debugViz(at(0), {at(0, 10), 5}, {at(3), 4}, 90);
  const auto markers = renderer->debugMarkers();
  ASSERT_EQ(markers.size(), 5u);
  // Facing east, left is north and right is south, so 4 m across from (3, 0) gives (3, 4) and (3,
  // -4). Top and bottom lie 5 m ahead of and behind (0, 10), at (5, 10) and (-5, 10).
  const std::vector<std::pair<std::string, LocationCoordinate>> expected = {{"Center", at(0)},
                                                                            {"Left", at(3, 4)},
                                                                            {"Right", at(3, -4)},
                                                                            {"Top", at(5, 10)},
                                                                            {"Bottom", at(-5, 10)}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    const auto label = std::dynamic_pointer_cast<platform::Label>(markers[i]->iconView());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), expected[i].first);
    EXPECT_EQ(label->frame().size, (platform::Size{180, 40}));
    EXPECT_EQ(markers[i]->groundAnchor(), (platform::Point{0, 0}));
    EXPECT_EQ(markers[i]->map(), map);
    // Allows a millimetre, because the same place reached by other offsets need not have identical
    // coordinates.
    EXPECT_LT(platform::geometryDistance(markers[i]->position(), expected[i].second), 1e-3);
  }
  // A second view moves the same markers.
  renderer->debugViz(at(1), {at(0, 10), 5}, {at(3), 4}, 90);
  // The same marker object at a new place: a repeated call moves the five markers and does not add
  // more.
  EXPECT_EQ(renderer->debugMarkers()[0], markers[0]);
  EXPECT_LT(platform::geometryDistance(markers[0]->position(), at(1)), 1e-3);
}

TEST(DirectionsRendererCamera, HeadingAndWidthOfAPath) {
  // The first segment is 0.5 m: the heading is that of the second.
  EXPECT_NEAR(HXDirectionsRenderer::headingOfFirstStraightSegment({at(0), at(0.5), at(0.5, 10)}, 1.0), 0.0,
              1e-6);
  // The first 0.5 m run north and fall short of the 1 m minimum, so the heading comes from the 10
  // m going east.
  EXPECT_NEAR(HXDirectionsRenderer::headingOfFirstStraightSegment({at(0), at(0, 0.5), at(10, 0.5)}, 1.0),
              90.0, 1e-3);
  // A single point has no segment to take a heading from, and the result is 0, the same as north.
  EXPECT_EQ(HXDirectionsRenderer::headingOfFirstStraightSegment({at(0)}, 1.0), 0.0);
  // A 40 m east-west path seen heading north is 40 m wide (plus 0.2), heading east 0.2.
  const platform::MapPath eastward{at(0), at(40)};
  // Width is measured across the heading, so an eastward path counts in full when facing north and
  // not at all when facing east. The extra 0.2 m keeps the width above zero, also for the empty
  // path.
  EXPECT_NEAR(HXDirectionsRenderer::centerAndWidthOfPathSeenFromHeading(0, eastward).distance, 40.2, 1e-3);
  EXPECT_NEAR(HXDirectionsRenderer::centerAndWidthOfPathSeenFromHeading(90, eastward).distance, 0.2, 1e-3);
  EXPECT_NEAR(HXDirectionsRenderer::centerAndWidthOfPathSeenFromHeading(0, {}).distance, 0.2, 1e-9);
  const auto size =
      HXDirectionsRenderer::sizeForCoordinateBounds(platform::MapCoordinateBounds(at(0), at(30, 20)));
  EXPECT_NEAR(size.width, 30, 1e-3);
  EXPECT_NEAR(size.height, 20, 1e-3);
}

TEST_F(DirectionsRendererTest, TheLegButtonIsSizedByItsTitle) {
  const auto button = HXMapRouteLegButton::initWithFrame({{5, 5}, {100, 100}});
  // The frame passed in is ignored, origin included: the button starts as 20 by 20 at zero.
  EXPECT_EQ(button->frame(), (platform::Rect{{0, 0}, {20, 20}}));
  button->setTitle(std::string());
  // An empty title counts as none: the width stays at 20 and does not become 0 + 40.
  EXPECT_EQ(button->frame().size.width, 20);
  button->setTitle(std::string("Next"));
  // Measured with the label's own attributes, so the expected size follows the button's font.
  const auto measured = platform::sizeOfText("Next", button->titleLabel()->textAttributes());
  EXPECT_DOUBLE_EQ(button->frame().size.width, measured.width + 40);
  // The height follows the text but does not drop below 20.
  EXPECT_DOUBLE_EQ(button->frame().size.height, std::max(measured.height, 20.0));
}

}  // namespace
}  // namespace corvella::testing
