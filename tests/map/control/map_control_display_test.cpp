// What the map control draws on its map view before markers and floors: the maker's logo
// in the bottom right of the safe area (none for a white-label solution), the load
// indicator until the content is ready, and the SDK's map style where the application set
// none.
#include <gtest/gtest.h>

#include "map/control/HXLoadIndicator.h"
#include "platform/mapkit/map_renderer.h"
#include "platform/mapkit/map_style.h"
#include "platform/storage/file_system.h"
#include "tests/map/control/map_control_fixture.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/sample_venue_files.h"

namespace corvella::testing {
namespace {

const platform::Color kLogoBlue = platform::Color::fromHexString("#3071D9");
const platform::Color kBackground = platform::Color::fromHexString("#E8E6E1");
constexpr double kSafeBottom = 34;

std::shared_ptr<platform::Image> drawn(platform::MapView& map) {
  return platform::renderMapImage(map, {.scale = 1, .backgroundColor = kBackground});
}

// A point inside the logo's blue mark: the logo is 90 x 32 points, its right edge on the
// map view's right margin (8) and its bottom on the safe area's bottom less the padding.
platform::Point logoMark(double bottomPadding) {
  return {MapControlTest::kMapSize.width - 8 - 90 + 14,
          MapControlTest::kMapSize.height - kSafeBottom - bottomPadding - 32 + 12};
}

// The spinner sits at (0, 66), 30 x 30 points.
bool spinnerDrawn(const platform::Image& image) {
  for (double y = 66; y < 96; y += 1)
    for (double x = 0; x < 30; x += 1)
      if (!colorMatches(pixelAtPoint(image, {x, y}), kBackground, 24)) return true;
  return false;
}

class MapControlDisplay : public MapControlTest {
 protected:
  std::shared_ptr<platform::MapView> makeSafeAreaMap() {
    auto map = makeMap();
    map->setSafeAreaInsets({0, 0, kSafeBottom, 0});
    return map;
  }
};

TEST_F(MapControlDisplay, TheLogoSitsBottomRightInTheSafeAreaAndTheSpinnerGoesWhenReady) {
  provideSampleKey();
  const auto map = makeSafeAreaMap();
  makeControl(map);
  const auto loading = drawn(*map);
  ASSERT_TRUE(loading);
  EXPECT_TRUE(spinnerDrawn(*loading)) << "the load indicator shows while loading";

  ASSERT_TRUE(runUntilReady());
  const auto ready = drawn(*map);
  ASSERT_TRUE(ready);
  EXPECT_FALSE(spinnerDrawn(*ready)) << "and is gone once the content is ready";
  EXPECT_TRUE(colorsAt(*ready,
                       {{logoMark(0), kLogoBlue, "the logo's mark"},
                        {{logoMark(0).x, logoMark(0).y + 32}, kBackground, "below it, the unsafe bottom"}},
                       24));

  // Padding lifts the logo with it.
  map->setPadding({0, 0, 50, 0});
  const auto padded = drawn(*map);
  EXPECT_TRUE(colorsAt(*padded, {{logoMark(50), kLogoBlue, "the logo above the padding"}}, 24));
  EXPECT_EQ(control->bottomConstraint()->constant(), -50);
}

TEST_F(MapControlDisplay, AWhiteLabelSolutionShowsNoLogo) {
  auto solution = nlohmann::json::parse(
      *platform::fsx::readFile(sampleVenueFolder() / "res" / "cr_sync_solutions_en.json"));
  solution["whitelabel"] = true;
  backend->changeContent("/sync/solutions", solution.dump(),
                         std::chrono::sys_seconds(std::chrono::hours(500000)));
  provideSampleKey();
  const auto map = makeSafeAreaMap();
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  EXPECT_FALSE(control->isWatermarkEnabled());
  EXPECT_FALSE(control->watermark());
  EXPECT_TRUE(colorsAt(*drawn(*map), {{logoMark(0), kBackground, "no logo"}}, 24));
}

TEST_F(MapControlDisplay, TheLogoCanBeSwitchedOffAndOnAndIsNeverShownTwice) {
  provideSampleKey();
  const auto map = makeSafeAreaMap();
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  const auto withLogo = map->subviews().size();
  control->setIsWatermarkEnabled(false);
  EXPECT_FALSE(control->watermark());
  EXPECT_EQ(map->subviews().size(), withLogo - 1);
  control->setIsWatermarkEnabled(true);
  control->setIsWatermarkEnabled(true);
  control->setupWatermark();
  EXPECT_TRUE(control->watermark());
  EXPECT_EQ(map->subviews().size(), withLogo);
}

TEST_F(MapControlDisplay, AMapViewWithoutAStyleGetsTheSDKsAndAnApplicationsStyleStays) {
  provideSampleKey();
  const auto plain = makeMap();
  makeControl(plain);
  ASSERT_TRUE(plain->mapStyle());
  EXPECT_TRUE(plain->mapStyle()->rules().is_array());

  const auto own = platform::MapStyle::styleWithJsonString(R"([{"featureType": "water", "stylers": []}])");
  const auto styled = makeMap();
  styled->setMapStyle(own);
  auto second = HXMapControl::initWithMap(styled);
  EXPECT_EQ(styled->mapStyle(), own);
}

}  // namespace
}  // namespace corvella::testing
