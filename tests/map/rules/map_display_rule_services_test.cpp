// Map display's services to the display rules: web icons loaded through the image
// provider, the class-level icon size, 2D-model images through the manager, and the
// SDK's own images from its resource bundle.
#include <gtest/gtest.h>

#include "Private/data/services/HXServices.h"
#include "Public/data/entry/HXCorvellaBundle.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "map/rules/HXMapDisplayRuleServices.h"
#include "platform/graphics/image.h"
#include "platform/graphics/main_screen.h"
#include "platform/storage/bundle.h"
#include "tests/map/rules/http_image_provider.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

// Each test starts with one provider and one manager wired into the installed services and with
// default label settings. The services and the settings outlive a single test, so both ends of the
// fixture put them back.
class MapDisplayRuleServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("GET", "/icon64.png", LoopbackAnswer::ok(pngOf(64, 64), "image/png"));
    server.answer("GET", "/model.png", LoopbackAnswer::ok(pngOf(2000, 1000), "image/png"));
    HXServices services;
    // Both lambdas, here and in the manager's initialiser, hand out the same provider object, so
    // `requests` counts a load whichever route it took.
    HXInstallMapDisplayRuleServices(services, manager, [p = provider] { return p; });
    HXServices::install(std::move(services));
    HXMapLabelSettings::reset();
  }
  void TearDown() override {
    // Work still under way is run out first, since it may still use the services that the next
    // line takes away.
    platform.settle();
    HXServices::reset();
    HXMapLabelSettings::reset();
  }

  // Members are built in this order and destroyed in reverse: the platform outlives everything
  // that works on it, and `provider` must come before `manager`, whose initialiser copies it.
  TestPlatform platform;
  TestEnvironment environment;
  LoopbackServer server;
  std::shared_ptr<HttpImageProvider> provider = std::make_shared<HttpImageProvider>();
  std::shared_ptr<HXDisplayRuleManager> manager =
      std::make_shared<HXDisplayRuleManager>([p = provider] { return p; });
};

TEST_F(MapDisplayRuleServicesTest, WebIconComesThroughTheImageProviderMarkedForItsDensity) {
  auto rule = HXLocationDisplayRule::initWithNameAndIconURLAndZoomLevelOnAndShowLabel(
      "Office", server.url("/icon64.png"), 18, true);
  rule->fetchIcon(rule->iconPath());
  // The provider answers away from the main thread, so the main loop has to be run until the icon
  // has arrived.
  ASSERT_TRUE(platform.runMainUntil([&] { return rule->icon() != nullptr; }));
  EXPECT_EQ(provider->requests.load(), 1);
  EXPECT_DOUBLE_EQ(rule->icon()->scale(), 3);  // 64 points wide: three pixels a point
  EXPECT_NEAR(rule->icon()->size().width, 64.0 / 3, 1e-9);
}

TEST_F(MapDisplayRuleServicesTest, RulesWithoutImageSizeTakeTheMapIconSize) {
  HXMapLabelSettings::setMapIconSize({32, 28});
  auto rule = std::make_shared<HXLocationDisplayRule>();
  EXPECT_EQ(rule->iconSize().width, 32);
  EXPECT_EQ(rule->iconSize().height, 28);
  // A size of {0, 0} counts as none set, so a rule made now falls back to a width of 20.
  HXMapLabelSettings::setMapIconSize({0, 0});
  EXPECT_EQ(std::make_shared<HXLocationDisplayRule>()->iconSize().width, 20);
}

TEST_F(MapDisplayRuleServicesTest, ModelImageOfARuleComesFromTheManagerScaledToItsMetres) {
  auto rule = std::make_shared<HXLocationDisplayRule>();
  rule->setModel2DModel(server.url("/model.png"));
  rule->setModel2DWidthMeters(28);  // 28 / 0.014 x 0.25 = 500 points
  std::shared_ptr<platform::Image> image;
  // A flag of its own lets a null answer end the wait too; it then fails at the check of `image`
  // instead of running into the time limit.
  bool answered = false;
  rule->model2DImage([&](HXImagePtr answer) {
    image = std::move(answer);
    answered = true;
  });
  ASSERT_TRUE(platform.runMainUntil([&] { return answered; }));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 500);
  // Only the width was given: 2000 x 1000 pixels brought to 500 wide keeps its 2:1 shape, hence
  // 250.
  EXPECT_EQ(image->pixelHeight(), 250);
}

// The SDK's own images, drawn by tools/sdk_images and installed in its resource bundle.
TEST_F(MapDisplayRuleServicesTest, SdkImagesComeFromTheSdksResourceBundle) {
  platform::Bundle::setBundleForIdentifier(
      platform::Bundle::kSdkIdentifier,
      std::make_shared<platform::Bundle>(platform::Bundle::kSdkIdentifier, CORVELLA_SOURCE_DIR "/resources"));
  // Sizes below are in points: at scale 2 the 24 x 24 marker has 48 x 48 pixels.
  platform::MainScreen::setScale(2);
  const auto services = HXServices::current()->displayRules;
  for (const char* name : {"cr_default_marker", "Mylocation", "halvex-on-map-logo", "next", "previous",
                           "origin", "exit", "enter", "parking", "stairs", "steps", "ladder", "elevator",
                           "escalator", "ramp", "wheelchairlift", "wheelchairramp"}) {
    const auto image = services->sdkResourceImage(name);
    ASSERT_TRUE(image) << name;
    EXPECT_DOUBLE_EQ(image->scale(), 2) << name;
  }
  EXPECT_EQ(services->sdkResourceImage("cr_default_marker")->size(), (platform::Size{24, 24}));
  EXPECT_EQ(services->sdkResourceImage("halvex-on-map-logo")->size(), (platform::Size{90, 32}));
  // An unknown name gives null, not an empty image.
  EXPECT_FALSE(services->sdkResourceImage("no-such-image"));
  // Registered bundles are shared by the whole process and TearDown leaves them alone, so they are
  // reset here.
  platform::Bundle::resetBundles();
}

}  // namespace
}  // namespace corvella::testing
