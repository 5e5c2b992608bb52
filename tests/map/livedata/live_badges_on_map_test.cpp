// Live data on the map end to end: a real mosquitto broker over TLS and the sample
// venue's loopback live REST service. With live data enabled the control subscribes the
// floor in view; messages published for a room on it put a badge on the room's marker
// icon in the map's picture (its colour at the icon's bottom-left corner, its white
// symbol on it), a newer message changes the badge, turning live data off takes every
// badge off the map and out of the rule manager, and a camera move away gives up the
// floor's topic, after which the manager stops once its delay has passed.
#include <gtest/gtest.h>

#include "map/markers/HXLocationMarkerManager.h"
#include "platform/graphics/main_screen.h"
#include "platform/graphics/png_codec.h"
#include "platform/mapkit/map_renderer.h"
#include "tests/map/livedata/map_live_data_fixture.h"
#include "tests/support/mqtt_test_publisher.h"
#include "tests/support/pixel_probe.h"

namespace corvella::testing {
namespace {

const platform::Color kBackground = platform::Color::fromHexString("#E8E6E1");
const platform::Color kPlainBadge = platform::Color::fromHexString("#1E2025");
const platform::Color kTakenBadge = platform::Color::fromHexString("#DE1B1B");
const platform::Color kWhite(1, 1, 1);
constexpr int kTolerance = 24;
// The screen of a phone: the sample's icons are drawn at this scale.
constexpr double kScreenScale = 2;
// A badge covers well over this many pixels of its quarter of the icon.
constexpr int kBadgePixels = 120;

class LiveBadgesOnMap : public MapLiveDataTest {
 protected:
  std::string roomId() const { return *room->locationId(); }
  // The topic a message about the room is published on: its venue, building, floor and
  // room levels as the live-data service fills them.
  std::string roomTopic(const std::string& type) const {
    return dataset() + "/" + venueId + "/NEX/" + kFloorId + "/" + roomId() + "/" + roomId() + "/" + type;
  }
  std::string message(int second, const nlohmann::json& properties) const {
    return nlohmann::json{{"id", roomId()},
                          {"timestamp", platform::iso8601String(platform::ManualClock::defaultStart() +
                                                                std::chrono::seconds(second))},
                          {"properties", properties}}
        .dump();
  }
  std::string floorTopic(const std::optional<std::string>& type) const {
    return type ? dataset() + "/+/+/" + kFloorId + "/+/+/" + *type : dataset() + "/+/+/" + kFloorId + "/#";
  }

  // The room's marker on the map, with the icon of its rule loaded.
  std::shared_ptr<platform::Marker> roomMarker() const {
    const auto markers = control->markerMngr()->markers();
    const auto found = markers.find(roomId());
    if (found == markers.end() || found->second->map() != map || !found->second->icon()) return nullptr;
    const auto rule = control->getEffectiveDisplayRuleForLocation(*room);
    return rule && rule->icon() ? found->second : nullptr;
  }
  // The map as an application saves it: PNG, read back.
  std::shared_ptr<platform::Image> picture() const {
    const auto png = platform::renderMapPng(*map, {.scale = 0, .backgroundColor = kBackground});
    return png ? platform::decodePng(*png, kScreenScale, nullptr) : nullptr;
  }
  // Where the room's icon lies in the picture: at the left of its marker image,
  // vertically centred, of its rule's icon size.
  platform::Rect iconBox() const {
    const auto marker = roomMarker();
    if (!marker) return {};
    const auto image = marker->icon()->size();
    const auto at = map->projection().pointForCoordinate(marker->position());
    const auto anchor = marker->groundAnchor();
    const auto size = control->getEffectiveDisplayRuleForLocation(*room)->iconSize();
    return {
        {at.x - anchor.x * image.width, at.y - anchor.y * image.height + (image.height - size.height) / 2},
        {size.width, size.height}};
  }
  // The pixels of the colour in one quarter of the room's icon (the picture is drawn at
  // the screen's scale).
  enum class Quarter { BottomLeft, TopRight };
  int pixelsInIcon(const platform::Image& image, Quarter quarter, const platform::Color& color) const {
    const auto box = iconBox();
    const double left = box.origin.x + (quarter == Quarter::TopRight ? box.size.width / 2 : 0);
    const double top = box.origin.y + (quarter == Quarter::BottomLeft ? box.size.height / 2 : 0);
    int count = 0;
    for (int y = int(top * kScreenScale); y < int((top + box.size.height / 2) * kScreenScale); ++y)
      for (int x = int(left * kScreenScale); x < int((left + box.size.width / 2) * kScreenScale); ++x)
        if (colorMatches(pixelAt(image, x, y), color, kTolerance)) ++count;
    return count;
  }
  bool badgeShows(const platform::Color& color) {
    const auto image = roomMarker() ? picture() : nullptr;
    return image && pixelsInIcon(*image, Quarter::BottomLeft, color) > kBadgePixels;
  }
};

TEST_F(LiveBadgesOnMap, BadgesFollowTheMessagesAndLeaveWithLiveData) {
  ASSERT_TRUE(platform::MainScreen::setScale(kScreenScale));
  // The room's own marker, not a cluster's count badge, stands where the probes look.
  HXMapControl::setLocationClusteringEnabled(false);
  startLiveData({"occupancy", "availability"});
  makeReadyControl(room->geometry()->getCoordinate(), 20, {"availability", "occupancy"});
  // Every active type enabled: one topic without a type covers the floor in view.
  ASSERT_TRUE(advanceUntil([&] {
    return confirmedTopics() == std::vector<std::string>{floorTopic(std::nullopt)} &&
           manager->readyForLiveUpdates();
  })) << ::testing::PrintToString(managerTopics());
  EXPECT_EQ(topicTexts(control->liveSubscriptions()), std::vector<std::string>{floorTopic(std::nullopt)});
  ASSERT_TRUE(advanceUntil([&] { return roomMarker() != nullptr; })) << "the room's marker with its icon";
  const auto before = picture();
  ASSERT_TRUE(before);
  for (const auto& color : {kPlainBadge, kTakenBadge})
    EXPECT_LE(pixelsInIcon(*before, Quarter::BottomLeft, color), kBadgePixels / 3) << "no badge yet";

  MqttTestPublisher publisher(broker);
  ASSERT_TRUE(publisher.connected());
  publisher.publish(roomTopic("occupancy"), message(10, {{"nrOfPeople", 3}}), 2);
  ASSERT_TRUE(advanceUntil([&] { return badgeShows(kPlainBadge); })) << "the people count's badge";
  auto image = picture();
  EXPECT_GT(pixelsInIcon(*image, Quarter::BottomLeft, kWhite), 10) << "its white symbol";
  EXPECT_LE(pixelsInIcon(*image, Quarter::TopRight, kPlainBadge), kBadgePixels / 3) << "only at its corner";
  const auto firstRule = control->liveDisplayRuleForLocationId(roomId());
  ASSERT_TRUE(firstRule);
  EXPECT_EQ(control->getEffectiveDisplayRuleForLocation(*room), firstRule);

  // Taken with 3 people there: the values agree, a cross on red.
  publisher.publish(roomTopic("availability"), message(20, {{"available", false}}), 2);
  ASSERT_TRUE(advanceUntil([&] { return badgeShows(kTakenBadge); })) << "the newer message's badge";
  image = picture();
  EXPECT_LE(pixelsInIcon(*image, Quarter::BottomLeft, kPlainBadge), kBadgePixels / 3)
      << "the old badge is gone";
  EXPECT_GT(pixelsInIcon(*image, Quarter::BottomLeft, kWhite), 10);
  const auto secondRule = control->liveDisplayRuleForLocationId(roomId());
  EXPECT_NE(secondRule, firstRule);

  control->disableLiveData();
  ASSERT_TRUE(advanceUntil([&] {
    const auto shown = roomMarker() ? picture() : nullptr;
    return shown && pixelsInIcon(*shown, Quarter::BottomLeft, kTakenBadge) <= kBadgePixels / 3 &&
           pixelsInIcon(*shown, Quarter::BottomLeft, kPlainBadge) <= kBadgePixels / 3;
  })) << "the next picture shows no badge";
  const auto rule = control->getEffectiveDisplayRuleForLocation(*room);
  EXPECT_NE(rule, secondRule);
  EXPECT_EQ(rule->name(), "MeetingRoom") << "the rule manager holds no live rule for the room";
  EXPECT_TRUE(control->liveSubscriptions().empty());
  EXPECT_TRUE(advanceUntil([&] { return managerTopics().empty(); })) << "the floor's topic is given up";
}

TEST_F(LiveBadgesOnMap, ACameraMoveGivesUpWhatLeftTheViewAndTheManagerStopsAfterItsDelay) {
  startLiveData({"occupancy", "count"});
  makeReadyControl(room->geometry()->getCoordinate(), 20, {"occupancy"});
  ASSERT_TRUE(advanceUntil([&] {
    return confirmedTopics() == std::vector<std::string>{floorTopic("occupancy")};
  })) << ::testing::PrintToString(managerTopics());

  map->setCamera({{10, 10}, 20});
  ASSERT_TRUE(advanceUntil([&] { return control->liveSubscriptions().empty() && managerTopics().empty(); }));
  EXPECT_EQ(manager->state(), HXSubscriptionStateConnected);
  platform.advance(HXLiveDataManager::kStopDelay - std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(manager->state(), HXSubscriptionStateConnected) << "still within the manager's delay";
  platform.advance(std::chrono::seconds(2));
  EXPECT_TRUE(platform.runMainUntil([&] { return manager->state() != HXSubscriptionStateConnected; }))
      << "stopped once the delay passed";
}

}  // namespace
}  // namespace corvella::testing
