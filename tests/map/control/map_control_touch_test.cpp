// Touch on the map through the control's map-view delegate: a tap inside a room selects
// it (a multipolygon room too), a tap on a marker moves the camera there and is posted, a
// tap on a cluster zooms in unless the application takes it over, the tap box, the first
// camera rest waiting 330 ms, and the control released while a tap is answered.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXVenue.h"
#include "map/control/HXGMSMapViewDelegate.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/redraw/HXLocationCluster.h"
#include "tests/map/control/map_control_fixture.h"

namespace corvella::testing {
namespace {

using platform::LocationCoordinate;
using platform::MapPoint;
using Locations = std::vector<std::shared_ptr<HXLocation>>;

// Records the taps the control reports, and may take over cluster taps.
class TouchDelegate : public RecordingMapControlDelegate {
 public:
  // Claims cluster taps as handled just while `answersClusterTaps` is set, so one delegate object
  // can play both an application that ignores clusters and one that answers for them. Other
  // operations fall through to the recording base.
  bool implements(Operation operation) const override {
    return operation == Operation::DidTapAtCoordinateWithLocations ||
           (operation == Operation::DidTapMarkerForLocationCluster && answersClusterTaps) ||
           RecordingMapControlDelegate::implements(operation);
  }
  bool didTapAtCoordinate(const LocationCoordinate&, const Locations& locations) override {
    // The record is made whatever the answer is, so a refused tap is counted too; `tapAndWait`
    // relies on this list growing.
    taps.push_back(locations);
    return tapAnswer;
  }
  bool didTapMarker(const std::shared_ptr<platform::Marker>&, const Locations& cluster,
                    bool moreZoom) override {
    clusterTaps.push_back(cluster);
    moreZoomPossible = moreZoom;
    return clusterAnswer;
  }

  std::vector<Locations> taps;
  // False refuses the selection: the control then leaves the selected location and the camera as
  // they were.
  bool tapAnswer = true;
  std::vector<Locations> clusterTaps;
  bool answersClusterTaps = false;
  // True lets the control go on and zoom in; false means the application has dealt with the tap
  // itself.
  bool clusterAnswer = true;
  bool moreZoomPossible = false;
};

// A provider that runs `afterAnswer` on the main thread right after each answer of a query.
class AnsweringProvider : public HXLocationsProvider {
 public:
  using HXLocationsProvider::getLocationsUsingQuery;
  // The query goes to the base class unchanged, debounce included; just its completion is wrapped.
  // The wrapper holds a bare `this`, so the provider has to outlive its pending queries.
  void getLocationsUsingQuery(const std::shared_ptr<HXLocationQuery>& query,
                              DatasetCompletion completion) override {
    HXLocationsProvider::getLocationsUsingQuery(
        query, [this, completion = std::move(completion)](auto dataset, auto error) {
          // The control receives the answer first. `afterAnswer` then runs in the same turn of the
          // main thread, ahead of whatever the control may have queued there for later.
          completion(dataset, error);
          // An unset hook is skipped, since calling an empty `std::function` throws.
          if (afterAnswer) afterAnswer();
        });
  }
  std::function<void()> afterAnswer;
};

// The screen rectangle of a marker's icon.
platform::Rect iconRect(const platform::MapView& map, const platform::Marker& marker) {
  const auto point = map.projection().pointForCoordinate(marker.position());
  const auto size = marker.iconSize();
  // The anchor is a fraction of the icon's size, measured from its top left corner. A 24 x 24 icon
  // anchored at (0.5, 1) with its position at (100, 100) starts at (100 - 12, 100 - 24) = (88,
  // 76).
  const auto anchor = marker.groundAnchor();
  return {{point.x - anchor.x * size.width, point.y - anchor.y * size.height}, size};
}

// Tells whether a tap at the point could land on a marker's icon instead of on what lies beneath.
// Other overlays and untappable markers are passed over; a point exactly on an icon's edge counts
// as under it, so doubtful points are rejected.
bool underAMarker(const platform::MapView& map, const MapPoint& point) {
  for (const auto& overlay : map.overlays()) {
    const auto marker = std::dynamic_pointer_cast<platform::Marker>(overlay);
    if (!marker || !marker->isTappable()) continue;
    const auto rect = iconRect(map, *marker);
    if (point.x >= rect.origin.x && point.x <= rect.origin.x + rect.size.width && point.y >= rect.origin.y &&
        point.y <= rect.origin.y + rect.size.height)
      return true;
  }
  return false;
}

// A point of the view, off every marker icon, whose coordinate lies in `area`; scanned on a
// grid over the bounds.
std::optional<MapPoint> freePointInside(const platform::MapView& map, const HXGeometryQueryProtocol& area,
                                        const platform::MapCoordinateBounds& bounds) {
  const auto projection = map.projection();
  const auto southWest = projection.pointForCoordinate(bounds.southWest());
  const auto northEast = projection.pointForCoordinate(bounds.northEast());
  const auto size = map.bounds().size;
  // Rows and columns run from 1 to 11 of 12 parts, which keeps the points off the edges of the
  // box. For a box from x = 100 to x = 220 the columns lie at 110, 120 and so on up to 210. Screen
  // y grows downwards, so the rows start at the northern edge.
  for (int row = 1; row < 12; ++row) {
    for (int column = 1; column < 12; ++column) {
      const MapPoint point{southWest.x + (northEast.x - southWest.x) * column / 12.0,
                           northEast.y + (southWest.y - northEast.y) * row / 12.0};
      // The box may reach beyond the view; a point there, or within one point of the view's
      // border, cannot stand for a tap.
      if (point.x < 1 || point.y < 1 || point.x > size.width - 1 || point.y > size.height - 1) continue;
      // The grid covers the bounding box, which for an L-shaped or slanted room holds points
      // outside the room, hence the test against the area itself.
      if (area.containsCoordinate(projection.coordinateForPoint(point)) && !underAMarker(map, point))
        return point;
    }
  }
  return std::nullopt;
}

class MapControlTouch : public MapControlTest {
 protected:
  static constexpr float kRoomZoom = 20;

  void SetUp() override {
    MapControlTest::SetUp();
    // Replaces the fixture's delegate before a test body makes its control. `touch` keeps the
    // concrete type, through which the tests read the records and set the answers.
    delegate = touch;
  }
  // The control on the sample venue, the camera close over the venue's middle, at rest.
  void showVenueClose() {
    provideSampleKey();
    map = makeMap();
    makeControl(map);
    ASSERT_TRUE(runUntilReady());
    // Longer than the 330 ms that the first camera rest waits, so that wait is over before the
    // camera moves again.
    platform.advance(std::chrono::seconds(1));
    // Just the zoom changes: the target stays where the control placed the camera when it became
    // ready.
    auto camera = map->camera();
    camera.zoom = kRoomZoom;
    map->setCamera(camera);
    settleAfterMove();
  }
  void settleAfterMove() {
    // Time passes first, so that animations and delayed work fall due, and then the work they
    // started is run to its end. A failed assertion leaves this helper but not the test that
    // called it.
    platform.advance(std::chrono::seconds(1));
    ASSERT_TRUE(platform.settle());
  }
  // The locations in view that the control draws at this zoom on its floor.
  Locations shownLocations() const {
    Locations shown;
    // Gives an empty list while the control has no location data, so callers find no room and fail
    // on their own assertion.
    const auto data = control->locationData();
    if (!data || !data->list()) return shown;
    for (const auto& location : *data->list()) {
      // A location has to pass both tests: its floor, taken as 0 while the control has none, and
      // the zoom range of its display rule at the camera's present zoom.
      if (HXLocationMarkerManager::shouldLocationShowAtFloor(*location,
                                                             control->currentFloor().value_or(0)) &&
          control->markerMngr()->shouldLocationShowAtZoomLevel(location, map->camera().zoom))
        shown.push_back(location);
    }
    return shown;
  }
  // A free point of the view in `area` (part of the room's) that no other shown location
  // as small as the room holds.
  std::optional<MapPoint> pointOnlyInRoom(const std::shared_ptr<HXLocation>& room,
                                          const HXGeometryQueryProtocol& area,
                                          const platform::MapCoordinateBounds& bounds) const {
    // One free point is tried per area. If another location spoils it, the result is empty and the
    // caller goes on to its next candidate.
    const auto point = freePointInside(*map, area, bounds);
    if (!point) return std::nullopt;
    const auto coordinate = map->projection().coordinateForPoint(*point);
    const auto shown = shownLocations();
    // Larger locations may hold the point as well, such as a corridor around the room, because the
    // tests expect the room at the front of the tap's locations and not alone. One of equal area
    // is ruled out too, as it could take that front place.
    const bool smallerHoldsIt = std::any_of(shown.begin(), shown.end(), [&](const auto& other) {
      const auto otherArea = other->hx_effectiveGeometry();
      return other != room && otherArea && other->area() <= room->area() &&
             otherArea->containsCoordinate(coordinate);
    });
    return smallerHoldsIt ? std::nullopt : point;
  }
  // A shown room with a polygon and a point only in it.
  std::pair<std::shared_ptr<HXLocation>, MapPoint> roomAndPointInside() const {
    for (const auto& room : shownLocations()) {
      const auto& polygon = room->hx_polygon();
      const auto bounds = room->getCoordinateBounds();
      // Rooms of several polygons, rooms without bounds and very small ones are left out; the last
      // would offer little space for a free point.
      if (!polygon || !bounds || room->area() < 10) continue;
      if (const auto point = pointOnlyInRoom(room, *polygon, *bounds)) return {room, *point};
    }
    // A null room means that none was found; the point beside it has no meaning, so callers assert
    // on the room first.
    return {nullptr, {}};
  }
  // Taps and waits for the control's answer: the tap's locations as the delegate heard them.
  Locations tapAndWait(const MapPoint& point) {
    // The count is taken before the tap, so an answer to an earlier tap cannot be mistaken for
    // this one.
    const auto before = touch->taps.size();
    map->tapAtPoint(point);
    // The control looks up the tapped locations through a debounced query. The clock is the test's
    // own, so without this step the delay would not elapse.
    platform.advance(HXLocationsProvider::kDebounceDelay);
    // An expectation and not an assertion, because gtest's fatal assertions need a function
    // returning void. On a timeout the next line returns an empty list, which the callers check.
    EXPECT_TRUE(platform.runMainUntil([&] { return touch->taps.size() > before; }));
    return touch->taps.size() > before ? touch->taps.back() : Locations{};
  }

  std::shared_ptr<TouchDelegate> touch = std::make_shared<TouchDelegate>();
  std::shared_ptr<platform::MapView> map;
};

TEST(HXGMSMapViewDelegateTapBox, HalfOfFortyFourPointsAtTheTapElseTheSmallestBox) {
  // A view 400 x 600 points over 0.04 degrees of longitude and 0.06 of latitude.
  const platform::VisibleRegion flat{{0, 0}, {0, 0.04}, {0.06, 0}, {0.06, 0.04}};
  // Tilted: the far edge spans twice the near edge's longitudes.
  const platform::VisibleRegion tilted{{0, 0.01}, {0, 0.03}, {0.06, 0}, {0.06, 0.04}};
  struct Case {
    const char* what;
    platform::VisibleRegion region;
    platform::Size size;
    LocationCoordinate tap;
    double halfLatitude;
    double halfLongitude;
  };
  // The least half size, in degrees. A region without latitude span or a view without width yields
  // it on both axes, even where one axis could be worked out. In the tiny region 44 / 600 x 1e-9 /
  // 2 is about 3.7e-11, which is raised to it.
  const double small = 0.00001;
  const std::vector<Case> cases = {
      {"flat", flat, {400, 600}, {0.03, 0.02}, 44.0 / 600 * 0.06 / 2, 44.0 / 400 * 0.04 / 2},
      {"tilted, at the near edge",
       tilted,
       {400, 600},
       {0, 0.02},
       44.0 / 600 * 0.06 / 2,
       44.0 / 400 * 0.02 / 2},
      {"tilted, halfway", tilted, {400, 600}, {0.03, 0.02}, 44.0 / 600 * 0.06 / 2, 44.0 / 400 * 0.03 / 2},
      {"no latitude span", {{0, 0}, {0, 0.04}, {0, 0}, {0, 0.04}}, {400, 600}, {0, 0.02}, small, small},
      {"no width", flat, {0, 600}, {0.03, 0.02}, small, small},
      {"a tiny region", {{0, 0}, {0, 1e-9}, {1e-9, 0}, {1e-9, 1e-9}}, {400, 600}, {0, 0}, small, small},
  };
  for (const auto& c : cases) {
    const auto half = HXGMSMapViewDelegate::tapBoxHalfSize(c.region, c.size, c.tap);
    EXPECT_NEAR(half.latitude, c.halfLatitude, 1e-12) << c.what;
    EXPECT_NEAR(half.longitude, c.halfLongitude, 1e-12) << c.what;
  }
}

TEST_F(MapControlTouch, ATapInsideARoomSelectsItUnlessTheApplicationSaysNo) {
  showVenueClose();
  const auto [room, point] = roomAndPointInside();
  ASSERT_TRUE(room) << "a room with a free point inside it in view";
  // The refusal comes first, while nothing is selected yet; after an accepted tap the room would
  // already be the selected location and the null expected here would not hold.
  for (const bool answer : {false, true}) {
    touch->tapAnswer = answer;
    const auto camera = map->camera();
    const auto tapped = tapAndWait(point);
    ASSERT_FALSE(tapped.empty());
    EXPECT_EQ(tapped.front(), room);
    EXPECT_EQ(control->selectedLocation(), answer ? room : nullptr) << answer;
    if (!answer) {
      // A camera move is animated, so the comparison waits long enough for an unwanted one to
      // show.
      settleAfterMove();
      EXPECT_EQ(map->camera(), camera) << "no selection, no camera move";
    }
  }
}

// The marker's user data decides how its tap is treated: with a venue in it the control switches
// to that venue's key at once, without a location query and without the marker notification.
TEST_F(MapControlTouch, ATapOnAVenueMarkerPicksThatVenue) {
  showVenueClose();
  auto venue = std::make_shared<HXVenue>();
  venue->setVenueKey("elsewhere");
  auto marker = platform::Marker::create(map->camera().target);
  marker->setUserData(venue);
  // High enough to lie over the location markers, which may share this spot in the middle of the
  // view.
  marker->setZIndex(2000000);
  marker->setMap(map);
  control->setVenueMarkers({marker});
  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "CRMarkerTapped", [&](const platform::Notification&) { ++posted; });
  const auto rect = iconRect(*map, *marker);
  // Aims at the icon's middle and not at the marker's position, since the anchor may lie on the
  // icon's edge.
  map->tapAtPoint({rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
  EXPECT_EQ(control->venue(), "elsewhere");
  EXPECT_EQ(posted, 0);
  EXPECT_FALSE(map->selectedMarker()) << "the tap was handled";
}

TEST_F(MapControlTouch, ARoomMadeOfSeveralPolygonsIsTappableInEachPart) {
  showVenueClose();
  // A room becomes two strips, the left and right thirds of its box, a gap between them.
  struct Strip {
    nlohmann::json rings;
    MapPoint point;
  };
  const auto stripsOf = [](const platform::MapCoordinateBounds& box) {
    const auto southWest = box.southWest();
    const auto northEast = box.northEast();
    // For a box from longitude 12.0 to 12.3 a third is 0.1: the strips cover 12.0 to 12.1 and 12.2
    // to 12.3, each over the box's full height.
    const double third = (northEast.longitude - southWest.longitude) / 3;
    std::vector<std::pair<nlohmann::json, platform::MapCoordinateBounds>> strips;
    for (const double west : {southWest.longitude, northEast.longitude - third}) {
      // The rings follow GeoJSON, longitude before latitude and the first corner repeated to close
      // the ring, while the bounds beside them take latitude first.
      strips.emplace_back(
          nlohmann::json::array({nlohmann::json::array({{west, southWest.latitude},
                                                        {west + third, southWest.latitude},
                                                        {west + third, northEast.latitude},
                                                        {west, northEast.latitude},
                                                        {west, southWest.latitude}})}),
          platform::MapCoordinateBounds({southWest.latitude, west}, {northEast.latitude, west + third}));
    }
    return strips;
  };
  std::shared_ptr<HXLocation> room;
  std::vector<Strip> strips;
  for (const auto& candidate : shownLocations()) {
    const auto box = candidate->getCoordinateBounds();
    if (!candidate->hx_polygon() || !box || candidate->area() < 10) continue;
    // An earlier candidate may have left one usable strip behind; without clearing, strips of two
    // rooms could add up to the two required.
    strips.clear();
    for (const auto& [rings, bounds] : stripsOf(*box)) {
      const auto part = HXPolygonGeometry::initWithCoordinates(rings);
      // The strip limits where the point may lie, while the comparison with other locations uses
      // the area of the whole candidate.
      if (const auto point = pointOnlyInRoom(candidate, *part, bounds)) strips.push_back({rings, *point});
    }
    if (strips.size() == 2) {
      room = candidate;
      break;
    }
  }
  ASSERT_TRUE(room) << "a room in view with a free point in either strip";
  // The location is the object in the control's own data, so it changes in place without new data
  // being delivered. The old polygon is removed because it covers both strips and could answer the
  // taps in place of the new geometry.
  room->hx_setPolygon(nullptr);
  room->hx_setMultiPolygon(HXMultiPolygonGeometry::initWithDictionary(
      {{"type", "MultiPolygon"},
       {"coordinates", nlohmann::json::array({strips[0].rings, strips[1].rings})}}));
  // Guards against the dictionary not having been accepted, in which case the room would have no
  // area left to tap.
  ASSERT_TRUE(room->hx_multiPolygon());
  for (const auto& strip : strips) {
    const auto tapped = tapAndWait(strip.point);
    ASSERT_FALSE(tapped.empty()) << "at " << strip.point.x << ", " << strip.point.y;
    EXPECT_EQ(tapped.front(), room);
    EXPECT_EQ(control->selectedLocation(), room);
  }
}

TEST_F(MapControlTouch, TheRulesAtTheAnswerDecideWhatATapCanHitWhateverTheMainThreadDoesNext) {
  showVenueClose();
  const auto [room, point] = roomAndPointInside();
  ASSERT_TRUE(room);
  auto provider = std::make_shared<AnsweringProvider>();
  // Right after the answer, on the main thread, the room's rule hides it: the tap still hit
  // a room that was shown when the answer came.
  const auto rule = control->markerMngr()->resolveDisplayRuleForLocation(room);
  // The hook below dereferences the rule on the main thread, so a missing one has to end the test
  // here.
  ASSERT_TRUE(rule);
  provider->afterAnswer = [rule] { rule->setVisible(false); };
  // Installed after the room was found with the rules as they were, so the hook first runs on
  // answers that come later, such as the one to the tap below.
  control->setLocationsProvider(provider);
  const auto tapped = tapAndWait(point);
  ASSERT_FALSE(tapped.empty());
  EXPECT_EQ(tapped.front(), room);
}

TEST_F(MapControlTouch, ATapOnAMarkerMovesTheCameraThereSelectsItsLocationAndIsPosted) {
  showVenueClose();
  std::shared_ptr<platform::Marker> marker;
  for (const auto& overlay : map->overlays()) {
    auto candidate = std::dynamic_pointer_cast<platform::Marker>(overlay);
    // Besides being tappable and visible the marker must belong to a location; polygons fail the
    // cast, and cluster or other markers may have no location to select.
    if (!candidate || !candidate->isTappable() || candidate->opacity() <= 0 ||
        !control->getLocation(candidate))
      continue;
    const auto rect = iconRect(*map, *candidate);
    // The whole icon must be in view, so that its middle can be tapped. The loop runs on after a
    // match, which leaves the last fitting marker chosen.
    if (rect.origin.x > 0 && rect.origin.y > 0 && rect.origin.x + rect.size.width < kMapSize.width &&
        rect.origin.y + rect.size.height < kMapSize.height)
      marker = candidate;
  }
  ASSERT_TRUE(marker) << "a location marker in view";
  std::vector<std::shared_ptr<platform::Marker>> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "CRMarkerTapped",
      [&](const platform::Notification& n) { posted.push_back(n.objectAs<platform::Marker>()); });
  const auto rect = iconRect(*map, *marker);
  map->tapAtPoint({rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});

  ASSERT_EQ(posted.size(), 1u);
  // Icons may overlap, and then the tap can reach another marker than the chosen one. The
  // remaining checks therefore follow the marker named in the notification.
  const auto tappedMarker = posted.front();
  EXPECT_EQ(control->selectedLocation(), control->getLocation(tappedMarker));
  ASSERT_EQ(touch->taps.size(), 1u) << "the delegate hears of the marker's location alone";
  EXPECT_EQ(touch->taps.front(), Locations{control->selectedLocation()});
  // The selection and the notification are there right after the tap, but the camera travels to
  // the marker over time.
  settleAfterMove();
  EXPECT_NEAR(map->camera().target.latitude, tappedMarker->position().latitude, 1e-9);
  EXPECT_NEAR(map->camera().target.longitude, tappedMarker->position().longitude, 1e-9);
}

TEST_F(MapControlTouch, ATapOnAClusterZoomsInUnlessTheApplicationTakesItOverOrNoZoomIsLeft) {
  struct Case {
    const char* what;
    bool applicationAnswers;
    bool answer;
    bool atMaximumZoom;
    bool zoomsIn;
    bool cameraMoves;
  };
  // The application's answer matters in the rows where it implements the call. At the maximum zoom
  // the control cannot zoom in, yet the camera still moves to the cluster.
  const std::vector<Case> cases = {
      {"plain", false, true, false, true, true},
      {"the application lets it zoom", true, true, false, true, true},
      {"the application takes it over", true, false, false, false, false},
      {"at the maximum zoom", false, true, true, false, true},
  };
  showVenueClose();
  const auto shown = shownLocations();
  Locations members;
  for (const auto& location : shown) {
    // Members need a geometry: the cluster's place comes from them, and the last check projects
    // each one's coordinate.
    if (location->geometry() && members.size() < 2) members.push_back(location);
  }
  ASSERT_EQ(members.size(), 2u);
  // Built by hand from two locations, so the case does not depend on which markers a redraw
  // happens to group.
  auto cluster = HXLocationCluster::init();
  std::uint64_t tag = 0;
  for (const auto& member : members)
    cluster->addObject(
        HXLocationDisplayMetadata::newWithLocation(member, {}, tag++, std::nullopt, std::nullopt));
  const auto anchor = cluster->clusterAnchor();

  for (const auto& c : cases) {
    touch->answersClusterTaps = c.applicationAnswers;
    touch->clusterAnswer = c.answer;
    touch->clusterTaps.clear();
    // A little away from the cluster (about 40 points), zoomed out far enough for its
    // members to fit when zooming in.
    const float zoom = c.atMaximumZoom ? platform::MapView::kDefaultMaxZoom : 14.0f;
    // Each zoom level halves the degrees a screen point covers, so the offset is halved with it
    // and the distance on screen stays the same. At zoom 14 it is 0.002 degrees; at zoom 16 it
    // would be 0.002 x 2^-2 = 0.0005.
    platform::CameraPosition camera{{anchor.latitude + 0.002 * std::exp2(14.0 - zoom), anchor.longitude},
                                    zoom};
    map->setCamera(camera);
    settleAfterMove();
    // Read back from the map, so that the comparisons below start from the camera it really has,
    // should a limit have altered the one asked for.
    camera = map->camera();
    auto marker = platform::Marker::create(anchor);
    marker->setUserData(cluster);
    marker->setZIndex(2000000);
    marker->setMap(map);
    int posted = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "CRMarkerTapped", [&](const platform::Notification&) { ++posted; });
    const auto rect = iconRect(*map, *marker);
    map->tapAtPoint({rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
    // The notification goes out in every case, also when the application takes the tap over.
    EXPECT_EQ(posted, 1) << c.what;
    EXPECT_EQ(touch->clusterTaps.size(), c.applicationAnswers ? 1u : 0u) << c.what;
    if (c.applicationAnswers) {
      EXPECT_EQ(touch->clusterTaps.front().size(), 2u) << c.what;
      EXPECT_TRUE(touch->moreZoomPossible) << c.what;
    }
    EXPECT_FALSE(control->selectedLocation()) << c.what;
    // A tap the delegate did not handle selects the marker.
    EXPECT_EQ(map->selectedMarker() == marker, c.atMaximumZoom) << c.what;
    settleAfterMove();
    EXPECT_EQ(map->camera().zoom > camera.zoom, c.zoomsIn) << c.what;
    EXPECT_EQ(map->camera().target != camera.target, c.cameraMoves) << c.what;
    // Zooming in must not push members out of view: the new camera has to frame the whole cluster,
    // not just its anchor.
    if (c.zoomsIn) {
      for (const auto& member : members) {
        const auto point = map->projection().pointForCoordinate(member->geometry()->getCoordinate());
        EXPECT_TRUE(point.x > 0 && point.y > 0 && point.x < kMapSize.width && point.y < kMapSize.height)
            << c.what << ": every member in view";
      }
    }
    // The maximum-zoom case leaves its marker selected. Selection and marker are both removed so
    // that a following case starts without them.
    map->setSelectedMarker(nullptr);
    marker->setMap(nullptr);
  }
}

TEST_F(MapControlTest, AnInfoWindowPartlyOffTheMapViewIsBroughtInsideItsMargins) {
  const auto map = makeMap({{55.7857, 12.5204}, 18});
  makeControl(map);
  const auto own = control->hxMapViewDelegate();
  // A 100 x 50 point window centred above a 40-point icon: its frame's left edge lies 50
  // points left of the marker, its top 90 points above it. No safe-area inset on this system.
  struct Case {
    const char* what;
    MapPoint marker;
    MapPoint frameAfter;
  };
  // The expected frames show the margins: 12 points at the sides and 4 at the top. A marker at x =
  // 30 puts the left edge at 30 - 50 = -20, and the map moves by 32 to bring it to 12. At x = 380
  // the frame ends at 430 in a view 400 wide, so its left edge has to come to 288.
  const std::vector<Case> cases = {
      {"left edge at -20", {30, 300}, {12, 210}},
      {"right edge 30 points beyond", {380, 300}, {400 - 12 - 100, 210}},
      {"top 30 points above", {200, 60}, {150, 4}},
      {"inside", {200, 300}, {150, 210}},
  };
  auto window = std::make_shared<platform::View>(platform::Rect{{0, 0}, {100, 50}});
  for (const auto& c : cases) {
    // The case before may have scrolled the map; each marker's coordinate is worked out from its
    // screen point under this same camera.
    map->setCamera({{55.7857, 12.5204}, 18});
    ASSERT_TRUE(platform.settle());
    auto marker = platform::Marker::create(map->projection().coordinateForPoint(c.marker));
    own->insureVisibleInfoWindow(window, marker, map);
    platform.advance(std::chrono::seconds(1));
    // The projection is fetched anew because it has to reflect the scrolled camera. The window
    // follows its marker, so the frame's corner is found from the marker's point by the offsets of
    // 50 and 90.
    const auto point = map->projection().pointForCoordinate(marker->position());
    EXPECT_NEAR(point.x - 50, c.frameAfter.x, 0.5) << c.what;
    EXPECT_NEAR(point.y - 90, c.frameAfter.y, 0.5) << c.what;
  }
}

TEST_F(MapControlTest, TheFirstCameraRestUpdatesTheViewsAfter330MillisecondsLaterOnesAtOnce) {
  // A camera within the control's zoom limits: only the control's own first report of it.
  const auto map = makeMap({{55.7857, 12.5204}, 17});
  // The application's delegate was on the map view before the control: it takes it over.
  auto application = std::make_shared<ForwardedCalls>();
  // Has to happen before the control is made, which then puts its own delegate on the map view and
  // passes calls on to this one.
  map->setDelegate(application);
  makeControl(map);
  ASSERT_TRUE(platform.settle());
  // The map view's camera came to rest as the control was made: the view update waits.
  ASSERT_TRUE(control->hxMapViewDelegate()->didRunFirstMapIdle());
  EXPECT_EQ(application->idles, 0);
  platform.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(application->idles, 0);
  map->setCamera({{55.7858, 12.5204}, 17});
  // Runs queued work without letting time pass, so the count can rise here just by a rest that is
  // handled without a delay.
  platform.drainMain();
  EXPECT_EQ(application->idles, 1) << "a second rest within the wait is handled at once";
  // 100 + 229 = 329 ms since the first rest, one short of the wait; the next millisecond completes
  // the 330. The delayed update still arrives then, although a later rest has been handled
  // meanwhile.
  platform.advance(std::chrono::milliseconds(229));
  EXPECT_EQ(application->idles, 1);
  platform.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(application->idles, 2);
}

TEST_F(MapControlTouch, AControlLetGoWhileATapIsAnsweredIsGoneAndTheAnswerDoesNothing) {
  showVenueClose();
  const auto [room, point] = roomAndPointInside();
  ASSERT_TRUE(room);
  // Kept by the test so that the delegate outlives the control and can be asked about it
  // afterwards.
  const auto own = control->hxMapViewDelegate();
  std::weak_ptr<HXMapControl> weak = control;
  map->tapAtPoint(point);
  // The tap's query is still waiting out its debounce delay here. The test's pointer has to be the
  // last strong one for the control to go at this line.
  control.reset();
  EXPECT_TRUE(weak.expired()) << "neither the map view's delegate nor the pending tap keeps the control";
  EXPECT_FALSE(own->mapControl());
  // The delay now runs out with no control left: the answer must find that out and end without
  // calling the application's delegate.
  platform.advance(HXLocationsProvider::kDebounceDelay);
  ASSERT_TRUE(platform.settle());
  EXPECT_TRUE(touch->taps.empty());
}

}  // namespace
}  // namespace corvella::testing
