// The map view drawn into a picture: shapes, markers, tiles and subviews where the
// projection puts them, in the drawing order, checked pixel by pixel with tolerances.
#include "platform/mapkit/map_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/image_error.h"
#include "platform/mapkit/map_shapes.h"
#include "platform/mapkit/map_tile_store.h"
#include "platform/mapkit/sphere_geometry.h"
#include "platform/ui/layout_constraint.h"
#include "tests/platform/mapkit/map_view_test_support.h"
#include "tests/platform/ui/solid_view.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using corvella::testing::colorNear;
using corvella::testing::colorsAt;
using corvella::testing::pixelAtPoint;
using corvella::testing::RecordingDelegate;
using corvella::testing::SolidView;
using corvella::testing::TestEnvironment;
using corvella::testing::TestPlatform;

namespace {

// Renders a 400 x 400 map view into an image and reads single pixels at view points worked out
// from the geometry. Overlays are placed by turning view points into coordinates with the current
// camera, so the renderer has to project them back to the same points. Samples lie a little to
// either side of an expected edge, which keeps blended edge pixels out of the checks. Pictures are
// drawn at two pixels to the point, on a transparent ground unless the map has its own colour.
// Tiles must be pumped before they can show.
const Color kTransparent(0, 0, 0, 0);
const Color kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kYellow(1, 1, 0), kMagenta(1, 0, 1),
    kCyan(0, 1, 1), kBlack(0, 0, 0), kWhite(1, 1, 1);

// An image of `size` points at `scale`, its left half in `left` and its right half in `right`.
std::shared_ptr<Image> halvesImage(Size size, const Color& left, const Color& right, double scale = 1) {
  auto context = ImageContext::create(size, false, scale);
  context->setFillColor(left);
  // A corner radius of 0 makes plain rectangles; the two meet at half the width without a gap or
  // an overlap.
  context->fillRoundedRect({{0, 0}, {size.width / 2, size.height}}, 0);
  context->setFillColor(right);
  context->fillRoundedRect({{size.width / 2, 0}, {size.width / 2, size.height}}, 0);
  return context->takeImage();
}

std::shared_ptr<Image> solidImage(Size size, const Color& color, double scale = 1) {
  return halvesImage(size, color, color, scale);
}

// A point turned clockwise on the screen (y downwards) by `degrees` about `pivot`.
MapPoint turned(MapPoint p, MapPoint pivot, double degrees) {
  // Since y grows downwards, the usual rotation formula turns clockwise here: (1, 0) about the
  // origin by 90 degrees becomes (0, 1), which is below it.
  const double r = degrees * std::numbers::pi / 180, dx = p.x - pivot.x, dy = p.y - pivot.y;
  return {pivot.x + dx * std::cos(r) - dy * std::sin(r), pivot.y + dx * std::sin(r) + dy * std::cos(r)};
}

class MapRendererTest : public ::testing::Test {
 protected:
  LocationCoordinate at(double x, double y) const { return map->projection().coordinateForPoint({x, y}); }
  // Uses the camera of the moment, so the path fits the picture only while the camera stays as it
  // is.
  MapPath pathThrough(std::initializer_list<MapPoint> points) const {
    MapPath path;
    for (const auto& p : points) path.addCoordinate(at(p.x, p.y));
    return path;
  }
  std::shared_ptr<Image> render() {
    HXError error;
    // Without a background colour in the options, empty places keep whatever the map itself has,
    // which is transparent unless a test sets one.
    auto image = renderMapImage(*map, {.scale = 2, .backgroundColor = std::nullopt}, &error);
    EXPECT_NE(image, nullptr) << error.description();
    return image;
  }

  // The environment and the platform come before the map, so they are ready when it is created and
  // outlive it.
  TestEnvironment env;
  TestPlatform platform;
  // Bearing and tilt are zero, so a square of view points stays an upright square in the picture.
  std::shared_ptr<MapView> map = MapView::create({{0, 0}, {400, 400}}, {{55.786, 12.52}, 18, 0, 0});
};

TEST_F(MapRendererTest, PolygonsFillAroundTheirHolesAndStrokeTheirOutlines) {
  // A square of 120 points with a 30-point hole off its centre; the area's centroid lies
  // at (14400 x 100 - 900 x 65) / 13500 = 102.33 in both directions.
  auto polygon = Polygon::create(pathThrough({{40, 40}, {160, 40}, {160, 160}, {40, 160}}));
  polygon->setHoles({pathThrough({{50, 50}, {80, 50}, {80, 80}, {50, 80}})});
  polygon->setFillColor(kGreen);
  polygon->setStrokeColor(kBlack);
  // The stroke is centred on the edge: at x = 160 it covers 158..162, so 160.5 is black and 163 is
  // clear. The hole's edge at 80 is drawn over 78..82 in the same way.
  polygon->setStrokeWidth(4);
  polygon->setMap(map);
  // Without a stroke colour only the fill shows.
  auto unstroked = Polygon::create(pathThrough({{200, 40}, {260, 40}, {260, 100}}));
  unstroked->setFillColor(kBlue.withAlpha(0.5));
  unstroked->setStrokeColor(std::nullopt);
  unstroked->setMap(map);

  const auto image = render();
  EXPECT_EQ(image->size(), (Size{400, 400}));
  EXPECT_EQ(image->scale(), 2);
  EXPECT_TRUE(colorsAt(*image, {{{102.33, 102.33}, kGreen, "the centroid"},
                                {{65, 65}, kTransparent, "the hole"},
                                {{20, 100}, kTransparent, "outside"},
                                {{160.5, 100}, kBlack, "the outline, 4 points wide"},
                                {{80.5, 65}, kBlack, "the hole's outline"},
                                {{163, 100}, kTransparent},
                                {{250, 60}, kBlue.withAlpha(0.5)},
                                {{260.5, 60}, kTransparent}}));
}

TEST_F(MapRendererTest, PolylinesTakeTheirSpansInTurnAndTheirOwnColourAfter) {
  // Three points 90 points apart; the spans cover 1.2 and 0.5 segments, the line's own
  // colour the last 0.3.
  auto line = Polyline::create(pathThrough({{20, 100}, {200, 100}, {380, 100}}));
  // Lengths count in segments, and each segment here is 180 points long. Red runs from x = 20 over
  // 1.2 segments to 236, blue over another 0.5 to 326, and the line's own green covers the rest to
  // 380. The samples at 110, 290 and 360 fall inside these stretches, and red at 200 shows a span
  // carrying on across a joint.
  line->setSpans({{{kRed}, 1.2}, {{kBlue}, 0.5}});
  line->setStrokeColor(kGreen);
  // Six points wide means three to either side of y = 100, so 102.5 is still covered and 104.5 is
  // not.
  line->setStrokeWidth(6);
  line->setMap(map);
  auto plain = Polyline::create(pathThrough({{20, 300}, {380, 300}}));
  plain->setStrokeColor(kMagenta);
  // Covers y 299..301, which puts 300.5 inside and 302 outside.
  plain->setStrokeWidth(2);
  plain->setMap(map);

  const auto image = render();
  EXPECT_TRUE(colorsAt(*image, {{{110, 100}, kRed, "25 %"},
                                {{290, 100}, kBlue, "75 %"},
                                {{360, 100}, kGreen, "after the spans"},
                                {{200, 102.5}, kRed, "3 points off the middle: inside"},
                                {{200, 104.5}, kTransparent, "4.5 points off: outside"},
                                {{200, 300.5}, kMagenta},
                                {{200, 302}, kTransparent}}));
}

TEST_F(MapRendererTest, CirclesTurnTheirRadiusInMetresIntoPoints) {
  // 50 points on the view, in metres at the camera's zoom and latitude.
  const double radius = geometryDistance(at(200, 200), at(250, 200));
  auto circle = Circle::create(at(200, 200), radius);
  circle->setFillColor(kYellow);
  // Leaves the edge to the fill alone; a stroke would reach past the radius and spoil the samples
  // outside.
  circle->setStrokeColor(std::nullopt);
  circle->setMap(map);

  const auto image = render();
  // Samples two points inside and two points outside the radius of 50, in four directions, so an
  // oval or shifted circle would fail.
  for (const double angle : {0, 60, 135, 250}) {
    const double r = angle * std::numbers::pi / 180;
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, {200 + 48 * std::cos(r), 200 + 48 * std::sin(r)}), kYellow))
        << angle;
    EXPECT_TRUE(
        colorNear(pixelAtPoint(*image, {200 + 52 * std::cos(r), 200 + 52 * std::sin(r)}), kTransparent))
        << angle;
  }
}

TEST_F(MapRendererTest, GroundOverlaysCoverTheirBoundsTurnedByTheirBearing) {
  // 60 points square on (200, 200), red left and blue right, turned 30 degrees clockwise.
  const MapPoint centre{200, 200};
  // The corners are the south-west (170, 230) and the north-east (230, 170). The 20-point image is
  // stretched over the 60 points between them.
  auto overlay = GroundOverlay::create(MapCoordinateBounds(at(170, 230), at(230, 170)),
                                       halvesImage({20, 20}, kRed, kBlue));
  overlay->setBearing(30);
  overlay->setMap(map);
  // No anchor is set, so the position is the middle of the bounds, which is also the pivot
  // `turned` is given below.
  EXPECT_NEAR(overlay->position().latitude, at(200, 200).latitude, 1e-7) << "turned about the middle";

  const auto image = render();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, turned({185, 200}, centre, 30)), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, turned({215, 200}, centre, 30)), kBlue));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, turned({225, 225}, centre, 30)), kBlue)) << "a turned corner";
  // Inside the upright square, which reaches to 230, but turned back by 30 degrees the point lies
  // about 37 to the right of the centre, beyond the half side of 30.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {227, 227}), kTransparent)) << "the corner before the turn";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, turned({175, 175}, centre, 30)), kRed));
}

TEST_F(MapRendererTest, MarkersSitOnTheirAnchorsTurnedAndFadedAsSet) {
  // Icons of 20 x 10 points, red left and blue right, at scale 2.
  const auto icon = halvesImage({20, 10}, kRed, kBlue, 2);
  auto topLeft = Marker::create(at(100, 100));
  topLeft->setIcon(icon);
  // The icon hangs to the right of and below its position, over x 100..120 and y 100..110, red up
  // to 110 and blue after it.
  topLeft->setGroundAnchor({0, 0});
  topLeft->setMap(map);
  auto bottomMiddle = Marker::create(at(200, 100));
  bottomMiddle->setIcon(icon);
  // The anchor is left at its default, the bottom middle, so the icon covers x 190..210 and y
  // 90..100. On the transparent ground the opacity shows as half the alpha.
  bottomMiddle->setOpacity(0.5f);
  bottomMiddle->setMap(map);
  // Anchored at its right middle and turned a quarter clockwise: it hangs above the point.
  auto turnedMarker = Marker::create(at(300, 100));
  turnedMarker->setIcon(icon);
  // Before the turn the icon lies over x 280..300 and y 95..105. The quarter turn about (300, 100)
  // moves it to x 295..305 and y 80..100, with blue in the lower half, next to the position.
  turnedMarker->setGroundAnchor({1, 0.5});
  turnedMarker->setRotation(90);
  turnedMarker->setMap(map);
  // A flat marker turns with the map: with the camera's bearing 90, its rotation 90 leaves
  // it upright.
  // A marker without icon shows the default pin, its point on the position.
  auto pin = Marker::create(at(100, 250));
  pin->setMap(map);
  // A marker with a view as icon.
  auto viewMarker = Marker::create(at(200, 250));
  // Centred on (200, 250), the view covers x 185..215 and y 235..265, so (212, 262) is near its
  // corner and (217, 250) is past its side.
  viewMarker->setIconView(std::make_shared<SolidView>(Rect{{0, 0}, {30, 30}}, kCyan));
  viewMarker->setGroundAnchor({0.5, 0.5});
  viewMarker->setMap(map);

  const auto image = render();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {105, 105}), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {115, 105}), kBlue));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {98, 105}), kTransparent));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {195, 95}), kRed.withAlpha(0.5)));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {205, 95}), kBlue.withAlpha(0.5)));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {200, 102}), kTransparent)) << "under the anchor";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {300, 95}), kBlue)) << "the right half next to the anchor";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {300, 85}), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {290, 100}), kTransparent)) << "where it lay before the turn";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {100, 223}), kWhite))
      << "the dot in the pin's head, 40 points up";
  // Asks merely that something is drawn here, as the pin's colour does not matter to this check.
  EXPECT_FALSE(colorNear(pixelAtPoint(*image, {100, 245}), kTransparent)) << "the pin's point";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {100, 252}), kTransparent)) << "below the point";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {212, 262}), kCyan));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {217, 250}), kTransparent));
}

TEST_F(MapRendererTest, ShapesFollowTheirZIndexMarkersLieOverShapesAndSubviewsOverAll) {
  // Added in the reverse of their drawing order.
  auto square = [&](const Color& color, int zIndex, MapPoint a, MapPoint b) {
    // `a` is the top left and `b` the bottom right; the other two corners are made from them.
    auto polygon = Polygon::create(pathThrough({a, {b.x, a.y}, b, {a.x, b.y}}));
    polygon->setFillColor(color);
    polygon->setStrokeColor(std::nullopt);
    polygon->setZIndex(zIndex);
    polygon->setMap(map);
  };
  // Red covers 100..200 both ways, the line x 50..250 at y 145..155, and green x 150..250 and y
  // 50..250. At (170, 120) red meets green, at (120, 150) red meets the line, and at (230, 150)
  // the line meets green, so each pair is compared alone.
  square(kRed, 10, {100, 100}, {200, 200});
  auto line = Polyline::create(pathThrough({{50, 150}, {250, 150}}));
  line->setStrokeColor(kBlue);
  line->setStrokeWidth(10);
  line->setZIndex(5);
  line->setMap(map);
  square(kGreen, 1, {150, 50}, {250, 250});
  auto marker = Marker::create(at(180, 180));
  marker->setIcon(solidImage({10, 10}, kMagenta));
  marker->setGroundAnchor({0.5, 0.5});
  // Far below every shape's z-index, yet the marker is drawn over them: z-index orders markers
  // among themselves, not against shapes.
  marker->setZIndex(-100);
  marker->setMap(map);
  // Covers x 181..191 and so cuts across the marker at 175..185. The sample at 183 shows the
  // subview and the one at 177 the bare marker.
  map->addSubview(std::make_shared<SolidView>(Rect{{181, 0}, {10, 400}}, kCyan));

  const auto image = render();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {170, 120}), kRed)) << "red (10) over green (1)";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {120, 150}), kRed)) << "red (10) over the line (5)";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {230, 150}), kBlue)) << "the line (5) over green (1)";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {183, 183}), kCyan)) << "the subview over the marker";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {177, 183}), kMagenta)) << "the marker over every shape";
}

TEST_F(MapRendererTest, TheMapsBackgroundLiesUnderItsContentAndSubviewsAreLaidOutFirst) {
  map->setBackgroundColor(kYellow);
  auto polygon = Polygon::create(pathThrough({{100, 100}, {200, 100}, {200, 200}, {100, 200}}));
  polygon->setFillColor(kRed);
  polygon->setMap(map);
  // A logo tied to the map's bottom-right corner, as the map control places its logo.
  auto logo = std::make_shared<SolidView>(Rect{}, kCyan);
  // Otherwise the empty frame would be turned into constraints of its own, which would conflict
  // with the ones below.
  logo->setTranslatesAutoresizingMaskIntoConstraints(false);
  map->addSubview(logo);
  // Nothing here asks for a layout, so the logo has its empty frame until the renderer lays the
  // view out.
  LayoutConstraint::activate(
      {logo->widthAnchor().constraintEqualToConstant(90), logo->heightAnchor().constraintEqualToConstant(32),
       logo->bottomAnchor().constraintEqualTo(map->safeAreaLayoutGuide().bottomAnchor(), -10),
       logo->rightAnchor().constraintEqualTo(map->layoutMarginsGuide().rightAnchor())});

  const auto image = render();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {150, 150}), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {50, 50}), kYellow));
  // The 8 is the right layout margin and the 10 comes from the constraint, which puts the logo at
  // (302, 358).
  EXPECT_EQ(logo->frame(), (Rect{{400 - 8 - 90, 400 - 10 - 32}, {90, 32}}));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {400 - 8 - 45, 400 - 10 - 16}), kCyan));
}

TEST_F(MapRendererTest, TileLayersDrawTheirTilesOfTheZoomByZIndexAtTheirOpacity) {
  // At zoom 2 on the world's centre a 256-point view shows a quarter of each of the middle
  // four tiles: of tile (1, 1) its bottom right quarter, in the view's top left corner.
  map->setFrame({{0, 0}, {256, 256}});
  map->setCamera({{0, 0}, 2, 0, 0});
  platform.drainMain();
  class Layer final : public TileLayer {
   public:
    explicit Layer(std::shared_ptr<Image> image) : image_(std::move(image)) {}
    void requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                     std::shared_ptr<TileReceiver> receiver) override {
      // Answers within the request itself, so the tiles have arrived by the time pumpTiles returns
      // and no waiting is needed.
      receiver->receiveTile(x, y, zoom, image_);
    }
    std::shared_ptr<Image> image_;
  };
  auto over = std::make_shared<Layer>(solidImage({256, 256}, kBlue));
  // Attached first but meant to lie on top, so the z-index has to decide, not the order of
  // attaching.
  over->setZIndex(2);
  over->setOpacity(0.5f);
  over->setMap(map);
  // Its 512 points at scale 2 are fitted into a tile of 256 points, so the size of the image does
  // not change what is covered.
  auto under = std::make_shared<Layer>(halvesImage({512, 512}, kRed, kGreen, 2));
  under->setMap(map);
  map->pumpTiles();
  // Half-opaque blue over an opaque colour leaves half of each: red (1, 0, 0) becomes (0.5, 0,
  // 0.5).
  const Color overRed(0.5, 0, 0.5), overGreen(0, 0.5, 0.5);

  auto image = render();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {32, 64}), overGreen)) << "tile (1, 1), right half";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {160, 64}), overRed)) << "tile (2, 1), left half";
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {160, 200}), overRed)) << "tile (2, 2), left half";

  // Another zoom shows none of them until the tiles of that zoom arrive.
  map->setCamera({{0, 0}, 3, 0, 0});
  image = render();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {128, 128}), kTransparent));
  map->pumpTiles();
  image = render();
  // The world is now 2048 points wide and the view begins at 896, so x = 100 is world point 996,
  // in the right half of tile 3, which spans 768..1024.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, {100, 128}), overGreen)) << "tile (3, 3) of zoom 3, right half";

  // A tilted camera shows each tile in perspective: colours follow the projected ground.
  map->setCamera({{0, 0}, 3, 30, 45});
  image = render();
  const MapProjection projection = map->projection();
  // Positions in tile units, eight across the world, which the conversion scales to -1..1. The
  // whole part names the tile and the fraction the half: 3.7 and 3.9 lie in the green right half
  // of tile 3, 4.1 and 4.3 in the red left half of tile 4.
  for (const double x : {3.7, 3.9, 4.1, 4.3}) {
    // Across tiles (3, 3) and (4, 3) of zoom 3, near their bottom.
    const MapPoint point = projection.pointForCoordinate(geometryUnproject({x / 8 * 2 - 1, 1 - 3.8 / 8 * 2}));
    // Stops the test if the projected point leaves the picture, since there would be no pixel to
    // read.
    ASSERT_TRUE(Rect({{0, 0}, {256, 256}}).containsPoint(point)) << x;
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, point), x - std::floor(x) < 0.5 ? overRed : overGreen, 12))
        << x;
  }
}

TEST_F(MapRendererTest, PicturesComeAsPngAndTellTheDelegateAndAnEmptyViewHasNone) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // Limits the log to this one operation, so the list compared below holds the snapshot line and
  // nothing else.
  delegate->implemented = {MapViewDelegate::Operation::SnapshotReady};
  map->setDelegate(delegate);
  auto circle = Circle::create(at(200, 200), geometryDistance(at(200, 200), at(210, 200)));
  circle->setFillColor(kRed);
  circle->setMap(map);
  // One pixel to the point, so the decoded picture must be 400 pixels wide. Decoding it again
  // checks the bytes themselves, not just that there are some.
  const auto png = renderMapPng(*map, {.scale = 1, .backgroundColor = kWhite});
  ASSERT_TRUE(png);
  EXPECT_EQ(delegate->take(), std::vector<std::string>{"snapshot ready"});
  const auto decoded = decodeImage(*png);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->pixelWidth(), 400);
  EXPECT_TRUE(colorNear(pixelAtPoint(*decoded, {200, 200}), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*decoded, {5, 5}), kWhite)) << "the background";

  // An empty frame leaves nothing to draw: the image call returns null and fills in the error, and
  // the PNG call returns no value.
  map->setFrame({});
  HXError error;
  EXPECT_EQ(renderMapImage(*map, {}, &error), nullptr);
  EXPECT_EQ(error.code, ImageErrorCode::Empty);
  EXPECT_EQ(renderMapPng(*map), std::nullopt);
  EXPECT_TRUE(delegate->take().empty()) << "no picture, no snapshot";
}

}  // namespace
