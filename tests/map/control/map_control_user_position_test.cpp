// The user's position on the map control, fed by an application's position provider: the
// marker with its accuracy circle (radius in metres) on the user's floor, the marker at half
// opacity without the circle on another floor; a position without a heading keeps the
// marker's rotation; the providers the control listens to.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Public/data/entry/Corvella.h"
#include "map/control/HXPositionIndicator.h"
#include "platform/mapkit/map_renderer.h"
#include "tests/data/positioning/fake_position_provider.h"
#include "tests/map/control/map_control_fixture.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

// Feeds positions into the map control through a fake provider and compares what comes out:
// rendered pixels, the properties of the marker and the circle, and the calls made back on the
// provider. The fixture builds map and control, registers the provider with the entry class and
// then switches the user's position on, so a fixture test only has to deliver a position and look.
// The marker and circle belong to the control and outlive single deliveries, which lets tests
// compare them before and after a change. The indicator test at the end works without a control
// and sets headings directly.
constexpr platform::LocationCoordinate kWhere{55.7858, 12.5203};
constexpr float kZoom = 20;
const platform::Color kBlack(0, 0, 0);

// Points per metre on the ground at the latitude and zoom: the world is 256 x 2^zoom
// points round the equator of the Mercator sphere.
double pointsPerMetre(double latitude, double zoom) {
  // Zoom 20 gives 268435456 points round an equator of about 40075017 m, or 6.7 per metre;
  // dividing by cos 55.79° (0.562) raises that to about 11.9. Without the cosine the circle's
  // expected radius would come out little more than half as large.
  const double equator = 2 * std::numbers::pi * 6378137;
  return 256 * std::pow(2, zoom) / (equator * std::cos(latitude * std::numbers::pi / 180));
}

// Pixel channels run from 0 to 255 and colours from 0 to 1. Over black, blending at some opacity
// is just a multiplication, so `factor` can stand for the opacity.
platform::Color scaled(const Rgba& pixel, double factor) {
  return platform::Color(pixel.red * factor / 255, pixel.green * factor / 255, pixel.blue * factor / 255);
}

class UserPositionTest : public MapControlTest {
 protected:
  // The provider is registered only after the control was made, so the control cannot have taken
  // it over at creation.
  void SetUp() override {
    MapControlTest::SetUp();
    map = makeMap({kWhere, kZoom});
    makeControl(map);
    Corvella::setPositionProvider(provider);
    control->showUserPosition(true);
  }
  // At scale 1 a pixel is a point, so positions worked out in points can be sampled directly.
  std::shared_ptr<platform::Image> drawn() {
    return platform::renderMapImage(*map, {.scale = 1, .backgroundColor = kBlack});
  }
  // The colour at the middle of the user's marker image, as drawn over black at `opacity`.
  platform::Color markerMiddle(double opacity) const {
    const auto& icon = *control->userLocationMarkerImage();
    // The image's own alpha multiplies the marker's opacity: alpha 128 at opacity 0.5 leaves about
    // a quarter of the colour.
    const auto pixel = pixelAtPoint(icon, {icon.size().width / 2, icon.size().height / 2});
    return scaled(pixel, opacity * pixel.alpha / 255.0);
  }

  std::shared_ptr<platform::MapView> map;
  std::shared_ptr<FakePositionProvider> provider = std::make_shared<FakePositionProvider>();
};

TEST_F(UserPositionTest, TheMarkerAndItsAccuracyCircleShowOnTheUsersFloorAndFadeWithoutItOnAnother) {
  constexpr double kAccuracy = 10;
  // The map is centred on the delivered position, so the marker is expected at the middle of the
  // view.
  const platform::Point middle{kMapSize.width / 2, kMapSize.height / 2};
  // About 119 points, which puts the samples at 95 points (inside) and 143 points (outside).
  const double radius = kAccuracy * pointsPerMetre(kWhere.latitude, kZoom);
  ASSERT_LT(radius * 1.2, kMapSize.width / 2) << "the circle fits the view";
  // The circle's fill: (0.6, 0.65, 1.0) at alpha 0.1, over black.
  const platform::Color fill(0.06, 0.065, 0.1);

  provider->deliver(kWhere.latitude, kWhere.longitude, 0, kAccuracy, 90);
  const auto onFloor = drawn();
  ASSERT_TRUE(onFloor);
  EXPECT_TRUE(colorsAt(*onFloor, {{middle, markerMiddle(1), "the marker"},
                                  {{middle.x + radius * 0.8, middle.y}, fill, "inside the circle"},
                                  {{middle.x, middle.y - radius * 0.8}, fill, "inside the circle, north"},
                                  {{middle.x + radius * 1.2, middle.y}, kBlack, "outside the circle"}}));

  // Only the floor differs from the first delivery, so any change in the picture comes from it.
  provider->deliver(kWhere.latitude, kWhere.longitude, 1, kAccuracy, 90);
  const auto otherFloor = drawn();
  EXPECT_TRUE(colorsAt(*otherFloor, {{middle, markerMiddle(0.5), "the marker at half opacity"},
                                     {{middle.x + radius * 0.8, middle.y}, kBlack, "no circle"}}));

  // Nothing is delivered here: the control has to judge the last position again against the new
  // floor.
  control->setCurrentFloor(1);
  EXPECT_EQ(control->userLocationMarker()->opacity(), 1);
  EXPECT_EQ(control->userLocationCircle()->map(), map) << "the user's floor shown: the circle is back";
}

// A position without a heading leaves the marker turned as it was; no rotation of NaN or
// of a heading of 0 that nobody measured.
TEST_F(UserPositionTest, APositionWithoutAHeadingKeepsTheMarkersRotation) {
  const auto headingKeyMissing = [] {
    auto result = std::make_shared<HXPositionResult>();
    result->setGeometry(std::make_shared<HXPoint>(kWhere.latitude, kWhere.longitude, 0));
    return result;  // heading "available", but none given
  };
  struct Step {
    std::shared_ptr<HXPositionResult> position;
    double rotation;
    const char* what;
  };
  const auto at = [](std::optional<double> heading) {
    auto result = std::make_shared<HXPositionResult>();
    result->setGeometry(std::make_shared<HXPoint>(kWhere.latitude, kWhere.longitude, 0));
    result->setHeadingAvailable(heading.has_value());
    if (heading) result->setHeadingDegrees(*heading);
    return result;
  };
  // The steps build on each other: both positions without a heading must keep the 30 set by the
  // first one.
  const std::vector<Step> steps = {
      {at(30), 30, "a heading turns the marker"},
      {at(std::nullopt), 30, "no heading available"},
      {headingKeyMissing(), 30, "no heading given"},
      {at(45), 45, "a new heading"},
  };
  for (const auto& step : steps) {
    provider->deliver(step.position);
    // NaN equals nothing, itself included, so this comparison also fails if a NaN gets through.
    EXPECT_EQ(control->userLocationMarker()->rotation(), step.rotation) << step.what;
    EXPECT_EQ(control->currentPosition()->bearing(), step.rotation) << step.what;
  }
}

TEST_F(UserPositionTest, SwitchedOffAndOnTheUserIsDrawnAgainFromTheLastPosition) {
  provider->deliver(kWhere.latitude, kWhere.longitude, 0, 7.5, 120);
  // Held from here on, so the checks below prove that these same objects leave the map and return
  // to it.
  const auto marker = control->userLocationMarker();
  const auto circle = control->userLocationCircle();
  EXPECT_EQ(circle->radius(), 7.5) << "the first position draws its accuracy";
  // 7.5 m is read out as 7: the label drops the fraction, while the circle keeps it.
  EXPECT_EQ(circle->accessibilityLabel(), "My location, accuracy 7m");
  EXPECT_EQ(marker->title(), "My location");

  control->showUserPosition(false);
  EXPECT_FALSE(marker->map());
  EXPECT_FALSE(circle->map());
  // No position arrives in between; radius and rotation must come from the one delivered before.
  control->showUserPosition(true);
  EXPECT_EQ(marker->map(), map);
  EXPECT_EQ(circle->map(), map);
  EXPECT_EQ(circle->radius(), 7.5);
  EXPECT_EQ(marker->rotation(), 120);

  provider->deliver(kWhere.latitude, kWhere.longitude, 0, -3);
  EXPECT_EQ(circle->radius(), 0) << "a negative accuracy";
}

TEST_F(UserPositionTest, TheControlListensToTheEntryClassesProviderAndRestartsItWhenItFails) {
  ASSERT_EQ(control->positionProviders().size(), 1u);
  EXPECT_EQ(control->positionProviders()[0], provider);
  // The provider refers to its delegate weakly, hence the lock; the cast gives both sides the same
  // pointer type.
  EXPECT_EQ(provider->delegate().lock(), std::static_pointer_cast<HXPositionProviderDelegate>(control));

  provider->running = true;
  // A failure stops a running provider first and then asks it to start again after a delay of 10,
  // in that order.
  control->onPositionFailed(provider);
  EXPECT_EQ(provider->calls,
            (std::vector<std::string>{"stopPositioning none", "startPositioningAfter 10 none"}));
  provider->calls.clear();
  control->onPositionFailed(provider);
  EXPECT_TRUE(provider->calls.empty()) << "a provider that is not running is left alone";

  const auto next = std::make_shared<FakePositionProvider>();
  Corvella::setPositionProvider(next);
  EXPECT_FALSE(provider->delegate().lock()) << "the old provider is let go";
  EXPECT_EQ(control->positionProviders(), (std::vector<std::shared_ptr<HXPositionProvider>>{next}));
  EXPECT_EQ(next->delegate().lock(), std::static_pointer_cast<HXPositionProviderDelegate>(control));

  // A null provider empties the list instead of leaving a null entry in it.
  Corvella::setPositionProvider(nullptr);
  EXPECT_FALSE(next->delegate().lock());
  EXPECT_TRUE(control->positionProviders().empty());
}

TEST(PositionIndicator, TheMarkerTurnsOnlyForHeadingChangesOfAtLeastOneDegree) {
  const auto indicator = HXPositionIndicator::initWithPoint(
      std::make_shared<HXPoint>(kWhere.latitude, kWhere.longitude, 2), "me");
  EXPECT_EQ(indicator->floor(), 2);
  EXPECT_EQ(indicator->marker()->position(), kWhere);
  EXPECT_TRUE(std::isnan(indicator->bearing()));
  struct Case {
    double heading;
    double rotation;
  };
  // Each heading is compared with the one last applied, not the one last offered: 10.5 is only 0.5
  // from 10 and is ignored, then 11 counts because it is a full degree from 10. NaN changes
  // nothing, and 9.9 is 1.1 from 11.
  for (const auto& c : std::vector<Case>{{10, 10}, {10.5, 10}, {11, 11}, {std::nan(""), 11}, {9.9, 9.9}}) {
    indicator->setBearing(c.heading);
    EXPECT_EQ(indicator->marker()->rotation(), c.rotation) << "heading " << c.heading;
  }
}

}  // namespace
}  // namespace corvella::testing
