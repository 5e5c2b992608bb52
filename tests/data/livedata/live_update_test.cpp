// Live updates: decoding a message into the record of its domain type, the values read
// from it, the order of timestamps, and what a location takes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/LiveData/HXAvailabilityLiveUpdate.h"
#include "Public/data/LiveData/HXCO2LiveUpdate.h"
#include "Public/data/LiveData/HXCountLiveUpdate.h"
#include "Public/data/LiveData/HXHumidity.h"
#include "Public/data/LiveData/HXHumidityLiveUpdate.h"
#include "Public/data/LiveData/HXOccupancyLiveUpdate.h"
#include "Public/data/LiveData/HXPositionLiveUpdate.h"
#include "Public/data/LiveData/HXTemperatureLiveUpdate.h"
#include "Public/data/records/HXLocation.h"

namespace corvella {
namespace {

// The data-set level shared by every topic text here.
const std::string D = "5f3c8e1a9b2d4c6e8f0a1b2c";

// All seven levels are set, with the domain type last, since that level selects the record class a
// message is decoded into.
std::string topicOf(const std::string& type) { return D + "/V/B/F/R/L1/" + type; }

// Passes the topic text separately, so the messages in these tests need no "topic" key. The result
// is null when the message or the topic is refused.
std::shared_ptr<HXLiveUpdate> make(const nlohmann::json& message, const std::string& type) {
  return HXLiveUpdate::liveUpdateWithDictionary(message, topicOf(type));
}

TEST(LiveUpdate, DecodesTheMessageIntoTheRecordOfItsDomainType) {
  const nlohmann::json message = {{"id", "L1"},
                                  {"timestamp", "2026-01-01T12:00:00Z"},
                                  {"properties", {{"nrOfPeople", 3}, {"capacity", 10}}}};
  // The checked cast gives null for any other class, so this also proves which record the
  // "occupancy" level selected.
  auto occupancy = std::dynamic_pointer_cast<HXOccupancyLiveUpdate>(make(message, "occupancy"));
  ASSERT_TRUE(occupancy);
  EXPECT_EQ(occupancy->itemId(), "L1");
  EXPECT_EQ(occupancy->numberOfPeople(), 3);
  EXPECT_EQ(occupancy->capacity(), 10);
  // The message has no such key; a missing text reads as empty rather than failing the decode.
  EXPECT_EQ(occupancy->originSourceId(), "");
  EXPECT_EQ(occupancy->timestamp(), "2026-01-01T12:00:00Z");
  EXPECT_EQ(occupancy->topic()->topicString(), topicOf("occupancy"));
  EXPECT_EQ(occupancy->getLiveValueForKey("capacity"), nlohmann::json(10));
  // A missing key gives no value at all, which callers can tell apart from a value of 0 or an
  // empty text.
  EXPECT_EQ(occupancy->getLiveValueForKey("absent"), std::nullopt);

  auto plain = make(message, "windspeed");
  ASSERT_TRUE(plain);
  // A domain type with no record class of its own still gives an update. Comparing typeid demands
  // exactly the base class, where a cast would accept a derived one too.
  EXPECT_EQ(typeid(*plain), typeid(HXLiveUpdate));
  // Without a topic text the message's own "topic" names it.
  nlohmann::json withTopic = message;
  withTopic["topic"] = topicOf("count");
  EXPECT_TRUE(
      std::dynamic_pointer_cast<HXCountLiveUpdate>(HXLiveUpdate::liveUpdateWithDictionary(withTopic, {})));
  // With neither a topic text nor a "topic" key the message is still decoded, as the base class.
  EXPECT_EQ(typeid(*HXLiveUpdate::liveUpdateWithDictionary(message, {})), typeid(HXLiveUpdate));
}

TEST(LiveUpdate, MistypedKeysGiveDefaultsAndOtherValuesNoUpdate) {
  // The id is a number, the timestamp a boolean and the properties an array. Each falls back to
  // its own default, and the array becomes an empty object so that later lookups by key still
  // work.
  auto update = make({{"id", 7}, {"timestamp", false}, {"properties", nlohmann::json::array({1})}}, "count");
  ASSERT_TRUE(update);
  EXPECT_EQ(update->itemId(), "");
  EXPECT_EQ(update->timestamp(), "");
  EXPECT_TRUE(update->properties().is_object());
  EXPECT_TRUE(update->properties().empty());
  // The static cast is unchecked and holds only because the "count" topic selects this class. With
  // no properties left, the count reads as 0.
  EXPECT_EQ(std::static_pointer_cast<HXCountLiveUpdate>(update)->count(), 0);
  // A message that is not a JSON object has no keys to default, so the result is null instead of
  // an empty update.
  EXPECT_FALSE(make(nlohmann::json::array(), "count"));
  EXPECT_FALSE(make(42, "count"));
  // A topic that a message names is read like any other: no widened or redirected topic.
  EXPECT_FALSE(HXLiveUpdate::liveUpdateWithDictionary({{"id", "L1"}}, D + "/V/B+/F/R/L1/count"));
  // The empty level between the two slashes makes the message's own topic invalid, and that
  // refuses the whole update even though its id is fine.
  EXPECT_FALSE(HXLiveUpdate::liveUpdateWithDictionary({{"id", "L1"}, {"topic", D + "//x"}}, {}));
}

TEST(LiveUpdate, EachDomainTypeReadsItsValues) {
  // The text "true" counts as true, and a missing key reads as not available.
  auto availability = std::static_pointer_cast<HXAvailabilityLiveUpdate>(
      make({{"properties", {{"available", "true"}}}}, "availability"));
  EXPECT_TRUE(availability->available());
  EXPECT_FALSE(
      std::static_pointer_cast<HXAvailabilityLiveUpdate>(make(nlohmann::json::object(), "availability"))
          ->available());

  // The longitude is given as text to show that both forms of a number end up as the same double.
  auto position = std::static_pointer_cast<HXPositionLiveUpdate>(
      make({{"properties", {{"coordinates", {{"latitude", 55.1}, {"longitude", "12.2"}}}, {"floor", 3}}}},
           "position"));
  EXPECT_DOUBLE_EQ(position->position().latitude, 55.1);
  EXPECT_DOUBLE_EQ(position->position().longitude, 12.2);
  EXPECT_EQ(position->floor(), 3);
  // Missing coordinates give 0, 0, which looks the same as a real position there.
  const auto nowhere =
      std::static_pointer_cast<HXPositionLiveUpdate>(make(nlohmann::json::object(), "position"))->position();
  EXPECT_EQ(nowhere.latitude, 0.0);
  EXPECT_EQ(nowhere.longitude, 0.0);

  auto temperature = std::static_pointer_cast<HXTemperatureLiveUpdate>(
      make({{"properties", {{"temperature", 293.15}}}}, "temperature"));
  // The number is carried over unconverted and labelled kelvin, so 293.15 stays 293.15.
  EXPECT_DOUBLE_EQ(temperature->temperature().value, 293.15);
  EXPECT_EQ(temperature->temperature().unit, platform::MeasurementUnit::kelvin());
  auto co2 = std::static_pointer_cast<HXCO2LiveUpdate>(make({{"properties", {{"co2Level", 412.9}}}}, "co2"));
  EXPECT_DOUBLE_EQ(co2->co2Level().value, 412.9);
  EXPECT_EQ(co2->co2Level().unit.symbol, "ppm");
  auto humidity = std::static_pointer_cast<HXHumidityLiveUpdate>(
      make({{"properties", {{"relativeHumidity", 45}}}}, "humidity"));
  EXPECT_DOUBLE_EQ(humidity->relativeHumidity().value, 45.0);
  EXPECT_EQ(humidity->relativeHumidity().unit.symbol, "RH");
  EXPECT_EQ(HXHumidity::baseUnit(), HXHumidity::relativeHumidity());

  // Integers held to the 32-bit range, numbers given as text read.
  auto count =
      std::static_pointer_cast<HXCountLiveUpdate>(make({{"properties", {{"count", 1e12}}}}, "count"));
  // 1e12 does not fit in 32 bits and is held at the largest value, 2147483647, instead of wrapping
  // round.
  EXPECT_EQ(count->count(), 2147483647);
  // Reading stops at the first character that is not part of the number, so "17 people" gives 17.
  count =
      std::static_pointer_cast<HXCountLiveUpdate>(make({{"properties", {{"count", "17 people"}}}}, "count"));
  EXPECT_EQ(count->count(), 17);
}

// Instants are compared, not texts: "…:00Z" is older than "…:00.5Z", though it sorts
// after it as text ('Z' > '.').
TEST(LiveUpdate, TimestampsCompareAsInstants) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // 13:00 at +01:00 is the same instant as 12:00Z, hence 0. The seven-digit fractions differ by
  // 100 nanoseconds, so microsecond precision would wrongly call them equal. A text that is no
  // timestamp, such as "" or "soon", comes before any real instant, and two such texts still get a
  // definite order: "b" after "a".
  for (const Case& c :
       {Case{"2026-01-01T12:00:00Z", "2026-01-01T12:00:00.5Z", -1},
        Case{"2026-01-01T12:00:00.5Z", "2026-01-01T12:00:00Z", 1},
        Case{"2026-01-01T13:00:00+01:00", "2026-01-01T12:00:00Z", 0},
        Case{"2026-01-01T12:00:00.1234567Z", "2026-01-01T12:00:00.1234568Z", -1}, Case{"b", "a", 1},
        Case{"", "2026-01-01T12:00:00Z", -1}, Case{"2026-01-01T12:00:00Z", "soon", 1}}) {
    EXPECT_EQ(HXLiveUpdate::compareTimestamps(c.a, c.b), c.order) << c.a << " vs " << c.b;
  }
}

TEST(LiveUpdate, ALocationKeepsTheNewestValuePerDomainType) {
  auto location = std::make_shared<HXLocation>();
  auto occupancy = [](const char* time, int people) {
    return make({{"id", "L1"}, {"timestamp", time}, {"properties", {{"nrOfPeople", people}}}}, "occupancy");
  };
  EXPECT_EQ(location->getLiveUpdateForDomainType("occupancy"), nullptr);
  EXPECT_EQ(location->getLiveValueForKey("nrOfPeople", "occupancy"), std::nullopt);
  // The four calls build on each other: .5 s is stored, 1 s replaces it, 0 s is refused, and the
  // second 1 s replaces the first. The value left is therefore 4, not 3.
  EXPECT_TRUE(location->assignLiveUpdate(occupancy("2026-01-01T12:00:00.5Z", 1)));
  EXPECT_TRUE(location->assignLiveUpdate(occupancy("2026-01-01T12:00:01Z", 2))) << "a newer time wins";
  EXPECT_FALSE(location->assignLiveUpdate(occupancy("2026-01-01T12:00:00Z", 3))) << "an older time loses";
  EXPECT_TRUE(location->assignLiveUpdate(occupancy("2026-01-01T12:00:01Z", 4))) << "an equal time replaces";
  EXPECT_EQ(location->getLiveValueForKey("nrOfPeople", "occupancy"), nlohmann::json(4));
  // This time is years older than the stored occupancy and is still taken, because it is compared
  // only with earlier "count" updates.
  EXPECT_TRUE(location->assignLiveUpdate(make({{"timestamp", "2020-01-01T00:00:00Z"}}, "count")))
      << "each domain type has its own value";
  // The topic stops at the location, the sixth level, so the domain type is open and there is no
  // key to store the update under.
  EXPECT_FALSE(
      location->assignLiveUpdate(HXLiveUpdate::liveUpdateWithDictionary({{"id", "L1"}}, D + "/V/B/F/R/L1")))
      << "an update without a domain type has no place";
}

TEST(LiveUpdate, APositionMovesTheLocation) {
  auto location = std::make_shared<HXLocation>();
  // Keeping this pointer until the end also keeps the old record alive, so a rebuilt one cannot
  // land at the same address and make the last check misleading.
  const auto stale = std::make_shared<CRCommon::Location>();
  location->setCrLocation(stale);
  // The message has no timestamp, yet it is taken because the location holds no earlier position
  // to compare it with.
  ASSERT_TRUE(location->assignLiveUpdate(
      make({{"id", "L1"},
            {"properties", {{"coordinates", {{"latitude", 55.1}, {"longitude", 12.2}}}, {"floor", 3}}}},
           "position")));
  const auto point = location->geometry();
  ASSERT_TRUE(point);
  EXPECT_DOUBLE_EQ(point->lat(), 55.1);
  EXPECT_DOUBLE_EQ(point->lng(), 12.2);
  // The floor of the update reaches both the point's z index and the location's own floor.
  EXPECT_EQ(point->zIndex(), 3);
  EXPECT_EQ(location->floor(), 3.0);
  // A position update also raises the priority to the largest 32-bit integer.
  EXPECT_EQ(location->priority(), 2147483647.0);
  EXPECT_NE(location->crLocation(), stale) << "the core record is rebuilt from the new position";
}

}  // namespace
}  // namespace corvella
