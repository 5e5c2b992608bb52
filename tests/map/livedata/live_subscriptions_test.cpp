// Which live topics the map control holds for the locations in view, and how badge builds
// of one location that finish out of order are settled. The control is asked directly
// with lists of locations, as its view updates ask it.
#include <gtest/gtest.h>

#include <atomic>

#include "Public/data/LiveData/HXLiveUpdate.h"
#include "map/livedata/HXLiveBadge.h"
#include "map/markers/HXBadgedIcon.h"
#include "platform/dispatch/semaphore.h"
#include "tests/map/livedata/map_live_data_fixture.h"

namespace corvella::testing {
namespace {

using Locations = HXMapControl::Locations;

class LiveSubscriptions : public MapLiveDataTest {
 protected:
  void SetUp() override {
    MapLiveDataTest::SetUp();
    if (HasFatalFailure()) return;
    startLiveData({"occupancy", "count"});
    makeReadyControl(room->geometry()->getCoordinate(), 20, {});
  }
  void enableOnly(const std::vector<std::string>& types) {
    control->disableLiveData();
    for (const auto& type : types) control->enableLiveData(type);
  }
  std::vector<std::string> topicsFor(const Locations& locations) {
    control->updateLiveSubscriptionsForLocations(locations);
    return topicTexts(control->liveSubscriptions());
  }
  // Points of interest outside any building, of a type whose rule shows them at zoom 20.
  Locations outdoorPoints(int count) const {
    Locations points;
    for (int i = 0; i < count; ++i) {
      points.push_back(HXLocation::fromJson(
          {{"type", "Feature"},
           {"id", "poi-" + std::to_string(i)},
           {"geometry", {{"type", "Point"}, {"coordinates", {12.5204, 55.7858}}}},
           {"properties",
            {{"name", "Kiosk"}, {"locationType", "poi"}, {"type", "MeetingRoom"}, {"floor", 0}}}}));
    }
    return points;
  }
  static std::shared_ptr<HXLocation> venueLocation(const std::string& id) {
    return HXLocation::fromJson(
        {{"type", "Feature"},
         {"id", id},
         {"geometry", {{"type", "Point"}, {"coordinates", {12.5204, 55.7858}}}},
         {"properties", {{"name", "Campus"}, {"locationType", "venue"}, {"type", "VENUE"}}}});
  }
  std::string floorTopic(const std::string& levels) const { return dataset() + "/+/+/" + kFloorId + levels; }
};

TEST_F(LiveSubscriptions, EnabledAndActiveTypesAreComparedAsSets) {
  struct Case {
    std::vector<std::string> enabled;
    std::vector<std::string> topics;
  };
  const std::vector<Case> cases{
      {{"count", "occupancy"}, {floorTopic("/#")}},
      // As many types as are active, but not the same ones: one topic per enabled type.
      {{"co2", "occupancy"}, {floorTopic("/+/+/co2"), floorTopic("/+/+/occupancy")}},
      {{"occupancy"}, {floorTopic("/+/+/occupancy")}},
  };
  for (const auto& c : cases) {
    enableOnly(c.enabled);
    // Rooms never get topics of their own; the floor covers them.
    EXPECT_EQ(topicsFor({floorLocation, room}), c.topics) << ::testing::PrintToString(c.enabled);
  }
}

TEST_F(LiveSubscriptions, AHundredCandidatesShareOneVenueTopicPerType) {
  enableOnly({"occupancy"});
  const auto typed = [&](const std::string& venue) { return dataset() + "/" + venue + "/+/+/+/+/occupancy"; };
  auto ninetyNine = outdoorPoints(99);
  auto topics = topicsFor(ninetyNine);
  ASSERT_EQ(topics.size(), 99u) << "a topic per point of interest";
  EXPECT_EQ(topics.front(), dataset() + "/+/+/+/+/poi-0/occupancy");

  auto hundred = outdoorPoints(100);
  hundred.push_back(venueLocation("venue-in-view"));
  EXPECT_EQ(topicsFor(hundred), std::vector<std::string>{typed("venue-in-view")});

  // No venue among them: the current venue's topic, not nothing.
  ASSERT_TRUE(control->currentBuilding());
  const auto current = control->currentBuilding()->venueId();
  ASSERT_TRUE(current);
  EXPECT_EQ(topicsFor(outdoorPoints(100)), std::vector<std::string>{typed(*current)});
  EXPECT_TRUE(advanceUntil([&] { return managerTopics() == std::vector<std::string>{typed(*current)}; }))
      << "the manager holds the venue's topic alone: " << ::testing::PrintToString(managerTopics());
}

// Calls the handler's first batch back only once the test lets it go.
class HeldHandler : public HXMappedLocationUpdateHandler {
 public:
  void willUpdateLocationsOnMap(const std::vector<std::shared_ptr<HXLocation>>&) override {
    if (calls.fetch_add(1) != 0) return;
    entered.signal();
    released.wait(std::chrono::seconds(60));
    firstReturned = true;
  }
  std::atomic<int> calls{0};
  std::atomic<bool> firstReturned{false};
  platform::Semaphore entered;
  platform::Semaphore released;
};

TEST_F(LiveSubscriptions, ABadgeBuildFinishingAfterANewerOneIsDropped) {
  const auto handler = std::make_shared<HeldHandler>();
  control->enableLiveData("occupancy");
  control->enableLiveData("count", handler);
  const auto assign = [&](const std::string& type, int second, const nlohmann::json& properties) {
    const auto update = HXLiveUpdate::liveUpdateWithDictionary(
        {{"id", *room->locationId()},
         {"timestamp",
          platform::iso8601String(platform::ManualClock::defaultStart() + std::chrono::seconds(second))},
         {"properties", properties}},
        "d/v/b/f/r/" + *room->locationId() + "/" + type);
    ASSERT_TRUE(room->assignLiveUpdate(update));
  };
  const auto icon = control->getEffectiveDisplayRuleForLocation(*room)->icon();
  const auto badgeOf = [&](int people) {
    return HXBadgedIcon::badgedIconWithConfig(
        HXLiveBadge{HXLiveBadge::peopleCountString(people), platform::Color::fromHexString("#1E2025")}
            .configurationFor(icon));
  };
  assign("count", 1, {{"count", 1}});
  assign("occupancy", 1, {{"nrOfPeople", 3}});
  control->updateLiveAppearanceForLocations({room});
  ASSERT_TRUE(handler->entered.wait(std::chrono::seconds(60))) << "the first build holds in the handler";

  assign("occupancy", 2, {{"nrOfPeople", 5}});
  control->updateLiveAppearanceForLocations({room});
  ASSERT_TRUE(platform.runMainUntil([&] {
    const auto rule = control->liveDisplayRuleForLocationId(*room->locationId());
    return rule && rule->icon() == badgeOf(5);
  })) << "the second build's badge";

  handler->released.signal();
  // Once the handler returned, the first build posts its result; settling lets it land.
  ASSERT_TRUE(platform.runMainUntil([&] { return handler->firstReturned.load(); }));
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(control->liveDisplayRuleForLocationId(*room->locationId())->icon(), badgeOf(5))
      << "the first build finished last and is dropped";
  EXPECT_EQ(control->getEffectiveDisplayRuleForLocation(*room),
            control->liveDisplayRuleForLocationId(*room->locationId()));
}

}  // namespace
}  // namespace corvella::testing
