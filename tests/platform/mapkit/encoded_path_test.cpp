/*
 * Checks the conversion between map paths and their compact text form, in both directions.
 * Decoding gives nothing for a broken text, and encoding gives nothing for a path with a
 * coordinate off the globe. An empty path and an empty text stand for each other and are not
 * failures.
 */
#include "platform/mapkit/encoded_path.h"

#include <gtest/gtest.h>

#include <limits>

using corvella::platform::encodedPathFromPath;
using corvella::platform::MapPath;
using corvella::platform::pathFromEncodedPath;

TEST(EncodedPath, DecodesThePublishedExampleLine) {
  // The format's own example: (38.5, -120.2), (40.7, -120.95), (43.252, -126.453).
  const auto path = pathFromEncodedPath("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
  ASSERT_TRUE(path);
  ASSERT_EQ(path->count(), 3u);
  const double expected[3][2] = {{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(path->coordinateAtIndex(i).latitude, expected[i][0], 1e-9) << i;
    EXPECT_NEAR(path->coordinateAtIndex(i).longitude, expected[i][1], 1e-9) << i;
  }
}

TEST(EncodedPath, EmptyTextIsAnEmptyPathAndBrokenTextsAreRefused) {
  EXPECT_EQ(pathFromEncodedPath(""), MapPath());
  // Each text breaks one rule, and a sound beginning does not help: the second point's fault
  // refuses the whole text.
  const char* broken[] = {
      "_p~iF",                          // a latitude without its longitude
      "_p~iF~ps|",                      // a longitude cut off before its last group
      "_p~iF~ps|U _ulL",                // a blank is outside the alphabet
      "~~~~~~~~~~~~~~~~~~~~~~~~~~~~?",  // more groups than any coordinate needs
  };
  for (const char* text : broken) EXPECT_FALSE(pathFromEncodedPath(text)) << text;
}

TEST(EncodedPath, EncodesThePublishedExampleAndRoundTripsToTheUnit) {
  const MapPath example{{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
  EXPECT_EQ(encodedPathFromPath(example), "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
  EXPECT_EQ(encodedPathFromPath(MapPath()), "");

  // Most of these have six decimals while the text keeps five, so each may move by up to half a
  // unit, 0.000005: 55.676098 comes back as 55.67610 and 0.000004 as 0.
  const MapPath line{
      {55.676098, 12.568337}, {-33.868820, 151.209296}, {0.000004, -0.000006}, {89.99999, -180}};
  const auto decoded = pathFromEncodedPath(encodedPathFromPath(line).value());
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->count(), line.count());
  for (std::size_t i = 0; i < line.count(); ++i) {
    EXPECT_NEAR(decoded->coordinateAtIndex(i).latitude, line.coordinateAtIndex(i).latitude, 0.5e-5) << i;
    EXPECT_NEAR(decoded->coordinateAtIndex(i).longitude, line.coordinateAtIndex(i).longitude, 0.5e-5) << i;
  }
}

TEST(EncodedPath, CoordinatesOffTheGlobeHaveNoText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // 90.000001 would round to exactly 90 in the text's units, so the range has to be tested on the
  // coordinate before rounding. NaN needs care too, as it compares false with both bounds.
  const MapPath offTheGlobe[] = {
      MapPath{{0, 0}, {1e15, 0}},  // a vendor's answer that overflowed the integer units
      MapPath{{0, 0}, {0, -1e300}}, MapPath{{90.000001, 0}}, MapPath{{0, -180.000001}}, MapPath{{nan, 0}},
      MapPath{{0, infinity}},
  };
  for (const auto& path : offTheGlobe) {
    // The message prints the last coordinate, which is the faulty one in each path.
    EXPECT_FALSE(encodedPathFromPath(path)) << path.coordinateAtIndex(path.count() - 1).latitude << ", "
                                            << path.coordinateAtIndex(path.count() - 1).longitude;
  }
  // The limits themselves are still on the globe, in latitude and in longitude.
  EXPECT_TRUE(encodedPathFromPath(MapPath{{-90, -180}, {90, 180}}));
}
