/*
 * Checks how the SDK's resource bundle and its images are found on disk, and how a device's screen
 * is sorted into a numbered type. Both tests set up a sandboxed environment first, then change
 * process-wide platform state such as screen scale, native size and app info, and ask again after
 * each change.
 */
#include <gtest/gtest.h>

#include "Public/data/entry/HXCorvellaBundle.h"
#include "Public/data/entry/HXIOSDeviceTypes.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/main_screen.h"
#include "platform/runtime/application.h"
#include "tests/support/test_environment.h"

namespace corvella {
namespace {

// The pixel width serves as a marker that tells which file an image was loaded from.
std::string pngOfWidth(int width) {
  auto image = platform::Image::transparent({static_cast<double>(width), 1}, 1.0);
  return *platform::encodePng(*image);
}

TEST(CorvellaBundle, IsTheResourceBundleInTheSdksDataFolder) {
  testing::TestEnvironment env;
  EXPECT_EQ(HXCorvellaBundle::bundle(), nullptr);  // no Corvella.bundle yet
  EXPECT_EQ(bundleImageNamed("Mylocation"), nullptr);

  env.root().write("sdk/Corvella.bundle/Mylocation.png", pngOfWidth(1));
  env.root().write("sdk/Corvella.bundle/Mylocation@2x.png", pngOfWidth(2));
  // The earlier null result is not remembered: the bundle is found once its folder exists.
  auto bundle = HXCorvellaBundle::bundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->resourceDirectory(), env.paths().sdkResourcesDirectory / "Corvella.bundle");

  auto image = bundleImageNamed("Mylocation");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), 1);
  platform::MainScreen::setScale(2.0);
  image = bundleImageNamed("Mylocation");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), 2);
  EXPECT_EQ(image->scale(), 2.0);
  // This path leads back to the file just loaded, so null means the name was refused, not that the
  // file is missing.
  EXPECT_EQ(bundleImageNamed("../Corvella.bundle/Mylocation"), nullptr);  // names from route data stay inside
  EXPECT_EQ(bundleImageNamed("no-such-image"), nullptr);

  platform::Bundle::setBundleForIdentifier("Corvella", nullptr);  // no SDK bundle at all
  EXPECT_EQ(HXCorvellaBundle::bundle(), nullptr);
  EXPECT_EQ(bundleImageNamed("Mylocation"), nullptr);
}

TEST(DeviceScreenType, PhonesByNativeHeightEverythingElseFour) {
  testing::TestEnvironment env;
  // On a phone this height would give 3, so the idiom is decided before the height.
  platform::MainScreen::setNativeSize({1125, 2436});
  EXPECT_EQ(HXIOSDeviceTypes::currentDeviceScreenType(), 4);  // a desktop, whatever its screen

  auto info = platform::Application::shared().info();
  info.idiom = platform::AppInfo::Idiom::Pad;
  platform::Application::shared().setInfo(info);
  EXPECT_EQ(HXIOSDeviceTypes::currentDeviceScreenType(), 4);

  info.idiom = platform::AppInfo::Idiom::Phone;
  platform::Application::shared().setInfo(info);
  // Heights match exactly, not by range: 1136 gives 0 but 1135 gives 4.
  const std::pair<int, std::int64_t> heights[] = {{1136, 0}, {1334, 1}, {1920, 2}, {2208, 2},
                                                  {2436, 3}, {2532, 4}, {0, 4},    {1135, 4}};
  for (auto [height, type] : heights) {
    platform::MainScreen::setNativeSize({640, height});
    EXPECT_EQ(HXIOSDeviceTypes::currentDeviceScreenType(), type) << height;
  }
}

}  // namespace
}  // namespace corvella
