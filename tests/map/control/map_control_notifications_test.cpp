// What the map control follows and shares: the network lost and regained before the
// content is ready, the application's own map-view delegate, the settings every control
// shares (the application's clustering choice wins over app data), and the delegate's
// cluster-image switches.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/records/HXAppData.h"
#include "map/control/HXGMSMapViewDelegate.h"
#include "tests/map/control/map_control_fixture.h"

namespace corvella::testing {
namespace {

// These tests drive the map control through the channels it listens on: the reachability source,
// the map view's delegate slot, app data and its own delegate. App data is handed straight to the
// entry class by a small helper, with no backend request, so a test picks the exact settings and
// an optional error. The clustering, overlap and icon-size settings are static and outlive a
// control; the fixture resets the class-level state after each of its tests. Platform work is
// settled after a network change and before its effects are checked.
void postAppData(const nlohmann::json& appSettings, std::optional<HXError> error = std::nullopt) {
  auto appData = std::make_shared<HXAppData>();
  appData->setAppSettings(appSettings);
  Corvella::onAppDataReceived(appData, error);
}

TEST_F(MapControlTest, LosingTheNetworkBeforeTheContentIsReadyReportsItAndRegainingItFetchesTheSolution) {
  backend->failOn("/sync/solutions", LoopbackAnswer::withStatus(500, "down"));
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(platform.settle());
  ASSERT_TRUE(control->isNetworkReachable());
  // The failed solution fetch may already have reported an error; without clearing it, the count
  // of 1 below would not isolate the network loss.
  delegate->errors.clear();

  reachability->change(0);
  ASSERT_TRUE(platform.settle());
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors.front().code, HXErrorCode::MapUnreachableNoOfflineData);
  EXPECT_EQ(delegate->errors.front().stringInfo("info"),
            "Connection lost, will try to re-establish connection.");
  EXPECT_FALSE(control->isNetworkReachable());

  // The fault has to go before the network returns, because regaining it is what starts the new
  // solution fetch; in the other order that fetch could fail again.
  backend->clearFaults();
  reachability->change(platform::reach_flags::Reachable);
  ASSERT_TRUE(runUntilReady()) << "the solution came with the network";
  EXPECT_EQ(delegate->readyCalls, 1);
  // The list was last cleared before the loss, so a count still at 1 shows that neither regaining
  // the network nor the load after it reported an error.
  EXPECT_EQ(delegate->errors.size(), 1u);
}

// Readiness decides only whether the loss is reported: the reachable flag still turns false, but
// the delegate hears nothing.
TEST_F(MapControlTest, LosingTheNetworkOnceTheContentIsReadyIsNoError) {
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());
  reachability->change(0);
  ASSERT_TRUE(platform.settle());
  EXPECT_TRUE(delegate->errors.empty());
  EXPECT_FALSE(control->isNetworkReachable());
}

TEST_F(MapControlTest, TheApplicationsMapViewDelegateHearsEveryCallWhileTheControlsStaysInstalled) {
  provideSampleKey();
  const auto map = makeMap();
  makeControl(map);
  // Taken before the application sets its delegate, so the pointer can be compared with what the
  // map view holds afterwards.
  const auto own = control->hxMapViewDelegate();
  auto application = std::make_shared<ForwardedCalls>();
  map->setDelegate(application);
  EXPECT_EQ(map->delegate(), own) << "the control's delegate went back on the map view";
  EXPECT_EQ(control->GMSMapViewDelegate(), application);

  ASSERT_TRUE(runUntilReady());
  // At least one, not an exact count, since the number of camera rests until readiness is not
  // fixed.
  EXPECT_GE(application->idles, 1) << "camera rests reach the application through the view update";
  map->tapAtPoint({200, 300});
  EXPECT_EQ(application->taps, 1);
  EXPECT_TRUE(map->tapMyLocationButton()) << "the application's answer comes back";
  EXPECT_EQ(application->buttonTaps, 1);

  // The control's own delegate set again changes nothing.
  map->setDelegate(own);
  EXPECT_EQ(control->GMSMapViewDelegate(), application);
}

TEST_F(MapControlTest, TheApplicationsClusteringChoiceWinsOverAppDataAndReachesEveryControl) {
  provideSampleKey();
  makeControl(makeMap());
  auto second = HXMapControl::initWithMap(makeMap());
  ASSERT_TRUE(platform.settle());

  // One post carries both settings, and each is then read from a different control, which shows
  // that both controls follow the shared values.
  postAppData({{"poiGrouping", "true"}, {"poiHideOnOverlap", "no"}});
  EXPECT_TRUE(HXMapControl::locationClusteringEnabled());
  EXPECT_FALSE(HXMapControl::locationHideOnIconOverlapEnabled());
  EXPECT_TRUE(control->enableConflictResolutionByClustering());
  EXPECT_FALSE(second->enableConflictResolutionByHiding());

  // Set once on the class, the choice reaches both existing controls without new app data, and
  // from then on the "YES" posted below is ignored.
  HXMapControl::setLocationClusteringEnabled(false);
  EXPECT_FALSE(control->enableConflictResolutionByClustering());
  EXPECT_FALSE(second->enableConflictResolutionByClustering());
  postAppData({{"poiGrouping", "YES"}});
  EXPECT_FALSE(HXMapControl::locationClusteringEnabled()) << "the application chose";

  // App data with an error, or settings that are not texts, change no value.
  postAppData({{"poiHideOnOverlap", "1"}}, HXSDKError(HXErrorCode::AppDataNotLoaded));
  // A JSON boolean, not the text "true": it is passed over. Hiding stands at false from the
  // earlier "no", so a value taken from here would show.
  postAppData({{"poiHideOnOverlap", true}});
  EXPECT_FALSE(HXMapControl::locationHideOnIconOverlapEnabled());
}

// A plain TEST without the fixture, so no teardown resets the size; the last call leaves the zero
// size, which reads as 20 x 20.
TEST(MapControlClassSettings, AZeroIconSizeReadsAsTwentyByTwenty) {
  HXMapControl::setMapIconSize({32, 24});
  EXPECT_EQ(HXMapControl::mapIconSize(), (platform::Size{32, 24}));
  HXMapControl::setMapIconSize({});
  EXPECT_EQ(HXMapControl::mapIconSize(), (platform::Size{20, 20}));
}

// Claims just the operations it is given and overrides none of them, so a test can vary what the
// control finds implemented without drawing an image.
class ClusterImageDelegate : public HXMapControlDelegate {
 public:
  explicit ClusterImageDelegate(std::vector<Operation> operations) : operations_(std::move(operations)) {}
  bool implements(Operation operation) const override {
    return std::find(operations_.begin(), operations_.end(), operation) != operations_.end();
  }

 private:
  std::vector<Operation> operations_;
};

// The order of the three delegates matters: the sync and async flags follow the current delegate,
// while the default-images flag, once turned off, stays off.
TEST_F(MapControlTest, ADelegateDrawingItsOwnClusterImagesTurnsTheSDKsOffForGood) {
  using Operation = HXMapControlDelegate::Operation;
  provideSampleKey();
  makeControl(makeMap());
  EXPECT_TRUE(control->useDefaultClusterImages());

  auto imagesOnly =
      std::make_shared<ClusterImageDelegate>(std::vector{Operation::GetImageForLocationCluster});
  control->setDelegate(imagesOnly);
  EXPECT_TRUE(control->syncClusterImages());
  EXPECT_TRUE(control->useDefaultClusterImages()) << "without sizes the SDK still draws them";

  auto drawing = std::make_shared<ClusterImageDelegate>(
      std::vector{Operation::GetImageSizeForLocationClusterWithCount,
                  Operation::GetImageForLocationClusterWithCompletion});
  control->setDelegate(drawing);
  EXPECT_TRUE(control->asyncClusterImages());
  EXPECT_FALSE(control->syncClusterImages());
  EXPECT_FALSE(control->useDefaultClusterImages());

  // The recording delegate implements no cluster operation, so async falls back to false, yet the
  // SDK's own images do not return.
  control->setDelegate(delegate);
  EXPECT_FALSE(control->asyncClusterImages());
  EXPECT_FALSE(control->useDefaultClusterImages());
}

}  // namespace
}  // namespace corvella::testing
