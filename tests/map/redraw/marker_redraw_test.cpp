// The first stage of a marker redraw on hand-made records: marker rectangles scaled by the
// camera's tilt with the icon's anchor on the marker point, and target opacities that fade
// with distance under a tilt, never outside [0, 1] and never without a ground diagonal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/redraw/HXMarkerRedraw.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/mapkit/map_view.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {
namespace {

// The height gives the y values in the cases their meaning: t is (y - 300) / 300, so it runs from
// -1 at y = 0 to 1 at y = 600, and y = 450 gives 0.5.
constexpr platform::Size kView{400, 600};
constexpr platform::Size kIcon{24, 24};
const platform::LocationCoordinate kCentre{52.5, 13.4};

std::shared_ptr<platform::MapView> mapTilted(double angle) {
  return platform::MapView::create({{0, 0}, kView}, {kCentre, 19, 0, angle});
}

// A redraw of one location record per point, each marker an icon anchored at the middle
// of its bottom edge on the ground under its point.
HXMarkerRedraw redrawOf(const platform::MapView& map, const std::vector<platform::Point>& points) {
  // Records and shapes are filled in step, so shapes[i] describes records[i], and a record's tag
  // equals its index because the size is read before the record is added. The coordinate is the
  // inverse projection of the point, which ties the marker on the ground to the record's place on
  // the screen.
  HXMarkerRedraw redraw;
  redraw.camera = HXRedrawCameraGeometry::ofMap(map);
  const auto projection = map.projection();
  for (const auto& point : points) {
    redraw.snapshot.records.push_back(HXLocationDisplayMetadata::newWithLocation(
        std::make_shared<HXLocation>(), point, redraw.snapshot.records.size(), "group", 0));
    redraw.shapes.push_back({kIcon, {0.5, 1}, projection.coordinateForPoint(point)});
  }
  return redraw;
}

TEST(MarkerRedraw, UnderATiltNearMarkersGrowAndFarOnesShrinkByTheGroundWidths) {
  const auto map = mapTilted(45);
  // The ground widths across the view's near edge, its middle and its far edge.
  const auto projection = map->projection();
  const auto region = projection.visibleRegion();
  const double nearWidth = platform::geometryDistance(region.nearLeft, region.nearRight);
  const double farWidth = platform::geometryDistance(region.farLeft, region.farRight);
  const double middleWidth =
      platform::geometryDistance(projection.coordinateForPoint({0, kView.height / 2}),
                                 projection.coordinateForPoint({kView.width - 1, kView.height / 2}));
  // Under a tilt the near edge spans less ground than the middle and the far edge more, so these
  // quotients are above 1 at the bottom and below 1 at the top.
  const double nearRatio = middleWidth / nearWidth;
  const double farRatio = middleWidth / farWidth;
  // Without a clear gap from 1 the cases could pass with unscaled icons. With it, a plain linear
  // rule would scale t = 0.1 by more than 1.02, far outside the tolerance.
  ASSERT_GT(nearRatio, 1.2);
  ASSERT_LT(farRatio, 0.8);

  // The scale goes linearly from the middle to the edge: with a near ratio of 1.4, t = 0.5 gives
  // 0.5 * 0.4 + 1 = 1.2, and the icon's 24 becomes 28.8. Close to the middle, as at t = 0.1 and t
  // = -0.1, it is held at 1.
  struct Case {
    double y;
    double scale;
    const char* what;
  } cases[] = {
      {600, nearRatio, "bottom edge (t = 1)"},
      {0, farRatio, "top edge (t = -1)"},
      {450, 0.5 * (nearRatio - 1) + 1, "three quarters down (t = 0.5)"},
      {300, 1, "the middle (t = 0)"},
      {330, 1, "t = 0.1"},
      {270, 1, "t = -0.1"},
  };
  std::vector<platform::Point> points;
  for (const auto& c : cases) points.push_back({200, c.y});
  auto redraw = redrawOf(*map, points);
  ASSERT_TRUE(HXMeasureMarkerRects(redraw));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto& rect = redraw.snapshot.records[i]->markerImageRect();
    EXPECT_NEAR(rect.size.width, kIcon.width * cases[i].scale, 1e-6);
    EXPECT_NEAR(rect.size.height, kIcon.height * cases[i].scale, 1e-6);
    // The anchor, the middle of the bottom edge, stays on the marker point.
    EXPECT_NEAR(rect.origin.x + rect.size.width / 2, 200, 1e-6);
    // The box scales about its anchor, so it grows upwards and its lower edge keeps the marker's
    // y.
    EXPECT_NEAR(rect.maxY(), cases[i].y, 1e-6);
  }

  // At 20 degrees and less nothing is scaled.
  auto flat = redrawOf(*mapTilted(20), {{200, 600}, {200, 0}});
  ASSERT_TRUE(HXMeasureMarkerRects(flat));
  for (const auto& record : flat.snapshot.records) EXPECT_EQ(record->markerImageRect().size, kIcon);
}

TEST(MarkerRedraw, TargetOpacityFadesWithDistanceWithinZeroAndOne) {
  const double D = 500;
  // 0.8 f + (1 - d / D) + 0.2, in [0, 1].
  auto faded = [&](double angle, double d) {
    // For 45 degrees and 450 of 500, 0.8 * (1 - 45 / 65) is about 0.246, and adding 0.1 and 0.2
    // gives 0.546. At 65 degrees and 1000 the sum is 0 - 1 + 0.2 = -0.8, which the clamp raises to
    // 0.
    return std::clamp(0.8 * (1 - angle / 65) + (1 - d / D) + 0.2, 0.0, 1.0);
  };
  struct Case {
    double angle;
    double distance;
    double diagonal;
    double alpha;
    const char* what;
  } cases[] = {
      {0, 400, D, 1, "no tilt: no fading"},
      {6.5, 400, D, 1, "f = 0.9 exactly: no fading"},
      {45, 450, D, faded(45, 450), "far under a tilt"},
      {45, 0, D, 1, "at the near edge the sum exceeds 1"},
      {65, 1000, D, 0, "twice the diagonal away the sum is below 0"},
      {45, 100, 0, 1, "without a ground diagonal nothing fades"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HXRedrawCameraGeometry camera;
    camera.tilted = c.angle > 20;
    // The fade factor falls from 1 on a flat map to 0 at 65 degrees; 6.5 degrees gives 0.9, the
    // limit named in the cases.
    camera.fadeFactor = 1 - c.angle / 65;
    camera.nearEdgeMidpoint = kCentre;
    // With a diagonal of 0, d / D would be infinite and the clamped sum 0. The last case expects
    // 1, so this input has to be caught before the sum.
    camera.visibleDiagonal = c.diagonal;
    const double alpha = camera.targetAlphaAt(platform::geometryOffset(kCentre, c.distance, 0));
    EXPECT_NEAR(alpha, c.alpha, 1e-6);
  }
  EXPECT_NEAR(faded(45, 450), 0.546, 0.001) << "the reference itself fades here";
}

TEST(MarkerRedraw, AMarkerWithoutIconIsHiddenWithoutABoxAndACancelledRedrawStops) {
  const auto map = mapTilted(0);
  auto redraw = redrawOf(*map, {{100, 100}, {300, 300}});
  redraw.shapes[0].iconSize = {};
  // A route-line record after the location records has no marker to measure.
  const platform::Rect box{{290, 290}, {20, 20}};
  // This makes three records but two shapes, so measuring must not read a shape for this index;
  // the record keeps the box it was made with.
  redraw.snapshot.records.push_back(HXLocationDisplayMetadata::newWithTag(2, {300, 300}, box));
  ASSERT_TRUE(HXMeasureMarkerRects(redraw));
  const auto& records = redraw.snapshot.records;
  EXPECT_EQ(records[0]->targetAlpha(), 0);
  EXPECT_EQ(records[0]->markerImageRect(), platform::Rect{});
  EXPECT_EQ(records[1]->targetAlpha(), 1);
  EXPECT_EQ(records[2]->markerImageRect(), box);
  EXPECT_GT(records[1]->markerImageRect().size.width, 0);
  EXPECT_GT(records[1]->markerImageRect().size.height, 0);

  auto cancelled = redrawOf(*map, {{100, 100}});
  cancelled.snapshot.isCancelled = [] { return true; };
  EXPECT_FALSE(HXRunMarkerRedraw(cancelled, {}));
  // The redraw gives up before measuring, so the record still has its initial empty rectangle.
  EXPECT_EQ(cancelled.snapshot.records[0]->markerImageRect(), platform::Rect{});
}

TEST(MarkerRedraw, ARecordFindsItsMarkersPointAndClustersOnlyWhileTheMarkerIsOnAMap) {
  const auto map = mapTilted(0);
  const auto none = [] { return std::shared_ptr<HXImageProvider>(); };
  HXMarkerRedraw redraw;
  redraw.markerManager = HXLocationMarkerManager::newWithZIndexRangeForPolygonOverlays(
      HXMapControl::zIndexRangeForPolygonOverlays(), std::make_shared<HXDisplayRuleManager>(none), none);
  redraw.projection = map->projection();
  for (const char* id : {"on-map", "off-map"}) {
    auto location = std::make_shared<HXLocation>();
    location->setLocationId(std::string(id));
    redraw.snapshot.records.push_back(
        HXLocationDisplayMetadata::newWithLocation(location, {}, redraw.snapshot.records.size(), "group", 0));
  }
  // Only the first marker is made ahead; the second is left for resolving to make, and it is on no
  // map.
  const auto onMap = redraw.markerManager->markerForLocation(redraw.snapshot.records[0]->location());
  const platform::LocationCoordinate at{kCentre.latitude + 0.0001, kCentre.longitude};
  onMap->setPosition(at);
  onMap->setMap(map);

  HXResolveRedrawMarkers(redraw);
  const auto& records = redraw.snapshot.records;
  EXPECT_EQ(redraw.markers[0], onMap);
  EXPECT_EQ(records[0]->markerPoint(), map->projection().pointForCoordinate(at));
  EXPECT_EQ(records[0]->clusteringId(), "group");
  ASSERT_TRUE(redraw.markers[1]) << "made when missing";
  EXPECT_EQ(records[1]->clusteringId(), std::nullopt) << "a marker off the map never clusters";
  onMap->setMap(nullptr);
}

TEST(MarkerRedraw, AKnownMarkerStandsOnlyWhileTheMarkerTableHasForgottenNone) {
  const auto map = mapTilted(0);
  const auto none = [] { return std::shared_ptr<HXImageProvider>(); };
  const auto manager = HXLocationMarkerManager::newWithZIndexRangeForPolygonOverlays(
      HXMapControl::zIndexRangeForPolygonOverlays(), std::make_shared<HXDisplayRuleManager>(none), none);
  auto location = std::make_shared<HXLocation>();
  location->setLocationId(std::string("room"));
  const auto forgotten = manager->markerForLocation(location);
  manager->removeLocationFromMap(location);
  // Read after the removal but before the timer's expiry, which makes the table drop the marker.
  // Asking again then makes a new marker, and this generation is out of date.
  const auto before = manager->markerTableGeneration();
  manager->onMarkerKillTimerExpiry();
  const auto current = manager->markerForLocation(location);
  ASSERT_NE(current, forgotten);

  // The known marker is the forgotten one in both cases, while a lookup gives the current one, so
  // the result shows which path was taken: equal generations keep the known marker, differing ones
  // force a lookup.
  struct Case {
    std::uint64_t generation;
    std::shared_ptr<platform::Marker> expected;
    const char* what;
  } cases[] = {
      {before, current, "the table forgot the known marker since: looked up"},
      {manager->markerTableGeneration(), forgotten, "nothing forgotten since: the known marker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HXMarkerRedraw redraw;
    redraw.markerManager = manager;
    redraw.projection = map->projection();
    // Known markers go by record index, so this single entry belongs to the record added below.
    redraw.knownMarkers = std::make_shared<std::vector<std::shared_ptr<platform::Marker>>>(
        std::vector<std::shared_ptr<platform::Marker>>{forgotten});
    redraw.knownMarkersGeneration = c.generation;
    redraw.snapshot.records.push_back(
        HXLocationDisplayMetadata::newWithLocation(location, {}, 0, "group", 0));
    HXResolveRedrawMarkers(redraw);
    EXPECT_EQ(redraw.markers[0], c.expected);
  }
}

}  // namespace
}  // namespace corvella
