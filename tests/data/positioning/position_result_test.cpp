// Position results: reading the wireless positioning service's messages (a table of
// messages and what each gives), the named values of a position and their defaults, and a
// result read from JSON by property name.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "Public/data/positioning/HXPositionResult.h"
#include "Public/data/text/HXDateText.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

constexpr char kNow[] = "2026-03-01T12:00:00.000Z";

class PositionResultTest : public ::testing::Test {
 protected:
  // The clock is set to kNow so that ages come out as exact numbers.
  void SetUp() override { platform.clock().setWall(*hx_fromUtcIso8601(kNow)); }
  TestPlatform platform;
};

struct WirelessCase {
  const char* name;
  const char* message;
  double lat;
  double lng;
  double floor;
  // nullopt means that the property is missing altogether, which is not the same as a probability
  // of 0.
  std::optional<double> probability;  // metres, to 3 decimals
  std::optional<std::int64_t> age;
};

TEST_F(PositionResultTest, AWirelessMessageGivesPointFloorProbabilityAndAge) {
  // Ages are whole seconds before kNow with the fraction dropped: 11:59:10.250 is 49.75 seconds
  // earlier and gives 49. Floors lose their fraction towards zero, so -1.5 gives -1 and not -2,
  // and 1e12 is held at 2147483647. A field of the wrong kind is passed over without spoiling the
  // rest of the message.
  const WirelessCase cases[] = {
      {"all fields", R"({"latitude":55.7,"longitude":12.5,"floorIndex":"2","confidenceFactor":10})", 55.7,
       12.5, 2, 2.155, std::nullopt},
      {"floor as a number", R"({"latitude":1,"longitude":2,"floorIndex":2})", 1, 2, 2, std::nullopt,
       std::nullopt},
      {"fractional floor number: its whole part", R"({"floorIndex":-1.5})", 0, 0, -1, std::nullopt,
       std::nullopt},
      {"numeric text with trailing characters: its leading integer", R"({"floorIndex":" 3rd"})", 0, 0, 3,
       std::nullopt, std::nullopt},
      {"floor text without a number", R"({"floorIndex":"ground"})", 0, 0, 0, std::nullopt, std::nullopt},
      {"floor of another kind", R"({"floorIndex":true})", 0, 0, 0, std::nullopt, std::nullopt},
      {"floor beyond 32 bits is held at the end", R"({"floorIndex":1e12})", 0, 0, 2147483647, std::nullopt,
       std::nullopt},
      {"coordinates as text are not taken", R"({"latitude":"55.7","longitude":"12.5"})", 0, 0, 0,
       std::nullopt, std::nullopt},
      {"confidence as text gives no probability", R"({"confidenceFactor":"10"})", 0, 0, 0, std::nullopt,
       std::nullopt},
      {"timestamp in the past", R"({"timestamp":"2026-03-01T11:59:10.250Z"})", 0, 0, 0, std::nullopt, 49},
      {"timestamp without fraction", R"({"timestamp":"2026-03-01T11:58:00Z"})", 0, 0, 0, std::nullopt, 120},
      {"timestamp ahead of this clock: a negative age", R"({"timestamp":"2026-03-01T12:00:30.000Z"})", 0, 0,
       0, std::nullopt, -30},
      {"timestamp that does not parse", R"({"timestamp":"yesterday"})", 0, 0, 0, std::nullopt, std::nullopt},
      {"empty object", "{}", 0, 0, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = HXPositionResult::initWithWirelessPositionData(c.message);
    ASSERT_TRUE(result);
    // Even an empty message gives a geometry, at 0, 0 on floor 0.
    ASSERT_TRUE(result->geometry());
    EXPECT_DOUBLE_EQ(result->geometry()->lat(), c.lat);
    EXPECT_DOUBLE_EQ(result->geometry()->lng(), c.lng);
    EXPECT_EQ(result->getFloor(), c.floor);
    EXPECT_FALSE(result->headingAvailable());
    // getProbability gives 0 for a missing value as well, so only the look into the properties
    // tells the two apart.
    EXPECT_EQ(result->properties().contains("probability"), c.probability.has_value());
    EXPECT_NEAR(result->getProbability(), c.probability.value_or(0), 0.0005);
    EXPECT_EQ(result->getAge(), c.age);
  }
}

TEST_F(PositionResultTest, BytesThatAreNoJsonObjectGiveNoResult) {
  // The last three are valid JSON but not objects, and are refused just like broken text. An
  // object without any known field is accepted, as the "{}" row of the table above shows.
  for (const char* bytes : {"", "not json", "{\"latitude\":", "[1,2]", "42", "\"text\""}) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(HXPositionResult::initWithWirelessPositionData(bytes));
  }
}

TEST_F(PositionResultTest, NamedValuesHaveTheirDefaultsAndTheFloorFallsBackToTheGeometry) {
  HXPositionResult result;
  // A result made by hand says that it has a heading, while one read from a wireless message says
  // that it has none.
  EXPECT_TRUE(result.headingAvailable());
  EXPECT_TRUE(result.properties().empty());
  EXPECT_EQ(result.getHeadingDegrees(), 0.0);
  EXPECT_EQ(result.getProbability(), 0.0);
  // A missing roundtrip is NaN rather than 0. NaN is not equal even to itself, so it needs isnan.
  EXPECT_TRUE(std::isnan(result.getRoundtrip()));
  EXPECT_EQ(result.getAge(), std::nullopt);
  EXPECT_EQ(result.getFloor(), std::nullopt);

  result.setGeometry(std::make_shared<HXPoint>(55.7, 12.5));
  EXPECT_EQ(result.getFloor(), std::nullopt);  // two coordinate values: no floor
  result.setGeometry(std::make_shared<HXPoint>(55.7, 12.5, 3));
  EXPECT_EQ(result.getFloor(), 3.0);
  // A floor among the properties wins over the third coordinate of the geometry, so 4 replaces 3.
  result.properties()["floor"] = 4;
  EXPECT_EQ(result.getFloor(), 4.0);

  result.setHeadingDegrees(90.5);
  result.setProbability(4.25);
  result.properties()["roundtrip"] = 120;
  // An age stored as text is read as a number too.
  result.properties()["age"] = "7";
  EXPECT_EQ(result.getHeadingDegrees(), 90.5);
  EXPECT_EQ(result.getProbability(), 4.25);
  EXPECT_EQ(result.getRoundtrip(), 120.0);
  EXPECT_EQ(result.getAge(), 7);
}

TEST_F(PositionResultTest, AResultIsReadFromJsonByPropertyName) {
  HXError error;
  // The coordinates are longitude, latitude and floor, in that order. There is no floor among the
  // properties, so getFloor takes the 1 from the geometry. The heading's key is written in lower
  // case throughout.
  auto result = corvella::platform::readJsonRecord<HXPositionResult>(
      nlohmann::json::parse(
          R"({"geometry":{"type":"Point","coordinates":[12.5,55.7,1]},"headingAvailable":false,
                              "properties":{"headingdegrees":45,"probability":3},"type":"gps"})"),
      &error);
  ASSERT_TRUE(result) << error.description();
  EXPECT_DOUBLE_EQ(result->geometry()->lat(), 55.7);
  EXPECT_EQ(result->getFloor(), 1.0);
  EXPECT_FALSE(result->headingAvailable());
  EXPECT_EQ(result->getHeadingDegrees(), 45.0);
  EXPECT_EQ(result->getProbability(), 3.0);
  EXPECT_EQ(result->type(), "gps");
  // Properties must be an object; an array makes the whole record unreadable instead of leaving it
  // without properties.
  EXPECT_FALSE(
      corvella::platform::readJsonRecord<HXPositionResult>(nlohmann::json::parse(R"({"properties":[1]})")));
}

}  // namespace
}  // namespace corvella::testing
