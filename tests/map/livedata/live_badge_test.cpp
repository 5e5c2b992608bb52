// The live badge: its text and colour for each mix of live values, and the live rule's
// icon, the badged icon shown at most 32 points high with its proportions kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/LiveData/HXLiveUpdate.h"
#include "map/internal/HXBadgedIconCache.h"
#include "map/livedata/HXLiveBadge.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;

// Builds a point location with the id room-1 and feeds it the live updates one by one, in the
// order given, so a case can also choose the order in which values arrive. With an empty list the
// location carries no live value at all.
std::shared_ptr<HXLocation> locationWith(const std::vector<std::pair<std::string, Json>>& values) {
  auto location =
      HXLocation::fromJson(Json{{"type", "Feature"},
                                {"id", "room-1"},
                                {"geometry", {{"type", "Point"}, {"coordinates", {12.52, 55.78}}}},
                                {"properties", {{"name", "Room"}, {"locationType", "room"}}}});
  for (const auto& [type, properties] : values) {
    // The dictionary holds the values but not their type; the type is named only by the last part
    // of the topic, as in "d/v/b/f/r/room-1/count". The id has to stay the same as the location's
    // in both places.
    const auto update = HXLiveUpdate::liveUpdateWithDictionary(
        Json{{"id", "room-1"}, {"timestamp", "2026-01-01T00:00:00Z"}, {"properties", properties}},
        "d/v/b/f/r/room-1/" + type);
    // A refused update fails the test under its type's name, yet the location is still returned,
    // so the checks of the caller run as well.
    EXPECT_TRUE(location->assignLiveUpdate(update)) << type;
  }
  return location;
}

// One row of the table: the live values put on the location, the types handed over as drawn, and
// the badge expected from them. `what` labels a failure.
struct BadgeCase {
  const char* what;
  std::vector<std::pair<std::string, Json>> values;
  std::vector<std::string> drawnTypes;
  std::string text;
  const char* color;
};

TEST(LiveBadge, TextAndColourFollowTheLiveValues) {
  const std::vector<std::string> all{"availability", "occupancy", "count", "temperature", "co2", "humidity"};
  const Json available{{"available", true}}, taken{{"available", false}};
  // Numbers are picked so that cutting and rounding differ: 412.9 gives 412, not 413, and 45.7
  // gives 45, not 46. For the temperature, 294.4 - 273.15 = 21.25, shown as 21. The last row
  // repeats the values of the second but draws occupancy alone, so the colour for disagreement
  // must not appear.
  const std::vector<BadgeCase> cases{
      {"available, 3 people: they disagree",
       {{"availability", available}, {"occupancy", {{"nrOfPeople", 3}}}},
       all,
       "3",
       "#AD5F00"},
      {"taken, nobody there: they disagree",
       {{"availability", taken}, {"occupancy", {{"nrOfPeople", 0}}}},
       all,
       "-",
       "#AD5F00"},
      {"available, nobody there",
       {{"availability", available}, {"occupancy", {{"nrOfPeople", 0}}}},
       all,
       "\u2713",
       "#56C281"},
      {"taken, 2 people", {{"availability", taken}, {"occupancy", {{"nrOfPeople", 2}}}}, all, "X", "#DE1B1B"},
      {"availability alone", {{"availability", taken}}, all, "X", "#DE1B1B"},
      {"occupancy alone, nobody", {{"occupancy", {{"nrOfPeople", 0}}}}, all, "-", "#1E2025"},
      {"occupancy alone, 12 people", {{"occupancy", {{"nrOfPeople", 12}}}}, all, "12", "#1E2025"},
      {"temperature in kelvin, in degrees Celsius without fraction",
       {{"temperature", {{"temperature", 294.4}}}},
       all,
       "21\u00B0C",
       "#1E2025"},
      {"co2 cut towards zero", {{"co2", {{"co2Level", 412.9}}}}, all, "412", "#1E2025"},
      {"humidity cut, with a percent sign",
       {{"humidity", {{"relativeHumidity", 45.7}}}},
       all,
       "45%",
       "#1E2025"},
      {"count", {{"count", {{"count", 7}}}}, all, "7", "#1E2025"},
      {"occupancy before count",
       {{"count", {{"count", 7}}}, {"occupancy", {{"nrOfPeople", 4}}}},
       all,
       "4",
       "#1E2025"},
      {"only the types drawn by the SDK count",
       {{"availability", taken}, {"occupancy", {{"nrOfPeople", 0}}}},
       {"occupancy"},
       "-",
       "#1E2025"},
  };
  for (const auto& c : cases) {
    const auto badge = HXLiveBadge::forLocation(*locationWith(c.values), c.drawnTypes);
    // Stops at the first row without a badge, since the next lines dereference it.
    ASSERT_TRUE(badge) << c.what;
    EXPECT_EQ(badge->text, c.text) << c.what;
    EXPECT_EQ(badge->background, platform::Color::fromHexString(c.color)) << c.what;
  }
}

// Three ways to get none: no live values, a value whose type is not drawn, and a position, which
// gives no badge even when its type is drawn.
TEST(LiveBadge, NoBadgeWithoutAValueOfADrawnType) {
  EXPECT_FALSE(HXLiveBadge::forLocation(*locationWith({}), {"occupancy"}));
  EXPECT_FALSE(HXLiveBadge::forLocation(*locationWith({{"count", {{"count", 2}}}}), {"occupancy"}));
  EXPECT_FALSE(HXLiveBadge::forLocation(
      *locationWith({{"position", {{"geometry", {{"type", "Point"}, {"coordinates", {12.5, 55.7}}}}}}}),
      {"position"}));
}

// The icon cache is shared by the whole process, so it is emptied before and after each test;
// otherwise a badged icon from one test could be served to another.
class LiveBadgeRule : public ::testing::Test {
 protected:
  void SetUp() override { HXBadgedIconCache::shared().clear(); }
  void TearDown() override { HXBadgedIconCache::shared().clear(); }

  static HXImagePtr icon(platform::Size points) {
    auto context = platform::ImageContext::create(points, false, 1);
    context->setFillColor(platform::Color(0, 0.5, 0));
    context->fillRoundedRect({{0, 0}, points}, 0);
    return context->finishImage();
  }

  TestPlatform platform;
  TestEnvironment environment;
};

TEST_F(LiveBadgeRule, TheBadgedIconIsShownAtMostThirtyTwoPointsHighInItsProportions) {
  const HXLiveBadge badge{"3", platform::Color::fromHexString("#1E2025")};
  // One icon higher than the 32-point limit and one lower before the badge is added.
  for (const double side : {64.0, 10.0}) {
    const auto rule = badge.displayRule("occupancy", icon({side, side}), 18, true);
    ASSERT_TRUE(rule->icon());
    const auto drawn = rule->icon()->size();
    EXPECT_EQ(rule->name(), "occupancy");
    EXPECT_EQ(rule->zOn(), 18);
    EXPECT_TRUE(rule->showLabel());
    EXPECT_FALSE(rule->cacheRenderedImage()) << "the marker renderer keeps no copy";
    // The expected size is worked out from the image really drawn, as the badge may change its
    // size. An image 40 wide and 64 high would have to be shown 32 high and 40 / 64 * 32 = 20
    // wide; one no higher than 32 keeps its own size.
    const double height = std::min(32.0, drawn.height);
    EXPECT_NEAR(rule->iconSize().height, height, 1e-4) << side;
    EXPECT_NEAR(rule->iconSize().width, drawn.width / drawn.height * height, 1e-4) << side;
  }
}

}  // namespace
}  // namespace corvella::testing
