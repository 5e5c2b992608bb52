// The my-location button: the SDK's "Mylocation" image on white with a thin light grey
// border, sized to the image, then inset by 4 points.
#include <gtest/gtest.h>

#include "map/control/HXMyLocationButton.h"
#include "platform/graphics/main_screen.h"
#include "platform/storage/bundle.h"
#include "platform/ui/layer.h"
#include "platform/ui/view_image.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using platform::Color;
using platform::ControlState;
using platform::Rect;

// Creates the button with and without the SDK's resource bundle registered and checks its image,
// frame, colours and insets, once also in drawn pixels. The bundle and the screen scale are set
// before the button is made, because the image is expected right after creation.
const Color kWhite(1, 1, 1);
const Color kGrey(0.5, 0.5, 0.5);
const Color kLightGrey(2.0 / 3, 2.0 / 3, 2.0 / 3);

class MyLocationButtonTest : public ::testing::Test {
 protected:
  TestPlatform platform;
  TestEnvironment environment;

  // Registered bundles are shared by the whole process; left in place, they would give the test
  // without resources an image.
  void TearDown() override { platform::Bundle::resetBundles(); }

  static void useTheSdksResources() {
    platform::Bundle::setBundleForIdentifier(
        platform::Bundle::kSdkIdentifier,
        std::make_shared<platform::Bundle>(platform::Bundle::kSdkIdentifier,
                                           CORVELLA_SOURCE_DIR "/resources"));
  }
};

TEST_F(MyLocationButtonTest, ShowsTheSdksImageOnWhiteWithALightGreyBorderSizedToTheImage) {
  useTheSdksResources();
  platform::MainScreen::setScale(2);
  const auto button = HXMyLocationButton::initWithFrame({{10, 20}, {200, 200}});
  const auto image = button->imageForState(ControlState::Normal);
  ASSERT_TRUE(image) << "the Mylocation image";
  EXPECT_DOUBLE_EQ(image->scale(), 2);
  // The origin given is kept, while the 200 by 200 size gives way to the image's; the 4 point
  // insets add nothing to it.
  EXPECT_EQ(button->frame(), (Rect{{10, 20}, image->size()})) << "sized before the insets";
  EXPECT_EQ(button->contentEdgeInsets(), (platform::EdgeInsets{4, 4, 4, 4}));
  EXPECT_EQ(button->titleColorForState(ControlState::Normal), kGrey);
  EXPECT_EQ(button->backgroundColor(), kWhite);
  EXPECT_DOUBLE_EQ(button->layer()->borderWidth(), 1.0);
  EXPECT_EQ(button->layer()->borderColor(), kLightGrey);

  const auto drawn = platform::imageOfView(*button, 2);
  ASSERT_TRUE(drawn);
  const double middle = image->size().height / 2;
  // The border is 1 point wide, so x = 0.25 falls on it. x = 2 lies past the border but before the
  // image, which the insets keep 4 points from the edge.
  EXPECT_TRUE(colorsAt(*drawn, {{{0.25, middle}, kLightGrey, "the left border"},
                                {{2, middle}, kWhite, "the background inside the insets"}}));
}

TEST_F(MyLocationButtonTest, WithoutTheSdksResourcesItHasNoImage) {
  const auto button = HXMyLocationButton::initWithFrame({{10, 20}, {44, 44}});
  // A missing image is no failure: the button is still made, with its background and insets.
  EXPECT_EQ(button->imageForState(ControlState::Normal), nullptr);
  EXPECT_EQ(button->backgroundColor(), kWhite);
  EXPECT_EQ(button->contentEdgeInsets(), (platform::EdgeInsets{4, 4, 4, 4}));
}

}  // namespace
}  // namespace corvella::testing
