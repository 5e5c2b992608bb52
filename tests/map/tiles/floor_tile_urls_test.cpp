// The addresses of floor tiles and base-map tiles: the template at each class-level tile
// size, the floor parts filled from the floor and the venue's style, the drawing layer
// following the floor's own style, content values kept inside their path segment, and the
// base-map servers taken in turn.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "map/tiles/HXFloorTileLayer.h"
#include "map/tiles/HXLayerType.h"
#include "map/tiles/HXOnlineTileLayer.h"
#include "map/tiles/HXPersistentCacheGMSTileLayer.h"

namespace corvella {
namespace {

// Names every part that is filled in. The slash before `{style}` matters: the 512-pixel rule
// rewrites "/{style}" and leaves a template without that slash as it is.
constexpr char kTemplate[] = "https://tiles.test/venue/{style}/{buildingId}/{floor}/{z}/{x}/{y}.png";

// With no override and no floor style the tests expect the first style, "default"; "night" is
// there to be picked by a floor or an override.
std::shared_ptr<HXVenue> venueWithStyles(const std::string& tilesUrl) {
  auto venue = std::make_shared<HXVenue>();
  venue->setTilesUrl(tilesUrl);
  venue->setStyles({std::make_shared<HXMapStyle>("default"), std::make_shared<HXMapStyle>("night")});
  return venue;
}

// Absent values are passed on as absent, so a case can leave out exactly one part of the address.
std::shared_ptr<HXFloor> floorOf(std::optional<std::string> building, std::optional<double> index,
                                 std::optional<std::string> style = std::nullopt) {
  auto floor = std::make_shared<HXFloor>();
  floor->setBuildingId(std::move(building));
  floor->setZIndex(index);
  floor->setStyle(std::move(style));
  return floor;
}

// The tile size belongs to the class, not to a layer, so a value set by one test would reach the
// next one if it were not restored.
class FloorTileUrlsTest : public ::testing::Test {
 protected:
  void TearDown() override { HXFloorTileLayer::setTileSize(saved_); }

 private:
  // Read while the fixture is being built, before the test body can change the size.
  std::int64_t saved_ = HXFloorTileLayer::tileSize();
};

// Size 0 falls back to 256, and other sizes are taken as they are, even 300 or 1024. Only exactly
// 512 also changes the stored template, from "/{style}/" to "/{style}_X2/".
TEST_F(FloorTileUrlsTest, ClassTileSizeSetsTheLayersSizeAndTheDoubleResolutionFolderOnlyAt512) {
  const struct {
    std::int64_t classSize;
    int layerSize;
    std::string storedTemplate;
  } cases[] = {
      {0, 256, kTemplate},
      {256, 256, kTemplate},
      {300, 300, kTemplate},
      {512, 512, "https://tiles.test/venue/{style}_X2/{buildingId}/{floor}/{z}/{x}/{y}.png"},
      {1024, 1024, kTemplate},
  };
  for (const auto& c : cases) {
    HXFloorTileLayer::setTileSize(c.classSize);
    const auto layer = HXFloorTileLayer::initWithVenue(venueWithStyles(kTemplate), floorOf("B1", 2));
    // The floor layer wraps the layer that is drawn. The cast reaches the template and style of
    // the drawn one, and gives null if it is of another class.
    const auto drawing = std::dynamic_pointer_cast<HXPersistentCacheGMSTileLayer>(layer->layer());
    ASSERT_TRUE(drawing);
    EXPECT_EQ(layer->urlTemplate(), c.storedTemplate) << c.classSize;
    EXPECT_EQ(drawing->urlTemplate(), c.storedTemplate) << c.classSize;
    EXPECT_EQ(drawing->tileSize(), c.layerSize) << c.classSize;
  }
  // Existing layers keep their size; a new template takes the size of now.
  HXFloorTileLayer::setTileSize(512);
  const auto layer = HXFloorTileLayer::initWithVenue(venueWithStyles(kTemplate), floorOf("B1", 2));
  // The layer took 512 when it was built, so changing the class size now alters neither its size
  // nor its "_X2" folder.
  HXFloorTileLayer::setTileSize(256);
  EXPECT_EQ(layer->layer()->tileSize(), 512);
  EXPECT_EQ(layer->getTileUrl(18, 5, 7), "https://tiles.test/venue/default_X2/B1/2/18/5/7.png");
  // Setting the template reads the class size again. At 256 the plain template stays as given, so
  // the folder goes back from "default_X2" to "default".
  layer->setUrlTemplate(kTemplate);
  EXPECT_EQ(layer->layer()->tileSize(), 256);
  EXPECT_EQ(layer->getTileUrl(18, 5, 7), "https://tiles.test/venue/default/B1/2/18/5/7.png");
}

TEST_F(FloorTileUrlsTest, FloorPartsAreFilledFromTheFloorAndTheStyle) {
  for (const std::int64_t classSize : {256, 512}) {  // no "/{style}" to double
    HXFloorTileLayer::setTileSize(classSize);
    auto venue = venueWithStyles("{style}/{buildingId}/{floor}/{z}/{x}/{y}");
    venue->setStyles({std::make_shared<HXMapStyle>("indoor")});
    // A floor index below zero keeps its sign in the path: -1 becomes the segment "-1".
    const auto layer = HXFloorTileLayer::initWithVenue(venue, floorOf("B1", -1));
    const auto drawing = std::dynamic_pointer_cast<HXPersistentCacheGMSTileLayer>(layer->layer());
    EXPECT_EQ(layer->getTileUrl(18, 5, 7), "indoor/B1/-1/18/5/7") << classSize;
    EXPECT_EQ(drawing->getTileUrl(18, 5, 7), "indoor/B1/-1/18/5/7") << classSize;
  }
  HXFloorTileLayer::setTileSize(256);
  const auto layer = HXFloorTileLayer::initWithVenue(venueWithStyles(kTemplate), floorOf("B1", 0));
  const auto drawing = std::dynamic_pointer_cast<HXPersistentCacheGMSTileLayer>(layer->layer());
  // A new floor fills the template again, for both layers.
  layer->setFloor(floorOf("B2", 3));
  // Each layer is given the new floor directly, so neither check depends on one layer passing it
  // to the other.
  drawing->setFloor(floorOf("B2", 3));
  EXPECT_EQ(layer->getTileUrl(1, 2, 3), "https://tiles.test/venue/default/B2/3/1/2/3.png");
  EXPECT_EQ(drawing->getTileUrl(1, 2, 3), "https://tiles.test/venue/default/B2/3/1/2/3.png");
}

// The style is chosen in this order: the floor's own, then the venue's override, then the venue's
// default. A floor styled "night" under the override "default" is drawn from "night"; without a
// floor style, the override "night" wins over "default".
TEST_F(FloorTileUrlsTest, TheDrawnLayerTakesTheFloorsOwnStyleBeforeTheVenuesDefault) {
  HXFloorTileLayer::setTileSize(256);
  const struct {
    std::optional<std::string> floorStyle;
    std::optional<std::string> venueOverride;
    std::string folder;
  } cases[] = {
      {"night", std::nullopt, "night"},
      {"night", "default", "night"},
      {std::nullopt, std::nullopt, "default"},
      {std::nullopt, "night", "night"},
  };
  for (const auto& c : cases) {
    auto venue = venueWithStyles(kTemplate);
    if (c.venueOverride) venue->setMapStyleOverride(std::make_shared<HXMapStyle>(*c.venueOverride));
    const auto layer = HXFloorTileLayer::initWithVenue(venue, floorOf("B1", 1, c.floorStyle));
    const auto drawing = std::dynamic_pointer_cast<HXPersistentCacheGMSTileLayer>(layer->layer());
    const std::string expected = "https://tiles.test/venue/" + c.folder + "/B1/1/16/8/9.png";
    // The style name and the address are both checked, since the name alone would not show which
    // folder the tiles are asked from.
    EXPECT_EQ(drawing->style(), c.folder);
    EXPECT_EQ(drawing->getTileUrl(16, 8, 9), expected) << c.floorStyle.value_or("-");
    EXPECT_EQ(layer->layerType(), c.folder);
    EXPECT_EQ(layer->getTileUrl(16, 8, 9), expected) << c.floorStyle.value_or("-");
  }
}

// Values are percent-encoded before they go into the path, so a slash becomes %2F and a question
// mark %3F. A building called "{z}" becomes "%7Bz%7D" and is not taken for the zoom placeholder.
// The value ".." has nothing to encode yet would still climb a folder, so it gives no address at
// all.
TEST_F(FloorTileUrlsTest, ContentValuesStayInsideTheirPathSegment) {
  HXFloorTileLayer::setTileSize(256);
  const struct {
    std::string tilesUrl;
    std::shared_ptr<HXFloor> floor;
    std::optional<std::string> url;
  } cases[] = {
      {kTemplate, floorOf("../../admin?x=", 1),
       "https://tiles.test/venue/default/..%2F..%2Fadmin%3Fx%3D/1/0/1/2.png"},
      {kTemplate, floorOf("{z}", 1), "https://tiles.test/venue/default/%7Bz%7D/1/0/1/2.png"},
      {kTemplate, floorOf("..", 1), std::nullopt},
      {kTemplate, floorOf(std::nullopt, 1), std::nullopt},
      {kTemplate, floorOf("B1", std::nullopt), std::nullopt},
      {kTemplate, nullptr, std::nullopt},
      // A part the template does not name is not needed.
      {"https://tiles.test/{style}/{floor}/{z}/{x}/{y}.png", floorOf(std::nullopt, 1),
       "https://tiles.test/default/1/0/1/2.png"},
  };
  for (const auto& c : cases) {
    const auto layer = HXFloorTileLayer::initWithVenue(venueWithStyles(c.tilesUrl), c.floor);
    const auto drawing = std::dynamic_pointer_cast<HXPersistentCacheGMSTileLayer>(layer->layer());
    // Both layers must agree, also on having no address: a missing building, index or floor gives
    // nullopt rather than a path with a gap.
    EXPECT_EQ(layer->getTileUrl(0, 1, 2), c.url) << c.url.value_or("none");
    EXPECT_EQ(drawing->getTileUrl(0, 1, 2), c.url) << c.url.value_or("none");
  }
  // A venue without styles fills no style.
  auto bare = venueWithStyles(kTemplate);
  bare->setStyles({});
  // The template names `{style}` and nothing can fill it, so there is no address, just as with a
  // missing building.
  EXPECT_EQ(HXFloorTileLayer::initWithVenue(bare, floorOf("B1", 1))->getTileUrl(0, 1, 2), std::nullopt);
}

// The index moves on with each address: it starts at 0, stands at 1 after the first call, at 10
// after the tenth, and wraps to 0 on the eleventh.
TEST(OnlineTileLayer, BaseMapLayersTakeTheElevenServersInTurnAndOtherNamesTheTileStore) {
  EXPECT_EQ(HXLayerType::NORMAL(), "roadmap");
  EXPECT_EQ(HXLayerType::SATELLITE(), "satellite");
  EXPECT_EQ(HXLayerType::HYBRID(), "hybrid");

  const auto roadmap = HXOnlineTileLayer::initWithLayer(HXLayerType::NORMAL());
  ASSERT_TRUE(roadmap->layer());
  EXPECT_EQ(roadmap->balancingIndex(), 0);
  std::vector<std::int32_t> servers;
  // Twelve calls are one more than there are servers, so the run shows both the wrap to 0 and the
  // fresh start at 1.
  for (int i = 0; i < 12; ++i) {
    const auto url = roadmap->getTileUrl(3, 4, 5);
    ASSERT_TRUE(url);
    // Only the part from the path on is compared, because the server changes from call to call.
    EXPECT_NE(url->find("/REST/MapTile.aspx?mt=roadmap&z=3&x=4&y=5"), std::string::npos) << *url;
    servers.push_back(roadmap->balancingIndex());
  }
  EXPECT_EQ(servers, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));

  const auto terrain = HXOnlineTileLayer::initWithLayer("terrain");
  const auto url = terrain->getTileUrl(3, 4, 5);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->ends_with("/tiles/terrain/z3/x4/y5.png")) << *url;
  // A name outside the base-map types takes no part in the rotation, so its index is still 0 after
  // an address was made.
  EXPECT_EQ(terrain->balancingIndex(), 0);
  // A name of the application's own stays one segment of the path.
  EXPECT_TRUE(HXOnlineTileLayer::initWithLayer("a/../b")->getTileUrl(1, 2, 3)->ends_with(
      "/tiles/a%2F..%2Fb/z1/x2/y3.png"));
}

}  // namespace
}  // namespace corvella
