#pragma once
// What the map control's tests share: the entry-class fixture (the sample venue's loopback
// backend as the SDK's backend, a reachability source the test controls, a new process's
// entry class), the map control's class-level state forgotten, a headless map view and a
// delegate recording what the control tells it.
#include <chrono>
#include <memory>
#include <vector>

#include "Private/testing/HXTestHooks.h"
#include "map/control/HXMapControl.h"
#include "platform/mapkit/map_view.h"
#include "platform/storage/bundle.h"
#include "tests/data/entry/corvella_fixture.h"
#include "tests/map/fresh_map_state.h"

namespace corvella::testing {

class RecordingMapControlDelegate : public HXMapControlDelegate {
 public:
  bool implements(Operation operation) const override {
    return operation == Operation::MapContentReady || operation == Operation::OnError;
  }
  void mapContentReady() override { ++readyCalls; }
  void onError(const HXError& error) override { errors.push_back(error); }

  int readyCalls = 0;
  std::vector<HXError> errors;
};

// The application's own map-view delegate: what reaches it through the control's.
class ForwardedCalls : public platform::MapViewDelegate {
 public:
  bool implements(Operation operation) const override {
    return operation == Operation::DidTapAtCoordinate || operation == Operation::IdleAtCameraPosition ||
           operation == Operation::DidTapMyLocationButton;
  }
  void didTapAtCoordinate(platform::MapView&, const platform::LocationCoordinate&) override { ++taps; }
  void idleAtCameraPosition(platform::MapView&, const platform::CameraPosition&) override { ++idles; }
  bool didTapMyLocationButton(platform::MapView&) override {
    ++buttonTaps;
    return true;
  }

  int taps = 0;
  int idles = 0;
  int buttonTaps = 0;
};

class MapControlTest : public CorvellaTest {
 public:
  static constexpr platform::Size kMapSize{400, 600};

 protected:
  void SetUp() override {
    CorvellaTest::SetUp();
    startFromFreshMapState();
  }
  void TearDown() override {
    control.reset();
    CorvellaTest::TearDown();
    resetMapControlClassStateForTesting();
    platform::Bundle::resetBundles();
  }

  std::shared_ptr<platform::MapView> makeMap(const platform::CameraPosition& camera = {}) {
    return platform::MapView::create({{0, 0}, kMapSize}, camera);
  }
  // A control on `map` with the recording delegate.
  void makeControl(const std::shared_ptr<platform::MapView>& map) {
    control = HXMapControl::initWithMap(map);
    control->setDelegate(delegate);
  }
  // Lets the platform clock run in steps of 100 ms until the content is ready; false when
  // it is not ready after `limit` of platform time.
  bool runUntilReady(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    for (auto waited = std::chrono::milliseconds(0); waited <= limit; waited += kStep) {
      if (!platform.settle()) return false;
      if (control->mapContentReady()) return true;
      platform.advance(kStep);
    }
    return false;
  }

  static constexpr std::chrono::milliseconds kStep{100};
  std::shared_ptr<RecordingMapControlDelegate> delegate = std::make_shared<RecordingMapControlDelegate>();
  std::shared_ptr<HXMapControl> control;
};

}  // namespace corvella::testing
