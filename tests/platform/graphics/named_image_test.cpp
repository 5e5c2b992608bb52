/*
 * Tests of finding an image file in a bundle by name, and of the main screen's scale that steers
 * the choice. Files are written below a temporary root, a Bundle is opened on its sdk folder, and
 * imageNamed picks a variant by the current MainScreen scale. That scale is shared by the process,
 * so it has to be set before each lookup.
 */
#include "platform/graphics/named_image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_error.h"
#include "platform/graphics/main_screen.h"
#include "tests/platform/graphics/image_files.h"
#include "tests/support/test_environment.h"

namespace corvella::platform {
namespace {

// A PNG of `width` x 1 grey pixels: the width tells the variants apart.
std::string pngOfWidth(int width) {
  return testing::writePng({width, 1, 1, std::vector<std::uint8_t>(width, 0x80)});
}

TEST(ImageNamed, TheScreensVariantComesFirstThenTheLowerThenTheHigher) {
  testing::TestEnvironment env;
  env.root().write("sdk/pin.png", pngOfWidth(1));
  env.root().write("sdk/pin@2x.png", pngOfWidth(2));
  env.root().write("sdk/pin@3x.png", pngOfWidth(3));
  env.root().write("sdk/logo@3x.png", pngOfWidth(3));
  env.root().write("sdk/photo.jpg", testing::writeJpeg({4, 1, 1, std::vector<std::uint8_t>(4, 0x80)}));
  auto bundle = Bundle::atPath(env.paths().sdkResourcesDirectory);
  ASSERT_NE(bundle, nullptr);

  struct Case {
    double screenScale;
    const char* name;
    int width;
    double imageScale;
  } cases[] = {
      {1.0, "pin", 1, 1.0},     {2.0, "pin", 2, 2.0},   {3.0, "pin", 3, 3.0},
      {2.6, "pin", 3, 3.0},     {8.0, "pin", 3, 3.0},   {1.0, "logo", 3, 3.0},
      {2.0, "pin.png", 2, 2.0}, {1.0, "photo", 4, 1.0}, {2.0, "photo.jpg", 4, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screenScale));
    MainScreen::setScale(c.screenScale);
    auto image = imageNamed(*bundle, c.name);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), c.width);
    EXPECT_EQ(image->scale(), c.imageScale);
  }
}

TEST(ImageNamed, NamesThatAreNotOneFileNameFindNothing) {
  testing::TestEnvironment env;
  env.root().write("sdk/pin.png", pngOfWidth(1));
  // These two files really exist, one above the bundle's folder and one in a subfolder, so simply
  // joining the name to the path would find them. The names have to be refused for their form,
  // with InvalidArgument and not NotFound.
  env.root().write("secret.png", pngOfWidth(1));
  env.root().write("sdk/folder.png/inside.png", pngOfWidth(1));
  auto bundle = Bundle::atPath(env.paths().sdkResourcesDirectory);
  // The explicit length 5 keeps the zero byte and the x after it. Cut at the zero byte, the name
  // would be pin, which exists.
  const std::vector<std::string> names{
      "", ".", "..", "../secret", "../secret.png", "/pin", "folder.png/inside", std::string("pin\0x", 5)};
  for (const auto& name : names) {
    HXError error;
    EXPECT_EQ(imageNamed(*bundle, name, &error), nullptr) << name;
    EXPECT_EQ(error.code, ImageErrorCode::InvalidArgument) << name;
  }
  HXError error;
  // A well-formed name passes the check on its form, so this is NotFound even though folder.png
  // exists as a directory.
  EXPECT_EQ(imageNamed(*bundle, "folder", &error), nullptr);  // a folder is not an image
  EXPECT_EQ(error.code, ImageErrorCode::NotFound);
  EXPECT_EQ(imageNamed(*bundle, "nothing", &error), nullptr);
  EXPECT_EQ(error.code, ImageErrorCode::NotFound);
}

TEST(ImageNamed, BundlesAtAPathNeedAFolderThere) {
  testing::TestEnvironment env;
  EXPECT_NE(Bundle::atPath(env.paths().sdkResourcesDirectory), nullptr);
  EXPECT_EQ(Bundle::atPath(env.root() / "missing"), nullptr);
  // write returns the path of the file it made, so here something exists at the path but is not a
  // folder.
  EXPECT_EQ(Bundle::atPath(env.root().write("file", "x")), nullptr);
}

TEST(MainScreen, ScaleIsOneUntilSetAndOnlyPositiveScalesAreTaken) {
  testing::TestEnvironment env;
  EXPECT_EQ(MainScreen::scale(), 1.0);
  EXPECT_EQ(MainScreen::nativeSize(), (PixelSize{0, 0}));
  EXPECT_TRUE(MainScreen::setScale(2.0));
  // A refused scale returns false and leaves the previous one in place, so 2.0 is still read back
  // below.
  EXPECT_FALSE(MainScreen::setScale(0));
  EXPECT_FALSE(MainScreen::setScale(NAN));
  EXPECT_EQ(MainScreen::scale(), 2.0);
  MainScreen::setNativeSize({1125, 2436});
  EXPECT_EQ(MainScreen::nativeSize(), (PixelSize{1125, 2436}));
  MainScreen::reset();
  EXPECT_EQ(MainScreen::scale(), 1.0);
}

}  // namespace
}  // namespace corvella::platform
