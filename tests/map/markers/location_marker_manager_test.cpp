// The location marker manager on the sample venue's ground floor: markers with their
// icons at their anchors and labels to the right, room polygons (a multipolygon room
// filled in each of its parts), markers kept through a short removal, 2D models and own
// icons that fail to load. Icons and models come over HTTP from the sample venue's
// loopback backend through an application's image provider that answers off the main
// thread; the map is drawn into an image and probed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/records/HXImageExtensions.h"
#include "Public/data/records/HXLocation.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/markers/HXMarkerImageRenderer.h"
#include "map/markers/HXMarkerViewImageCache.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "map/rules/HXMapDisplayRuleServices.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_codec.h"
#include "platform/mapkit/map_renderer.h"
#include "tests/map/rules/http_image_provider.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/sample_venue_backend.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using Manager = HXLocationMarkerManager;
const platform::Color kBackground = platform::Color::fromHexString("#FFFFFF");
// Given to the label settings where labels are probed, so that their letters can be counted apart
// from everything else on the map.
const platform::Color kLabelGreen = platform::Color::fromHexString("#00A000");
const platform::Color kRed = platform::Color(1, 0, 0);
constexpr platform::Size kMapSize{800, 600};
constexpr double kIconHalf = 12;  // the sample rules' icons are 24 x 24 points

class LocationMarkerManagerTest : public ::testing::Test {
 protected:
  // Label settings and the marker image cache are static and outlive a test, so both are cleared
  // before anything is drawn. The sample's type rules then go into the rule manager that the
  // marker manager also uses, and its locations into the sample list.
  void SetUp() override {
    HXServices services;
    // The closure holds its own shared pointer to the provider and not the fixture, so the
    // services can keep using it until they are reset.
    HXInstallMapDisplayRuleServices(services, rules, [p = provider] { return p; });
    HXServices::install(std::move(services));
    HXMapLabelSettings::reset();
    HXMarkerViewImageCache::clearCache();
    const auto solution = nlohmann::json::parse(*backend.content(backend.syncUrl("solutions", "en")));
    for (const auto& type : solution["types"]) {
      auto rule = HXLocationDisplayRule::fromJson(type["displayRule"]);
      // The rule takes its type's name and is registered under it, which is how a test can later
      // fetch and change the rule for "Stairs".
      rule->setName(type["name"].get<std::string>());
      rules->setDisplayRuleForTypeName(rule, rule->name());
    }
    // Each feature is moved into its location, as the parsed array lives only for this loop.
    // Features that give no location are left out.
    for (auto& feature : nlohmann::json::parse(*backend.content(backend.syncUrl("locations", "en"))))
      if (auto location = HXLocation::fromJson(std::move(feature))) sample.push_back(std::move(location));
  }
  void TearDown() override {
    // Loads still under way finish while the services are installed. EXPECT is used and not
    // ASSERT, so that the resets below run even when settling fails.
    EXPECT_TRUE(platform.settle());
    HXServices::reset();
    HXMapLabelSettings::reset();
    HXMarkerViewImageCache::clearCache();
  }

  // The sample's location of that name on the ground floor.
  std::shared_ptr<HXLocation> groundFloor(const std::string& name) const {
    for (const auto& location : sample)
      if (location->name() == name && location->floor() == 0) return location;
    // Callers use the result without a null check, so the missing name is recorded before null is
    // returned.
    ADD_FAILURE() << "no " << name;
    return nullptr;
  }
  std::shared_ptr<platform::MapView> mapAt(const platform::LocationCoordinate& centre,
                                           float zoom = 21) const {
    return platform::MapView::create({{0, 0}, kMapSize}, {centre, zoom});
  }
  std::shared_ptr<platform::MapView> mapAt(const HXLocation& location, float zoom = 21) const {
    return mapAt(location.geometry()->getCoordinate(), zoom);
  }
  // Adds the locations and waits until each marker carries its drawn image, then shows
  // the markers as the marker redraw would.
  void addAndSettle(const std::vector<std::shared_ptr<HXLocation>>& locations,
                    const std::shared_ptr<platform::MapView>& map) {
    // The last argument is the floor, so every location given here has to be one that shows on
    // floor 0.
    for (const auto& location : locations) manager->addLocation(location, map, 0);
    // Images are loaded and drawn away from this call, so the main thread is run until they have
    // arrived. An icon being present is not enough: a marker can carry a blank image until its own
    // is drawn.
    ASSERT_TRUE(platform.runMainUntil([&] {
      for (const auto& location : locations) {
        const auto marker = manager->markerForLocation(location);
        if (!marker->map() || !marker->icon() || hx_isBlankImage(*marker->icon())) return false;
      }
      return true;
    }));
    // New markers have opacity 0 and would be missing from a drawn map.
    for (const auto& location : locations) manager->markerForLocation(location)->setOpacity(1);
  }
  std::shared_ptr<platform::Image> drawn(platform::MapView& map) {
    // At scale 1 a point is a pixel, so what the projection returns can be used directly to probe
    // the image.
    return platform::renderMapImage(map, {.scale = 1, .backgroundColor = kBackground});
  }
  // The colour of the sample icon at a point of its 48 x 48 picture.
  platform::Color iconColor(const std::string& icon, int x, int y) const {
    // The expected colour is read from the same file that the backend serves, so it follows the
    // picture if that changes. Alpha is dropped, which suits only pixels that are opaque.
    const auto body = *backend.content("/icons/" + icon);
    const auto image = platform::decodeImage(body);
    const auto pixel = pixelAt(*image, x, y);
    return platform::Color(pixel.red / 255.0, pixel.green / 255.0, pixel.blue / 255.0);
  }
  std::string url(const std::string& path) const { return backend.baseUrl() + path; }

  TestPlatform platform;
  TestEnvironment environment;
  SampleVenueBackend backend;
  // Declared before the rules and the manager, whose initialisers copy this pointer into their
  // closures; declared after them, it would be copied before it was set.
  std::shared_ptr<HttpImageProvider> provider = std::make_shared<HttpImageProvider>();
  std::shared_ptr<HXDisplayRuleManager> rules =
      std::make_shared<HXDisplayRuleManager>([p = provider] { return p; });
  // It shares the rules object with the fixture, so a rule that a test changes there is the one
  // the manager applies.
  std::shared_ptr<Manager> manager = Manager::newWithZIndexRangeForPolygonOverlays(
      HXMapControl::zIndexRangeForPolygonOverlays(), rules, [p = provider] { return p; });
  std::vector<std::shared_ptr<HXLocation>> sample;
};

// Pixels of the label colour within the rectangle.
int labelPixels(const platform::Image& image, const platform::Rect& rect) {
  // Steps of one point visit each pixel once at scale 1: a rectangle of 60 by 24 gives 1440
  // probes. The tolerance of 60 also counts letter edges that are partly blended with the
  // background.
  int count = 0;
  for (double y = rect.origin.y; y < rect.origin.y + rect.size.height; ++y)
    for (double x = rect.origin.x; x < rect.origin.x + rect.size.width; ++x)
      count += colorMatches(pixelAtPoint(image, {x, y}), kLabelGreen, 60) ? 1 : 0;
  return count;
}

TEST_F(LocationMarkerManagerTest, IconsSitOnTheirAnchorsAndLabelsToTheRightOfTheIcon) {
  // Colour and halo are set before the locations are added, because a label is drawn with the
  // settings in force when it is described.
  HXMapLabelSettings::setMapLabelColor(kLabelGreen);
  HXMapLabelSettings::setMapLabelFont(HXMapLabelSettings::mapLabelFont(), false);
  const auto elevator = groundFloor("Elevator E1");  // icon and label
  const auto stairs = groundFloor("Stairs S2");      // icon only, as its rule is made here
  // Changes the rule of the whole type, and before the markers are made. The stairs are the
  // counter-example: the same label check has to find nothing there.
  rules->getDisplayRuleForTypeName("Stairs")->setShowLabel(false);
  const auto room = groundFloor("Zürich");  // a meeting room: polygon, icon and label
  // Both stairs and elevator in view, 46 m apart.
  const auto e = elevator->geometry()->getCoordinate();
  const auto s = stairs->geometry()->getCoordinate();
  // Over so short a distance the plain mean of the coordinates is the middle. The zoom is one step
  // below the default so that both fit.
  const auto map = mapAt({(e.latitude + s.latitude) / 2, (e.longitude + s.longitude) / 2}, 20);
  addAndSettle({elevator, stairs, room}, map);
  const auto image = drawn(*map);
  ASSERT_TRUE(image);

  const auto projection = map->projection();
  struct Case {
    std::shared_ptr<HXLocation> location;
    std::string icon;
    bool labelled;
  };
  for (const auto& [location, icon, labelled] :
       {Case{elevator, "elevator.png", true}, Case{stairs, "stairs.png", false},
        Case{room, "meeting.png", true}}) {
    SCOPED_TRACE(location->name());
    // The 48 pixel picture is drawn 24 points wide, two pixels to a point. Ten points up and left
    // of the middle is therefore pixel 4 of the picture, in the same plain ground as pixel (2, 2),
    // whose colour is expected.
    const auto at = projection.pointForCoordinate(location->geometry()->getCoordinate());
    // The picture's middle (a disc) on the location, its corner (the ground) up left.
    EXPECT_TRUE(colorsAt(*image,
                         {{at, iconColor(icon, 24, 24), "the icon's middle on the anchor"},
                          {{at.x - 10, at.y - 10}, iconColor(icon, 2, 2), "the icon's corner"}},
                         24));
    // Both rectangles stay two points clear of the icon, so its edge cannot be counted. With the
    // anchor at x = 100, the right one covers 114 to 174 and the left one 26 to 86.
    const platform::Rect right{{at.x + kIconHalf + 2, at.y - kIconHalf}, {60, 2 * kIconHalf}};
    const platform::Rect left{{at.x - kIconHalf - 62, at.y - kIconHalf}, {60, 2 * kIconHalf}};
    // One comparison serves both cases: a labelled location needs more than 20 green pixels, an
    // unlabelled one must not have that many.
    EXPECT_EQ(labelPixels(*image, right) > 20, labelled) << "the label right of the icon";
    EXPECT_EQ(labelPixels(*image, left), 0) << "and nothing of it to the left";
  }

  // The room's polygon is filled with its rule's colour (#C9DBF5 at 0.6 over white) and
  // lies under the markers.
  const auto roomPolygons = manager->polygons().at(*room->locationId());
  ASSERT_EQ(roomPolygons.size(), 1u);
  EXPECT_EQ(roomPolygons[0]->map(), map);
  // A room's corner is well away from its icon and label. The probe moves 4 points from the
  // polygon's first corner towards the room's anchor on both axes: a corner at (100, 80) with the
  // anchor at (160, 140) gives (104, 84).
  const auto corner = projection.pointForCoordinate(roomPolygons[0]->path().coordinateAtIndex(0));
  const auto roomAt = projection.pointForCoordinate(room->geometry()->getCoordinate());
  const platform::Point inside{corner.x + (roomAt.x > corner.x ? 4 : -4),
                               corner.y + (roomAt.y > corner.y ? 4 : -4)};
  const auto fill = platform::Color::fromHexString("#C9DBF5");
  // Blending over white adds 0.4 to each channel. For red, 0xC9 is 201, and 0.6 * 201 + 0.4 * 255
  // gives about 223.
  const platform::Color blended(0.6 * fill.red() + 0.4, 0.6 * fill.green() + 0.4, 0.6 * fill.blue() + 0.4);
  EXPECT_TRUE(colorsAt(*image, {{inside, blended, "the room's fill"}}, 12));
}

TEST_F(LocationMarkerManagerTest, AMultipolygonRoomGetsOneFilledPolygonPerPart) {
  const auto room = groundFloor("Zürich");
  // Its area as two squares side by side, with a gap between them.
  const auto c = room->geometry()->getCoordinate();
  // Gives one polygon with a single ring, in GeoJSON's order of longitude before latitude. The
  // fifth position repeats the first because a ring has to be closed.
  auto square = [&](double west) {
    return nlohmann::json::array({nlohmann::json::array({{west, c.latitude - 0.00002},
                                                         {west + 0.00003, c.latitude - 0.00002},
                                                         {west + 0.00003, c.latitude + 0.00002},
                                                         {west, c.latitude + 0.00002},
                                                         {west, c.latitude - 0.00002}})});
  };
  // The sample's own polygon is taken away, so that the room's area comes from the two squares
  // alone.
  room->hx_setPolygon(nullptr);
  // Each square is 0.00003 degrees wide. The western one runs from -0.00005 to -0.00002 around the
  // centre and the eastern one from 0.00002 to 0.00005, which leaves a gap of 0.00004 with the
  // room's anchor in its middle.
  room->hx_setMultiPolygon(HXMultiPolygonGeometry::initWithDictionary(
      {{"type", "MultiPolygon"},
       {"coordinates",
        nlohmann::json::array({square(c.longitude - 0.00005), square(c.longitude + 0.00002)})}}));
  ASSERT_TRUE(room->hx_multiPolygon());
  // A fresh rule for this one location, given no icon and no label here, so that nothing is asked
  // to cover the red squares.
  auto rule = std::make_shared<HXLocationDisplayRule>();
  rule->setVisible(true);
  rule->setShowPolygon(true);
  // 18 lies below the zoom of 21 that mapAt uses, so the zoom does not keep the polygons off the
  // map.
  rule->setZOnPolygon(18);
  rule->setPolygonFillColor(kRed.components());
  ASSERT_TRUE(rules->setDisplayRuleForLocation(rule, *room));
  const auto map = mapAt(*room);

  manager->updateViewForLocation(room, map, 0);
  // A copy of the list, which keeps both polygons alive. The last check can then look at these
  // same objects, whatever the manager does with its own list.
  const auto polygons = manager->polygons().at(*room->locationId());
  ASSERT_EQ(polygons.size(), 2u);
  for (const auto& polygon : polygons) {
    EXPECT_EQ(polygon->map(), map);
    EXPECT_EQ(polygon->fillColor(), kRed);
  }
  const auto image = drawn(*map);
  const auto projection = map->projection();
  // The probes at 0.000035 either side are the middles of the two squares.
  auto at = [&](double lng) { return projection.pointForCoordinate({c.latitude, lng}); };
  EXPECT_TRUE(colorsAt(*image, {{at(c.longitude - 0.000035), kRed, "the western part"},
                                {at(c.longitude + 0.000035), kRed, "the eastern part"},
                                {at(c.longitude), kBackground, "the gap"}}));
  // Two separate red regions: the gap is open along its whole length, not just at the one point
  // probed above.
  EXPECT_EQ(blobCountOfColor(*image, kRed), 2);

  // Off the floor, both parts leave the map.
  manager->updateViewForLocation(room, map, 1);
  for (const auto& polygon : polygons) EXPECT_FALSE(polygon->map());
}

TEST_F(LocationMarkerManagerTest, ARemovedLocationKeepsItsMarkerForFiveSeconds) {
  const auto elevator = groundFloor("Elevator E1");
  const auto map = mapAt(*elevator);
  addAndSettle({elevator}, map);
  // Holding this pointer keeps the first marker alive, so its address cannot be reused and
  // comparing pointers later tells an old marker from a new one.
  const auto first = manager->markerForLocation(elevator);

  manager->removeLocationFromMap(elevator);
  EXPECT_FALSE(first->map()) << "removed markers leave the map at once";
  // Four seconds is within the five, so adding the location again has to find the same marker.
  platform.advance(std::chrono::seconds(4));
  manager->addLocation(elevator, map, 0);
  EXPECT_EQ(manager->markerForLocation(elevator), first);
  EXPECT_EQ(first->map(), map);
  // Now six seconds after the removal. Had adding the location again left the countdown to run,
  // the marker would be gone here.
  platform.advance(std::chrono::seconds(2));
  EXPECT_TRUE(manager->markers().contains(*elevator->locationId())) << "an attached marker stays";

  // Each removal restarts the 5 s, updates of other locations do not; then the detached
  // marker is forgotten.
  manager->removeLocationFromMap(elevator);
  // Counted from the first removal, the second comes at 3 s and the check at 6 s. A countdown that
  // was not restarted would have ended at 5 s; the restarted one ends at 8 s, after the final two
  // seconds.
  platform.advance(std::chrono::seconds(3));
  manager->removeLocationsByIds({*elevator->locationId()});
  platform.advance(std::chrono::seconds(3));
  // Another location is updated while the countdown runs. If that restarted it, the marker would
  // still be there at 8 s.
  manager->updateViewForLocation(groundFloor("Stairs S2"), map, 0);
  EXPECT_TRUE(manager->markers().contains(*elevator->locationId()));
  platform.advance(std::chrono::seconds(2));
  EXPECT_FALSE(manager->markers().contains(*elevator->locationId()));
  EXPECT_TRUE(manager->markerKillList().empty());
  // Asking for a forgotten location's marker makes a new one, so this call also puts the location
  // back among the markers.
  const auto second = manager->markerForLocation(elevator);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->opacity(), 0) << "a new marker starts hidden";
}

TEST_F(LocationMarkerManagerTest, AFailed2DModelIsAskedForAgainOnTheNextUpdate) {
  const auto library = groundFloor("Library");
  const auto map = mapAt(*library, 19);
  const std::string model = "/models/library-floorplan.png";
  // Only the first request fails, so the second update can succeed without any change to the
  // backend.
  backend.failOn(model, LoopbackAnswer::withStatus(500), 1);
  rules->resolveDisplayRuleForLocation(*library);

  manager->updateLocation2DModelForLocation(library, 0, map);
  // The id has to be in the set as soon as the call returns, and to leave it when the load fails
  // as well as when it succeeds. The wait below depends on that.
  EXPECT_EQ(manager->loadingModels2d(), std::set<std::string>{*library->locationId()});
  ASSERT_TRUE(platform.runMainUntil([&] { return manager->loadingModels2d().empty(); }));
  EXPECT_TRUE(manager->models2d().empty());

  manager->updateLocation2DModelForLocation(library, 0, map);
  ASSERT_TRUE(platform.runMainUntil([&] { return !manager->models2d().empty(); }));
  // One request for each update: the failure is not retried in between.
  EXPECT_EQ(backend.requestCount(model), 2u);
  const auto overlay = manager->models2d().at(*library->locationId());
  EXPECT_EQ(overlay->map(), map);
  EXPECT_TRUE(overlay->isTappable());
  // Larger floor plans lie lower, by 100 for each unit of area, and the cast drops the fraction.
  // An area of 50 gives 1499999 - 5000 = 1494999.
  EXPECT_EQ(overlay->zIndex(), static_cast<std::int32_t>(1499999 - 100 * library->area()));
}

TEST_F(LocationMarkerManagerTest, AnOwnIconThatFailsLeavesTheRulesIconAndIsNotAskedForAgainForAMinute) {
  const auto elevator = groundFloor("Elevator E1");
  // Set before the location is added, so the very first load already goes to the address that
  // fails.
  elevator->setIconUrl(url("icons/no-such-icon.png"));
  const auto map = mapAt(*elevator);
  // This can settle only because the rule's icon is drawn into the marker although the location's
  // own icon never arrives.
  addAndSettle({elevator}, map);
  EXPECT_FALSE(elevator->icon());
  const std::string ownIcon = "/icons/no-such-icon.png";
  EXPECT_EQ(backend.requestCount(ownIcon), 1u);
  const auto marker = manager->markerForLocation(elevator);
  const auto image = drawn(*map);
  EXPECT_TRUE(colorsAt(*image,
                       {{map->projection().pointForCoordinate(marker->position()),
                         iconColor("elevator.png", 24, 24), "the rule's icon"}},
                       24));

  manager->addLocation(elevator, map, 0);
  // Added again at once and after 59 seconds, the location is still within the minute in which the
  // failure counts.
  platform.advance(std::chrono::seconds(59));
  manager->addLocation(elevator, map, 0);
  // Settling gives a request made by mistake the time to reach the backend, so that the count
  // below would show it.
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(backend.requestCount(ownIcon), 1u) << "the failure is remembered";
  EXPECT_EQ(marker->map(), map);

  // The sixtieth second ends the wait. The request is made away from the main thread, so the test
  // waits for it to arrive and does not read the count at once.
  platform.advance(std::chrono::seconds(1));
  manager->addLocation(elevator, map, 0);
  EXPECT_TRUE(backend.waitForRequests(ownIcon, 2));
}

TEST_F(LocationMarkerManagerTest, TitlesAreCutAtABlankToThirtyUnits) {
  const auto elevator = groundFloor("Elevator E1");
  struct Case {
    std::string name, title;
  };
  // A name of 30 units stays whole. The second has 31 and is cut at its last blank, after 12. The
  // third has 31 and no blank, which leaves nothing. The fourth has 33, and the last blank within
  // the limit follows "med", which keeps 26.
  for (const auto& [name, title] :
       {Case{"exactly thirty characters long", "exactly thirty characters long"},
        Case{"twelve chars abcdefghijklmnopqr", "twelve chars"}, Case{"abcdefghijklmnopqrstuvwxyz01234", ""},
        Case{"Møde rum på første sal med udsigt", "Møde rum på første sal med"}}) {
    elevator->setName(name);
    // No rule is passed: the title is set from the location's name without one.
    manager->configureMarkerForLocation(elevator, nullptr);
    EXPECT_EQ(manager->markerForLocation(elevator)->title(), title) << name;
  }
}

TEST_F(LocationMarkerManagerTest, PolygonsOfSmallerAreasLieAboveLargerOnes) {
  const auto room = groundFloor("Zürich");
  const auto corridor = groundFloor("Corridor");
  const auto map = mapAt(*room);
  for (const auto& location : {room, corridor}) {
    // Both locations get a rule of their own with equal settings, so only their areas can tell the
    // z-indexes apart.
    auto rule = std::make_shared<HXLocationDisplayRule>();
    rule->setShowPolygon(true);
    rule->setZOnPolygon(18);
    rule->setPolygonFillColor(kRed.components());
    ASSERT_TRUE(rules->setDisplayRuleForLocation(rule, *location));
    manager->updatePolygonForLocation(location, map, 0, false);
  }
  const auto zOf = [&](const HXLocation& l) {
    return manager->polygons().at(*l.locationId()).front()->zIndex();
  };
  // The area is subtracted from 1200000 and the fraction dropped, so an area of 20.5 gives
  // 1199979. By the same sum, an area would have to exceed 200000 to come out under the 1000000
  // checked below.
  EXPECT_EQ(zOf(*room), static_cast<std::int32_t>(1200000 - room->area()));
  EXPECT_GT(zOf(*room), zOf(*corridor));
  EXPECT_GE(zOf(*corridor), 1000000);
}

TEST_F(LocationMarkerManagerTest, LocationsOutsideABuildingShowOnEveryFloor) {
  const auto elevator = groundFloor("Elevator E1");
  EXPECT_TRUE(Manager::shouldLocationShowAtFloor(*elevator, 0));
  EXPECT_FALSE(Manager::shouldLocationShowAtFloor(*elevator, 1));
  // An empty building name counts as being outside, and the location's own floor then no longer
  // matters.
  elevator->setBuilding(std::string());
  EXPECT_TRUE(Manager::shouldLocationShowAtFloor(*elevator, 1));
}

TEST_F(LocationMarkerManagerTest, ReconfiguringQuicklyAppliesOnlyTheLastLabel) {
  const auto elevator = groundFloor("Elevator E1");
  const auto map = mapAt(*elevator);
  addAndSettle({elevator}, map);
  const auto rule = rules->getEffectiveDisplayRuleForLocation(*elevator);
  elevator->setName("First name");
  manager->configureLocation(elevator, rule);
  // Taken before the second call, because the location then holds the newer operation and the
  // first could no longer be checked.
  const auto first = elevator->imageLoadingOperation();
  elevator->setName("A much longer second name");
  manager->configureLocation(elevator, rule);
  // Without the cancellation, the image with the first name could arrive late and replace the
  // newer one.
  EXPECT_TRUE(first->isCancelled());
  ASSERT_TRUE(platform.settle());
  const auto marker = manager->markerForLocation(elevator);
  EXPECT_FALSE(hx_isBlankImage(*marker->icon()));
  // The expected image is drawn directly from the second name and the same rule. The two names
  // differ in length, so the size tells which label the marker ended up with.
  const auto wanted = HXMarkerImageRenderer::markerImageWithTitle("A much longer second name", rule->icon(),
                                                                  {24, 24}, false, rule->labelMaxWidth());
  EXPECT_EQ(marker->icon()->size(), wanted->size());
}

TEST_F(LocationMarkerManagerTest, ASearchResultShowsOnItsFloorAtAnyZoom) {
  const auto elevator = groundFloor("Elevator E1");
  const auto map = mapAt(*elevator);
  addAndSettle({elevator}, map);
  const auto marker = manager->markerForLocation(elevator);
  auto camera = map->camera();
  // The zoom changes only after the marker has its image, so what follows is decided by zoom,
  // floor and search result and not by a pending load.
  camera.zoom = 15;  // below the rule's zoom range
  map->setCamera(camera);
  struct Case {
    std::int32_t floor;
    bool searchResult, attached;
  };
  // The cases share one marker and run in order: hidden by the zoom, shown as a search result,
  // hidden again on another floor even as a search result, then shown once more. Being a search
  // result overrides the zoom but not the floor.
  for (const auto& [floor, searchResult, attached] :
       {Case{0, false, false}, Case{0, true, true}, Case{1, true, false}, Case{0, true, true}}) {
    manager->updateViewForLocation(elevator, map, floor, searchResult);
    EXPECT_EQ(marker->map() == map, attached) << "floor " << floor << (searchResult ? ", search result" : "");
  }
}

}  // namespace
}  // namespace corvella::testing
