// Overlays on the map view: attaching, drawing order, taps, selection and info windows,
// drags, and the other drivers.
#include <gtest/gtest.h>

#include "platform/mapkit/map_shapes.h"
#include "platform/mapkit/map_view.h"
#include "tests/platform/mapkit/map_view_test_support.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using corvella::testing::nameOf;
using corvella::testing::RecordingDelegate;
using corvella::testing::TestPlatform;
using Events = std::vector<std::string>;
using Operation = MapViewDelegate::Operation;

namespace {

// Places markers and shapes by view points on a 400 x 800 map, then taps, drags and selects
// through the map's own driver methods and reads what the recording delegate logged. Taking the
// log empties it, so the tests take it after a step to compare that step alone. The delegate's
// answer to a marker tap steers the flow: when it handles the tap nothing more happens, otherwise
// the marker is selected and its info window may open. The last tests cover property observers and
// the parsing of style text.
class MapOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { map->setDelegate(delegate); }

  // Converts with the camera and padding of the moment, so a coordinate made before a camera move
  // no longer lies on the same view point after it.
  LocationCoordinate at(double x, double y) const { return map->projection().coordinateForPoint({x, y}); }
  // A marker with a 40 x 40 icon centred on the view point.
  std::shared_ptr<Marker> markerAt(const char* title, double x, double y, int zIndex) {
    auto marker = Marker::create(at(x, y));
    marker->setTitle(title);
    marker->setIcon(Image::transparent({40, 40}, 1));
    marker->setGroundAnchor({0.5, 0.5});
    marker->setZIndex(zIndex);
    // Attached last, when title, icon and z-index are set; the order of attaching also decides
    // between equal z-indexes.
    marker->setMap(map);
    return marker;
  }
  // A square polygon between two view points.
  std::shared_ptr<Polygon> squareBetween(const char* title, MapPoint a, MapPoint b) {
    // The corners run around the square in turn; a crossed order would enclose a different area.
    // The sides stay level because the camera has neither bearing nor tilt.
    auto polygon = Polygon::create(MapPath{at(a.x, a.y), at(b.x, a.y), at(b.x, b.y), at(a.x, b.y)});
    polygon->setTitle(title);
    // Shapes need this to receive taps, while markerAt leaves it out, as markers take taps from
    // the start.
    polygon->setTappable(true);
    polygon->setMap(map);
    return polygon;
  }

  // Precedes the map so that it is built first and destroyed last.
  TestPlatform platform;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<MapView> map = MapView::create({{0, 0}, {400, 800}}, {{55.6761, 12.5683}, 20, 0, 0});
};

}  // namespace

TEST_F(MapOverlayTest, OverlaysAttachToOneMapAndListInDrawingOrder) {
  auto second = MapView::create({{0, 0}, {100, 100}});
  auto top = Circle::create({0, 0}, 5);
  top->setTitle("top");
  // Attached first but given the highest z-index, so it must be listed last; the two overlays with
  // z-index 1 keep the order in which they were attached.
  top->setZIndex(9);
  top->setMap(map);
  auto early = markerAt("early", 10, 10, 1);
  auto late = Polyline::create();
  late->setTitle("late");
  late->setZIndex(1);
  late->setMap(map);
  Events order;
  for (const auto& overlay : map->overlays()) order.push_back(nameOf(overlay));
  EXPECT_EQ(order, (Events{"early", "late", "top"}));

  // Moving to another map also takes the marker off the first, which goes from three overlays to
  // two.
  early->setMap(second);
  EXPECT_EQ(early->map(), second);
  EXPECT_EQ(map->overlays().size(), 2u);
  EXPECT_EQ(second->overlays().size(), 1u);
  early->setMap(nullptr);
  EXPECT_EQ(early->map(), nullptr);
  EXPECT_TRUE(second->overlays().empty());

  // The map holds its overlays; an overlay does not keep its map alive.
  std::weak_ptr<Circle> held = top;
  // The test gives up its own pointer, which leaves the map as the circle's owner.
  top.reset();
  EXPECT_FALSE(held.expired());
  second.reset();
  auto orphan = Marker::create();
  {
    auto shortLived = MapView::create();
    orphan->setMap(shortLived);
  }
  EXPECT_EQ(orphan->map(), nullptr);
}

TEST_F(MapOverlayTest, TapHitsTheTopmostTappableMarkerFirst) {
  // The icons cover x 180..220 and 190..230, both y 280..320, so the tap at (205, 300) falls on
  // both.
  auto low = markerAt("low", 200, 300, 1);
  auto high = markerAt("high", 210, 300, 2);
  auto area = squareBetween("area", {100, 200}, {300, 400});
  area->setZIndex(100);  // markers still come first
  // The delegate handles the taps, so no marker is selected and no info window adds lines to the
  // log.
  delegate->tapMarkerAnswer = true;

  map->tapAtPoint({205, 300});
  EXPECT_EQ(delegate->take(), Events{"tap marker high"});
  high->setZIndex(1);  // equal z-index: the one attached last is on top
  map->tapAtPoint({205, 300});
  EXPECT_EQ(delegate->take(), Events{"tap marker high"});
  // Detaching and attaching again makes "low" the latest of the two, which puts it on top at equal
  // z-index.
  low->setMap(nullptr);
  low->setMap(map);
  map->tapAtPoint({205, 300});
  EXPECT_EQ(delegate->take(), Events{"tap marker low"});
  // A marker that takes no taps lets them through to the one beneath.
  low->setTappable(false);
  map->tapAtPoint({205, 300});
  EXPECT_EQ(delegate->take(), Events{"tap marker high"});
  // Icon rectangles: "high" covers x 190..230, y 280..320.
  map->tapAtPoint({229, 319});
  EXPECT_EQ(delegate->take(), Events{"tap marker high"});
  // Two points past the right edge of "high" no marker is hit, and the tap reaches the square,
  // which spans x 100..300.
  map->tapAtPoint({232, 300});
  EXPECT_EQ(delegate->take(), Events{"tap overlay area"});
}

TEST_F(MapOverlayTest, MarkerIconRectangleFollowsTheIconAndTheAnchor) {
  struct Case {
    const char* what;
    std::shared_ptr<Image> icon;
    std::shared_ptr<View> iconView;
    MapPoint anchor;
    MapPoint hit, miss;
  };
  // The marker stands at (200, 300). The 60 x 10 image hung by its top left covers x 200..260 and
  // y 300..310; the 10 x 100 view centred there covers x 195..205 and y 250..350. The hits lie
  // just inside these edges and the misses just outside.
  const Case cases[] = {
      {"default icon, anchored at its bottom middle", nullptr, nullptr, {0.5, 1}, {212, 262}, {200, 305}},
      {"image anchored at its top left",
       Image::transparent({60, 10}, 2),
       nullptr,
       {0, 0},
       {259, 309},
       {199, 301}},
      {"view used as the icon",
       nullptr,
       std::make_shared<View>(Rect{{0, 0}, {10, 100}}),
       {0.5, 0.5},
       {204, 349},
       {206, 300}},
  };
  for (const auto& c : cases) {
    auto marker = Marker::create(at(200, 300));
    marker->setTitle("m");
    marker->setIcon(c.icon);
    marker->setIconView(c.iconView);
    marker->setGroundAnchor(c.anchor);
    // Read at once: the size of the marker's own icon (none for the default one).
    const auto shape = marker->shape();
    // A view used as the icon gives its own size and is looked at before the image; with neither,
    // the size is zero even though a default icon is drawn and can be tapped.
    const Size own = c.iconView ? c.iconView->bounds().size : c.icon ? c.icon->size() : Size{};
    EXPECT_EQ(shape.ownIconSize.width, own.width) << c.what;
    EXPECT_EQ(shape.ownIconSize.height, own.height) << c.what;
    EXPECT_EQ(shape.groundAnchor.x, c.anchor.x) << c.what;
    EXPECT_EQ(shape.position.latitude, marker->position().latitude) << c.what;
    marker->setMap(map);
    // With the tap handled, the hit logs one line, so hit and miss together give exactly two.
    delegate->tapMarkerAnswer = true;
    map->tapAtPoint(c.hit);
    map->tapAtPoint(c.miss);
    const auto events = delegate->take();
    ASSERT_EQ(events.size(), 2u) << c.what;
    EXPECT_EQ(events[0], "tap marker m") << c.what;
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the prefix, whatever follows it.
    EXPECT_EQ(events[1].rfind("tap map", 0), 0u) << c.what;
    // Takes the marker away so that it cannot catch the taps of the next case.
    marker->setMap(nullptr);
  }
}

TEST_F(MapOverlayTest, TapOnShapesHonoursHolesTappabilityAndZOrder) {
  auto room = squareBetween("room", {100, 100}, {300, 300});
  // The hole spans 150..250 both ways, leaving a ring 50 points wide that still takes taps.
  room->setHoles({MapPath{at(150, 150), at(250, 150), at(250, 250), at(150, 250)}});
  auto circle = Circle::create(at(200, 500), 0);
  circle->setTitle("circle");
  // The radius is in metres, so 30 view points are measured on the ground first. The tap 20 points
  // below the centre then hits and the one at 40 misses.
  circle->setRadius(geometryDistance(at(200, 500), at(230, 500)));
  circle->setTappable(true);
  circle->setMap(map);
  // Runs along y = 700. A tap 8 points off still hits and one 12 points off does not, which
  // brackets the reach of a finger around a line.
  auto line = Polyline::create(MapPath{at(0, 700), at(400, 700)});
  line->setTitle("line");
  line->setTappable(true);
  line->setMap(map);
  // Covers 260..390 both ways, so it shares the corner 260..300 with the room.
  auto ground = GroundOverlay::create(MapCoordinateBounds(at(260, 260), at(390, 390)));
  ground->setTitle("ground");
  ground->setTappable(true);
  ground->setMap(map);

  // Reduces a tap to its last event and cuts a tap on the map down to its prefix, so the checks
  // need no coordinates.
  const auto tapped = [&](double x, double y) {
    map->tapAtPoint({x, y});
    const auto events = delegate->take();
    if (events.empty()) return std::string("nothing");
    return events.back().rfind("tap map", 0) == 0 ? std::string("tap map") : events.back();
  };
  EXPECT_EQ(tapped(120, 120), "tap overlay room");
  EXPECT_EQ(tapped(200, 200), "tap map") << "in the hole";
  EXPECT_EQ(tapped(200, 520), "tap overlay circle");
  EXPECT_EQ(tapped(200, 540), "tap map");
  EXPECT_EQ(tapped(50, 708), "tap overlay line");
  EXPECT_EQ(tapped(50, 712), "tap map");
  // Where the room and the ground overlay overlap, the later attached is on top until
  // the room's z-index lifts it.
  EXPECT_EQ(tapped(280, 280), "tap overlay ground");
  room->setZIndex(5);
  EXPECT_EQ(tapped(280, 280), "tap overlay room");
  room->setTappable(false);
  EXPECT_EQ(tapped(280, 280), "tap overlay ground");
  // The room no longer takes taps and the ground overlay starts at 260, so nothing but the map is
  // left here.
  EXPECT_EQ(tapped(120, 120), "tap map");
}

TEST_F(MapOverlayTest, UnhandledMarkerTapSelectsTheMarkerAndOpensItsInfoWindow) {
  auto first = markerAt("first", 100, 100, 0);
  auto second = markerAt("second", 300, 100, 0);
  delegate->infoContents = std::make_shared<View>();

  // The delegate does not claim the tap. The map then asks it for a whole window first and for the
  // contents second, and shows the contents it gets.
  map->tapAtPoint({100, 100});
  EXPECT_EQ(delegate->take(),
            (Events{"tap marker first", "info window for first", "info contents for first"}));
  EXPECT_EQ(map->selectedMarker(), first);
  EXPECT_EQ(map->infoWindowView(), delegate->infoContents);
  EXPECT_TRUE(map->tapInfoWindow());
  EXPECT_TRUE(map->longPressInfoWindow());
  EXPECT_EQ(delegate->take(), (Events{"tap info window of first", "long press info window of first"}));

  // The old window closes after the new marker's tap is reported but before the new window is
  // asked for, so two are never open together.
  map->tapAtPoint({300, 100});
  EXPECT_EQ(delegate->take(), (Events{"tap marker second", "close info window of first",
                                      "info window for second", "info contents for second"}));
  // A tap on the map closes the window before the map hears of the tap.
  map->tapAtPoint({200, 400});
  const auto events = delegate->take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "close info window of second");
  EXPECT_EQ(events[1].rfind("tap map", 0), 0u);
  // Closing and tapping both report false once no window is open.
  EXPECT_FALSE(map->closeInfoWindow());
  EXPECT_FALSE(map->tapInfoWindow());

  // Taking the selected marker off the map closes its window.
  map->setSelectedMarker(first);
  // Throws away the lines from opening the window, so that the next check sees the closing alone.
  delegate->take();
  first->setMap(nullptr);
  EXPECT_EQ(map->selectedMarker(), nullptr);
  EXPECT_EQ(delegate->take(), Events{"close info window of first"});
  // A marker of no map, or of another map, is not selected.
  map->setSelectedMarker(first);
  EXPECT_EQ(map->selectedMarker(), nullptr);
}

TEST_F(MapOverlayTest, InfoWindowOpensOnlyWithAViewOrATitle) {
  // With no operation for supplying a view, the title alone decides whether a window can open.
  delegate->implemented = {Operation::DidCloseInfoWindowOfMarker};
  auto untitled = markerAt("", 100, 100, 0);
  map->setSelectedMarker(untitled);
  EXPECT_EQ(map->selectedMarker(), untitled);
  EXPECT_FALSE(map->tapInfoWindow()) << "nothing to show";
  auto titled = markerAt("titled", 300, 100, 0);
  // Selecting another marker leaves no closing line for the untitled one, whose window never
  // opened.
  map->setSelectedMarker(titled);
  EXPECT_TRUE(map->tapInfoWindow());
  EXPECT_TRUE(map->closeInfoWindow());
  EXPECT_EQ(delegate->take(), Events{"close info window of titled"}) << "only an open window closes";
}

TEST_F(MapOverlayTest, DelegateHearsOnlyTheOperationsItImplements) {
  auto marker = markerAt("m", 200, 300, 0);
  delegate->implemented = {};
  // A delegate without the tap operation counts as not having handled it, so the marker is still
  // selected and its window opens.
  map->tapAtPoint({200, 300});
  map->tapAtPoint({50, 50});
  map->setCamera(map->camera());
  // Camera calls would reach the log through the queue, so it has to run before the log can be
  // called empty.
  platform.drainMain();
  EXPECT_EQ(delegate->take(), Events{});
  EXPECT_EQ(map->selectedMarker(), nullptr) << "the tap on the map closed the window the marker tap opened";
  EXPECT_FALSE(map->tapMyLocationButton());
}

TEST_F(MapOverlayTest, DriversReachTheDelegate) {
  auto marker = markerAt("pin", 200, 300, 0);
  // The refused drag leaves nothing in the log, so the four lines below belong to the second one:
  // a beginning, one for each of two points, and an end.
  EXPECT_FALSE(map->dragMarker(marker, {{250, 300}})) << "not draggable";
  marker->setDraggable(true);
  EXPECT_TRUE(map->dragMarker(marker, {{250, 300}, {200, 400}}));
  const auto events = delegate->take();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "begin drag pin");
  EXPECT_EQ(events[3], "end drag pin");
  // The marker stays at the last point of the drag.
  EXPECT_NEAR(marker->position().latitude, at(200, 400).latitude, 1e-12);

  map->longPressAtPoint({200, 400});
  map->tapPointOfInterest("place-7", "Cafe", {55.1, 12.2});
  delegate->myLocationButtonAnswer = true;
  EXPECT_TRUE(map->tapMyLocationButton());
  map->tapMyLocation({55.2, 12.3});
  map->reportSnapshotReady();
  const auto more = delegate->take();
  ASSERT_EQ(more.size(), 5u);
  EXPECT_EQ(more[0].rfind("long press map", 0), 0u);
  EXPECT_EQ(more[1], "tap poi place-7 Cafe 55.100000,12.200000");
  EXPECT_EQ(more[2], "tap my-location button");
  EXPECT_EQ(more[3], "tap my location 55.200000,12.300000");
  EXPECT_EQ(more[4], "snapshot ready");

  // A map without a size has no point to convert, so taps and long presses on it tell the delegate
  // nothing.
  auto noSize = MapView::create();
  noSize->setDelegate(delegate);
  noSize->tapAtPoint({0, 0});
  noSize->longPressAtPoint({0, 0});
  EXPECT_EQ(delegate->take(), Events{});
}

TEST_F(MapOverlayTest, PropertyObserversHearDelegateAndPaddingAssignments) {
  // As a map control does: it keeps its own delegate installed and passes on the rest.
  auto own = std::make_shared<RecordingDelegate>();
  std::shared_ptr<MapViewDelegate> passedOn;
  std::vector<MapViewProperty> heard;
  // Setting the delegate inside the observer calls the observer again. The comparison with `own`
  // ends this after one round: the first call sees `delegate` and swaps it, the second sees `own`
  // and stops. That is why two delegate entries are heard for one assignment.
  const auto token = map->addPropertyObserver([&](MapView& view, MapViewProperty property) {
    heard.push_back(property);
    if (property == MapViewProperty::Delegate && view.delegate() != own) {
      passedOn = view.delegate();
      view.setDelegate(own);
    }
  });
  map->setDelegate(delegate);
  EXPECT_EQ(map->delegate(), own);
  EXPECT_EQ(passedOn, delegate);
  map->setPadding({.top = 0, .left = 0, .bottom = 30, .right = 0});
  EXPECT_EQ(heard, (std::vector<MapViewProperty>{MapViewProperty::Delegate, MapViewProperty::Delegate,
                                                 MapViewProperty::Padding}));
  map->removePropertyObserver(token);
  // The padding changes again, but the removed observer hears nothing and the count stays at
  // three.
  map->setPadding({});
  EXPECT_EQ(heard.size(), 3u);

  // The map view holds its delegate weakly.
  own.reset();
  EXPECT_EQ(map->delegate(), nullptr);
}

TEST(MapStyle, StyleTextMustBeAListOfRuleObjects) {
  HXError error;
  const auto style =
      MapStyle::styleWithJsonString(R"([{"featureType": "poi", "stylers": [{"visibility": "off"}]}])");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->rules()[0]["featureType"], "poi");
  // One text is not JSON, one is an object where a list is needed, and one is a list of numbers in
  // place of objects.
  for (const char* text : {"not json", R"({"featureType": "poi"})", "[1, 2]"}) {
    // Cleared in each round, so an error left by the previous text cannot satisfy the checks.
    error = {};
    EXPECT_FALSE(MapStyle::styleWithJsonString(text, &error)) << text;
    EXPECT_EQ(error.domain, kMapStyleErrorDomain) << text;
    EXPECT_EQ(error.code, kMapStyleInvalid) << text;
  }
  auto map = MapView::create();
  EXPECT_TRUE(map->isIndoorEnabled());
  // Switched off before the style is set, to show that a style does not turn it on again.
  map->setIndoorEnabled(false);
  map->setMapStyle(style);
  EXPECT_FALSE(map->isIndoorEnabled());
  EXPECT_EQ(map->mapStyle(), style);
}
