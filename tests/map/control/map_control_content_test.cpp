// The map control's content chain against the sample venue's loopback backend: solution,
// venues, buildings and the first locations in view make the content ready, once; the
// camera goes to the venue only when it starts at latitude 0; a control without a
// solution is never ready; a new start puts the fetches back; a dropped control leaves
// nothing behind.
#include <gtest/gtest.h>

#include "Public/data/base/HXLanguageStore.h"
#include "Public/data/locations/HXLocationService.h"
#include "map/control/HXGMSMapViewDelegate.h"
#include "map/control/HXLoadIndicator.h"
#include "platform/foundation/notification_center.h"
#include "tests/map/control/map_control_fixture.h"

namespace corvella::testing {
namespace {

// The sample venue's outline holds the camera target.
bool showsTheSampleVenue(const platform::CameraPosition& camera, const HXMapControl& control) {
  const auto venues = control.venueCollection();
  if (!venues || venues->venues().empty()) return false;
  return venues->venues().front()->getVenueBounds().containsCoordinate(camera.target) && camera.zoom > 14;
}

TEST_F(MapControlTest, SolutionVenuesBuildingsAndTheFirstLocationsMakeTheContentReadyOnce) {
  provideSampleKey();
  const auto map = makeMap();
  makeControl(map);
  EXPECT_FALSE(control->mapContentReady());
  EXPECT_FALSE(control->loader()->indicatorView()->isHidden()) << "the load indicator runs while loading";

  ASSERT_TRUE(runUntilReady());
  EXPECT_EQ(delegate->readyCalls, 1);
  EXPECT_TRUE(delegate->errors.empty());
  EXPECT_TRUE(control->loader()->indicatorView()->isHidden());
  ASSERT_TRUE(control->solution());
  EXPECT_EQ(HXMapControl::getSolution(), control->solution());
  EXPECT_TRUE(control->venueCollection());
  ASSERT_TRUE(control->lastIdledMapBounds()) << "the locations came from a camera at rest";
  platform.advance(std::chrono::seconds(1));
  ASSERT_TRUE(platform.settle());
  EXPECT_TRUE(showsTheSampleVenue(map->camera(), *control))
      << "a camera at latitude 0 is fitted to the venue";

  EXPECT_EQ(delegate->readyCalls, 1) << "later camera rests query again but announce nothing new";
}

TEST_F(MapControlTest, ACameraTheApplicationPlacedStaysWhereItIs) {
  provideSampleKey();
  const platform::CameraPosition placed{{48.2, 16.37}, 12, 30, 0};
  const auto map = makeMap(placed);
  makeControl(map);
  ASSERT_TRUE(runUntilReady()) << "the first camera counts as at rest";
  EXPECT_EQ(map->camera().target.latitude, placed.target.latitude);
  EXPECT_EQ(map->camera().target.longitude, placed.target.longitude);
  EXPECT_EQ(map->camera().zoom, placed.zoom);
}

TEST_F(MapControlTest, WithoutASolutionTheContentIsNeverReadyAndTheDelegateHearsWhy) {
  backend->failOn("/sync/solutions", LoopbackAnswer::withStatus(500, "down"));
  provideSampleKey();
  makeControl(makeMap());
  EXPECT_FALSE(runUntilReady(std::chrono::seconds(3)));
  EXPECT_EQ(delegate->readyCalls, 0);
  ASSERT_FALSE(delegate->errors.empty());
  EXPECT_EQ(delegate->errors.front().code, HXErrorCode::SolutionNotLoaded);
  EXPECT_FALSE(control->loader()->indicatorView()->isHidden()) << "still loading";
}

TEST_F(MapControlTest, ANewStartPutsEveryFetchBackAndAnnouncesReadinessAgain) {
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());

  // The first strike of the new start makes the content not ready, the last ready again:
  // a second announcement.
  platform::NotificationCenter::defaultCenter().post(HXRequestResetMapNotification);
  ASSERT_TRUE(runUntilReady());
  EXPECT_EQ(delegate->readyCalls, 2);
}

TEST_F(MapControlTest, StrikingAFetchTwiceOrOneNotListedChangesNothingButTheCheck) {
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());
  control->checkDataFetch(3);
  control->checkDataFetch(42);
  EXPECT_TRUE(control->mapContentReady());
  EXPECT_EQ(delegate->readyCalls, 1);
}

TEST_F(MapControlTest, TypeRulesGivenBeforeTheSolutionWaitForIt) {
  backend->failOn("/sync/solutions", LoopbackAnswer::withStatus(500, "down"));
  provideSampleKey();
  makeControl(makeMap());
  ASSERT_TRUE(platform.settle());
  ASSERT_FALSE(control->solution());
  ASSERT_EQ(control->pendingDisplayRules().size(), 2u) << "BUILDING and VENUE";
  EXPECT_EQ(control->pendingDisplayRules()[0]->name(), "BUILDING");
  EXPECT_EQ(control->pendingDisplayRules()[1]->name(), "VENUE");
}

TEST_F(MapControlTest, ADroppedControlLeavesNoObserverAndNothingOnTheMapView) {
  provideSampleKey();
  const auto map = makeMap();
  auto applicationDelegate = std::make_shared<ForwardedCalls>();
  map->setDelegate(applicationDelegate);
  // The observers a process keeps once it has shown a map are there before the count.
  makeControl(makeMap());
  ASSERT_TRUE(runUntilReady());
  control.reset();
  ASSERT_TRUE(platform.settle());
  const auto observersBefore = platform::NotificationCenter::defaultCenter().observerCount();
  makeControl(map);
  ASSERT_TRUE(runUntilReady());
  ASSERT_TRUE(control->watermark());
  const std::weak_ptr<HXMapControl> weak = control;
  const auto subviewsWithControl = map->subviews().size();
  ASSERT_GT(subviewsWithControl, 0u);

  control.reset();
  EXPECT_TRUE(weak.expired()) << "neither its delegate nor its observers keep it";
  ASSERT_TRUE(platform.settle());
  EXPECT_TRUE(map->subviews().empty()) << "logo and load indicator are gone";
  EXPECT_TRUE(map->overlays().empty());
  EXPECT_EQ(map->delegate(), applicationDelegate) << "the application's delegate has its map view back";
  // What the control observed still comes: nothing runs for it, and its registrations go.
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name : {kNotificationCorvellaLanguageChanged, kHXAppDataUpdateNotification,
                           HXRequestResetMapNotification, HXNetworkingReachabilityDidChangeNotification})
    center.post(name);
  HXLocationService::sharedInstance()->onLocationsUpdate({}, nullptr);
  ASSERT_TRUE(platform.settle());
  EXPECT_LE(center.observerCount(), observersBefore);
}

}  // namespace
}  // namespace corvella::testing
