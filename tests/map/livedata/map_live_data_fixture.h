#pragma once
// What the tests of live data on the map share: the live-data fixture (the sample venue's
// loopback backend with its live REST service, the default source loaded) over a real
// mosquitto broker with TLS, a floor location for the ground floor of the building "NEX"
// added to the sample's locations (the sample has none, and only floors and outdoor
// points of interest get topics of their own), and a map control on a headless map view.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Private/testing/HXTestHooks.h"
#include "map/control/HXMapControl.h"
#include "platform/mapkit/map_view.h"
#include "platform/storage/bundle.h"
#include "tests/data/livedata/live_data_fixture.h"
#include "tests/map/fresh_map_state.h"
#include "tests/support/mqtt_test_broker.h"

namespace corvella::testing {

class MapLiveDataTest : public LiveDataTest {
 public:
  static constexpr platform::Size kMapSize{400, 600};
  static constexpr char kFloorId[] = "f10000000000000000000000000000f0";

 protected:
  void SetUp() override {
    addGroundFloorLocation();
    LiveDataTest::SetUp();
    if (HasFatalFailure()) return;
    startFromFreshMapState();
    ASSERT_TRUE(broker.running());
    useBroker(broker);
    for (const auto& location : source->getLocations()) {
      if (location->locationId() == kFloorId) floorLocation = location;
      if (!room && location->type() == "MeetingRoom" && location->building() == "NEX" &&
          location->floor() == 0)
        room = location;
    }
    ASSERT_TRUE(floorLocation);
    ASSERT_TRUE(room);
  }
  void TearDown() override {
    control.reset();
    LiveDataTest::TearDown();
    resetMapControlClassStateForTesting();
    platform::Bundle::resetBundles();
  }

  // The live-data manager, once it knows the active domain types `active`.
  void startLiveData(std::vector<std::string> active) {
    {
      std::lock_guard lock(live->mutex);
      live->activeTypes = std::move(active);
    }
    manager = HXLiveDataManager::sharedInstance();
    ASSERT_TRUE(platform.runMainUntil([&] { return manager->domainTypesForCurrentDataset().has_value(); }));
  }
  // A control on a map looking at `target` from `zoom`, its content ready.
  void makeReadyControl(const platform::LocationCoordinate& target, float zoom,
                        const std::vector<std::string>& enabled) {
    map = platform::MapView::create({{0, 0}, kMapSize}, {target, zoom});
    control = HXMapControl::initWithMap(map);
    for (const auto& type : enabled) control->enableLiveData(type);
    ASSERT_TRUE(advanceUntil([&] { return control->mapContentReady(); })) << "content ready";
  }
  // Lets the platform clock run in steps of 100 ms, waiting up to 100 ms of real time in
  // each for what comes from outside (the broker, HTTP), until done() holds; false when it
  // still does not after `limit` of platform time.
  bool advanceUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    for (auto waited = std::chrono::milliseconds(0); waited <= limit; waited += kStep) {
      if (platform.runMainUntil(done, std::chrono::milliseconds(100))) return true;
      platform.advance(kStep);
    }
    return done();
  }
  std::vector<std::string> topicTexts(const HXMapControl::LiveTopics& topics) const {
    std::vector<std::string> texts;
    for (const auto& topic : topics) texts.push_back(topic->topicString());
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  std::vector<std::string> managerTopics() const { return topicTexts(manager->allTopics()); }
  std::vector<std::string> confirmedTopics() const { return topicTexts(manager->subscriptions()); }

  static constexpr std::chrono::milliseconds kStep{100};
  MqttTestBroker broker;
  std::shared_ptr<HXLiveDataManager> manager;
  std::shared_ptr<platform::MapView> map;
  std::shared_ptr<HXMapControl> control;
  std::shared_ptr<HXLocation> floorLocation;
  // A meeting room on the ground floor of "NEX".
  std::shared_ptr<HXLocation> room;

 private:
  // The floor location covers every location of the ground floor of "NEX".
  void addGroundFloorLocation() {
    auto locations = nlohmann::json::parse(*backend->content(backend->syncUrl("locations", "en")));
    double west = 180, east = -180, south = 90, north = -90;
    for (const auto& feature : locations) {
      const auto properties = feature.value("properties", nlohmann::json::object());
      if (properties.value("building", "") != "NEX" || properties.value("floor", -99) != 0) continue;
      const auto box = feature.value("geometry", nlohmann::json::object()).value("bbox", nlohmann::json());
      if (!box.is_array() || box.size() < 4) continue;
      west = std::min(west, box[0].get<double>());
      south = std::min(south, box[1].get<double>());
      east = std::max(east, box[2].get<double>());
      north = std::max(north, box[3].get<double>());
    }
    ASSERT_LT(west, east);
    locations.push_back(
        {{"type", "Feature"},
         {"id", kFloorId},
         {"geometry",
          {{"type", "Polygon"},
           {"bbox", {west, south, east, north}},
           {"coordinates", {{{west, south}, {east, south}, {east, north}, {west, north}, {west, south}}}}}},
         {"properties",
          {{"name", "NEX ground floor"},
           {"locationType", "floor"},
           {"type", "Floor"},
           {"building", "NEX"},
           {"venue", "molleacampus"},
           {"floor", 0},
           {"floorName", "0"},
           {"aliases", nlohmann::json::array()},
           {"anchor", {{"type", "Point"}, {"coordinates", {(west + east) / 2, (south + north) / 2}}}}}}});
    backend->changeContent("/sync/locations", locations.dump(),
                           std::chrono::sys_seconds(std::chrono::hours(500000)));
  }
};

}  // namespace corvella::testing
