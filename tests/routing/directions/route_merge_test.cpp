// Merging the route parts of a hybrid request into one route: folding the own-routing legs
// into the vendor leg, the step fix-ups, the usage parameters and the delivery order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Private/routing/directions/HXDirectionsServiceImpl.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRoutingProvider.h"
#include "platform/dispatch/main_loop.h"
#include "platform/mapkit/encoded_path.h"
#include "platform/mapkit/map_coordinate_bounds.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella;
using nlohmann::json;

namespace {

// Feeds hand-built JSON routes to the directions engine and checks the single route that comes
// out. The small builders make steps, legs and routes, ownPart and vendorPart read them into
// records, and the fixture's merge() lays out the slots, fills them from last to first and runs
// the main queue until the delegate has its route. Completion and delegate write to one shared
// event list, which must be empty when merge() starts. The RouteFixups tests need no request: they
// call the engine's static fix-ups directly on a route, which is changed in place.
json at(double lat, double lng, int floor = 0) { return {{"lat", lat}, {"lng", lng}, {"zLevel", floor}}; }

// A step from one position to another; `extra` adds or replaces fields.
json step(const char* mode, json from, json to, double distance, double duration,
          json extra = json::object()) {
  json s = {{"travel_mode", mode},
            {"start_location", from},
            {"end_location", to},
            {"distance", {{"value", distance}, {"text", ""}}},
            {"duration", {{"value", duration}, {"text", ""}}},
            {"geometry", json::array({from, to})}};
  // Replaces whole top-level fields and does not merge into them: an extra "geometry" of []
  // removes the two-point line made above, as steps with an encoded polyline need.
  s.update(extra);
  return s;
}

// A leg through its steps, starting where the first starts and ending where the last ends.
json leg(std::vector<json> steps, double distance, double duration) {
  // The list must not be empty, since front() and back() are read. Distance and duration are
  // passed in and not summed, so a test can make a leg disagree with its steps.
  return {{"steps", steps},
          {"start_location", steps.front()["start_location"]},
          {"end_location", steps.back()["end_location"]},
          {"distance", {{"value", distance}, {"text", ""}}},
          {"duration", {{"value", duration}, {"text", ""}}},
          {"start_address", "from"},
          {"end_address", "to"}};
}

// No distance is given at route level, so the totals the tests read from a merged route have to
// come from its legs.
json route(std::vector<json> legs) { return {{"legs", legs}, {"summary", "part"}}; }

std::shared_ptr<HXRoute> ownPart(const json& text) {
  auto part = platform::readJsonRecord<HXRoute>(text);
  // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
  // value. A part that could not be read therefore comes back as null.
  EXPECT_TRUE(part);
  return part;
}

std::shared_ptr<HXRoute> vendorPart(const json& text) {
  auto part = ownPart(text);
  // A leg that was only read counts as HXRouteLegTypeCorvella, so the vendor type has to be set
  // before the part goes into its slot.
  if (part) HXRoutingProvider::setLegTypeForRoute(*part, HXRouteLegTypeMapVendor);
  return part;
}

std::string text(const std::shared_ptr<HXRouteCoordinate>& c) {
  // to_string writes six decimals, so 55.0001 becomes "55.000100" and tiny rounding differences
  // vanish. The floor is not part of the text and needs its own check.
  return c ? std::to_string(c->lat()) + "," + std::to_string(c->lng()) : "none";
}

std::vector<std::string> modes(const HXRouteLeg& leg) {
  std::vector<std::string> out;
  // A step without a mode shows up as an empty string, so the list keeps one entry for each step.
  for (const auto& s : leg.steps()) out.push_back(s->travel_mode().value_or(""));
  return out;
}

struct Listener : HXRoutingProviderDelegate {
  explicit Listener(std::vector<std::string>& events) : events(events) {}
  void onRouteResultReady(const std::shared_ptr<HXRoute>& route) override {
    // Recorded even when the route is null, which is how a failure is told apart from no call at
    // all.
    events.push_back("delegate");
    delivered = route;
  }
  std::vector<std::string>& events;
  std::shared_ptr<HXRoute> delivered;
};

// Polylines of the format's own example and a short line.
const char* const kExampleLine = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";  // 3 points

class RouteMergeTest : public ::testing::Test {
 protected:
  // Runs a request of `travelMode` whose part slots receive `parts` (last slot first, so
  // that the merge waits for the first); answers the merged route.
  std::shared_ptr<HXRoute> merge(const std::string& travelMode, std::vector<std::shared_ptr<HXRoute>> parts,
                                 bool withCompletion = true) {
    engine = HXDirectionsServiceImpl::initWithCorvellaSolutionId("KEY", "G");
    engine->setTravelMode(travelMode);
    listener = std::make_shared<Listener>(events);
    engine->setDelegate(listener);
    if (withCompletion) {
      engine->setCurrentHandler([this](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
        // Takes the place of the completion in the order of events, so an unexpected failure shows
        // as "error" when the list is compared.
        events.push_back(error ? "error" : "completion");
        completed = route;
      });
    }
    // Has to come before the first part is stored: the slot count tells the engine how many
    // answers to wait for.
    engine->layOutRouteSlots(parts.size());
    // Compares first and decrements afterwards, so two parts are visited as slots 1 and 0 and the
    // unsigned index is never used below zero.
    for (std::size_t slot = parts.size(); slot-- > 0;) {
      engine->storeRoutePart(slot, parts[slot], std::nullopt);
      // Runs whatever the stored part has queued, so a merge started too early is caught by the
      // check below. Slot 0 is exempt from it, as the delivery may already have happened then.
      testPlatform.drainMain();
      if (slot > 0) {
        EXPECT_TRUE(events.empty()) << "merged before every part came";
      }
    }
    // Waits for the delegate, not the completion: the delegate is called last, and it is the only
    // one called when withCompletion is false.
    EXPECT_TRUE(testPlatform.runMainUntil([&] { return listener->delivered != nullptr; }));
    return listener->delivered;
  }

  corvella::testing::TestPlatform testPlatform;
  corvella::testing::TestEnvironment environment;
  std::shared_ptr<HXDirectionsServiceImpl> engine;
  // The listener holds a reference to this list. Members are destroyed in reverse order, so
  // declaring it before listener keeps it alive for longer.
  std::vector<std::string> events;
  std::shared_ptr<Listener> listener;
  std::shared_ptr<HXRoute> completed;
};

TEST_F(RouteMergeTest, WalkingFoldsTheOwnLegBeforeTheVendorLegStepByStep) {
  // Origin in a network: L1 on floor 2, L2 on floor 0 to the entry point; then the vendor.
  const json l1 = leg({step("walking", at(55.0, 12.0, 2), at(55.0001, 12.0, 2), 11, 8)}, 11, 8);
  const json l2 = leg({step("walking", at(55.0001, 12.0), at(55.0002, 12.0), 12, 9),
                       step("Walking", at(55.0002, 12.0), at(55.0003, 12.0), 13.5, 10)},
                      25.5, 19);
  const json v = leg({step("WALKING", at(55.0003, 12.0), at(55.01, 12.01), 1000, 700),
                      step("WALKING", at(55.01, 12.01), at(55.02, 12.02), 500, 350)},
                     1500, 1050);
  // Only the own leg next to the vendor leg, L2, is folded; L1 stays a leg of its own, so three
  // legs become two.
  const auto merged = merge("walking", {ownPart(route({l1, l2})), vendorPart(route({v}))});
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->legs().size(), 2u);
  const auto& vendor = *merged->legs()[1];
  EXPECT_EQ(vendor.routeLegType(), HXRouteLegTypeMapVendor);
  // Folded steps take the request's travel mode, which turns L2's "Walking" into "walking". The
  // vendor's own steps keep their spelling.
  EXPECT_EQ(modes(vendor), (std::vector<std::string>{"walking", "walking", "WALKING", "WALKING"}));
  // Summed in float, as 1500 + 12 + 13.5 = 1525.5. The leg's start moves back to where L2 starts,
  // while its end stays the vendor's.
  EXPECT_DOUBLE_EQ(*vendor.distance(), static_cast<double>(1500.0f + 12.0f + 13.5f));
  EXPECT_DOUBLE_EQ(*vendor.duration(), 1050 + 9 + 10);
  EXPECT_EQ(text(vendor.start_location()),
            text(platform::readJsonRecord<HXRouteCoordinate>(at(55.0001, 12.0))));
  EXPECT_EQ(text(vendor.end_location()), text(platform::readJsonRecord<HXRouteCoordinate>(at(55.02, 12.02))));
  EXPECT_EQ(vendor.start_address(), "from");  // the vendor's texts stay
  // Folding moves distance between legs without changing the total: 11 + 25.5 + 1500 is 1536.5
  // before and after.
  EXPECT_FLOAT_EQ(merged->distance(), 11.0f + 1525.5f);
  EXPECT_EQ(merged->legs()[0]->steps().front()->start_location()->zLevel(), 2);
}

TEST_F(RouteMergeTest, TheLegAfterTheVendorLegFoldsOnlyWhenTheTravelModesAgree) {
  // Only the first step of the indoor leg is compared with the vendor's last step, and letter case
  // does not count: "DRIVING" and "Driving" agree.
  const struct {
    const char* request;
    const char* vendorLastStep;
    const char* indoorFirstStep;
    bool folded;
  } cases[] = {
      {"walking", "WALKING", "walking", true},
      {"driving", "DRIVING", "walking", false},
      {"driving", "DRIVING", "Driving", true},
      {"walking", "walking", "hovering", false},  // a text that names no mode is 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.request) + "/" + c.vendorLastStep + "/" + c.indoorFirstStep);
    // The previous row left its events behind, and merge() expects none until the last part is
    // stored.
    events.clear();
    const json v = leg({step(c.vendorLastStep, at(55.0, 12.0), at(55.01, 12.0), 1000, 600)}, 1000, 600);
    const json b = leg({step(c.indoorFirstStep, at(55.01, 12.0), at(55.0101, 12.0, 1), 10, 7),
                        step("walking", at(55.0101, 12.0, 1), at(55.0102, 12.0, 1), 20.25, 14)},
                       30.25, 21);
    const auto merged = merge(c.request, {vendorPart(route({v})), ownPart(route({b}))});
    ASSERT_TRUE(merged);
    const auto& vendor = *merged->legs()[0];
    if (c.folded) {
      ASSERT_EQ(merged->legs().size(), 1u);
      // Every folded step gets the request's mode, so in the third row the indoor leg's second
      // step changes from "walking" to "driving".
      EXPECT_EQ(modes(vendor), (std::vector<std::string>{c.vendorLastStep, c.request, c.request}));
      EXPECT_DOUBLE_EQ(*vendor.distance(), static_cast<double>(1000.0f + 10.0f + 20.25f));
      EXPECT_DOUBLE_EQ(*vendor.duration(), 621);
      // The vendor leg now ends where the indoor leg ended, floor included; its own end was on
      // floor 0.
      EXPECT_EQ(vendor.end_location()->zLevel(), 1);
      EXPECT_DOUBLE_EQ(vendor.end_location()->lat(), 55.0102);
    } else {
      ASSERT_EQ(merged->legs().size(), 2u);
      // Without a fold the vendor leg must stay exactly as it came: one step, 1000 in distance and
      // its old end.
      EXPECT_EQ(vendor.steps().size(), 1u);
      EXPECT_DOUBLE_EQ(*vendor.distance(), 1000);
      EXPECT_DOUBLE_EQ(vendor.end_location()->lat(), 55.01);
      EXPECT_EQ(merged->legs()[1]->routeLegType(), HXRouteLegTypeCorvella);
    }
    // 1000 + 30.25 in either case, whether the indoor distance sits in the vendor leg or in a
    // second leg.
    EXPECT_FLOAT_EQ(merged->distance(), 1030.25f);
  }
}

TEST_F(RouteMergeTest, TransitPutsIndoorStepsUnderAVendorWalkingStep) {
  const json straight = {{"maneuver", "straight"}};  // keeps the thinning out of the picture
  const json indoor = leg({step("walking", at(38.4, -120.3), at(38.45, -120.25), 40, 30, straight),
                           step("walking", at(38.45, -120.25), at(38.5, -120.2), 60, 45, straight)},
                          100, 75);
  // Has its line only in encoded form and one sub-step of its own, so the merge has to decode the
  // line before it can put indoor points in front of it.
  const json walk =
      step("WALKING", at(38.5, -120.2), at(43.252, -126.453), 900, 800,
           {{"polyline", {{"points", kExampleLine}}},
            {"geometry", json::array()},
            {"steps",
             json::array({step("WALKING", at(38.5, -120.2), at(43.252, -126.453), 900, 800, straight)})}});
  const json bus = step("TRANSIT", at(43.252, -126.453), at(44.0, -127.0), 5000, 900);
  const json v = leg({walk, bus}, 5900, 1700);
  const auto merged = merge("Transit", {ownPart(route({indoor})), vendorPart(route({v}))});
  ASSERT_TRUE(merged);
  // The indoor leg vanishes as a leg; its two steps live on as sub-steps of the vendor's first
  // step.
  ASSERT_EQ(merged->legs().size(), 1u);
  const auto& vendor = *merged->legs()[0];
  ASSERT_EQ(vendor.steps().size(), 2u);
  const auto& first = *vendor.steps()[0];
  // Two indoor steps followed by the vendor's own sub-step, in the order they are walked.
  ASSERT_EQ(first.steps().size(), 3u);
  EXPECT_DOUBLE_EQ(first.steps()[0]->start_location()->lat(), 38.4);
  EXPECT_DOUBLE_EQ(first.steps()[1]->start_location()->lat(), 38.45);
  EXPECT_EQ(first.steps()[0]->travel_mode(), "walking");  // sub-steps keep their own mode
  // The decoded line now sits in geometry together with the indoor points. A polyline left beside
  // it would still describe the shorter way.
  EXPECT_FALSE(first.polyline());
  std::vector<double> latitudes;
  for (const auto& c : first.geometry()) latitudes.push_back(c->lat());
  // Each indoor step adds only its start, 38.4 and 38.45, before the three decoded points. The
  // joint at 38.5 thus appears once and not twice.
  ASSERT_EQ(latitudes.size(), 5u);
  EXPECT_DOUBLE_EQ(latitudes[0], 38.4);
  EXPECT_DOUBLE_EQ(latitudes[1], 38.45);
  EXPECT_NEAR(latitudes[2], 38.5, 1e-9);
  EXPECT_NEAR(latitudes[4], 43.252, 1e-9);
  // 900 + 40 + 60 = 1000 for the distance and 800 + 30 + 45 = 875 for the duration: the step
  // covers the indoor stretch too.
  EXPECT_DOUBLE_EQ(*first.distance(), 1000);
  EXPECT_DOUBLE_EQ(*first.duration(), 875);
  EXPECT_DOUBLE_EQ(first.start_location()->lat(), 38.4);
  // The leg keeps covering its steps: the indoor stretch counts in its sums and start.
  EXPECT_DOUBLE_EQ(*vendor.distance(), 6000);
  EXPECT_DOUBLE_EQ(vendor.start_location()->lat(), 38.4);
  EXPECT_FLOAT_EQ(merged->distance(), 6000);
}

TEST_F(RouteMergeTest, TransitPutsAStepForTheWholeIndoorLegBeforeAVendorTransitStep) {
  // The leg's own sums differ from its steps' on purpose: the whole-leg step takes the leg's.
  const json indoor =
      leg({step("walking", at(38.4, -120.3), at(38.45, -120.25), 40, 30),
           step("walking", at(38.45, -120.25), at(38.5, -120.2), 60, 45, {{"maneuver", "turn-left"}})},
          110, 80);
  const json bus = step("TRANSIT", at(38.5, -120.2), at(43.252, -126.453), 5000, 900,
                        {{"polyline", {{"points", kExampleLine}}}, {"geometry", json::array()}});
  const auto merged =
      merge("transit", {ownPart(route({indoor})), vendorPart(route({leg({bus}, 5000, 900)}))});
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->legs().size(), 1u);
  const auto& vendor = *merged->legs()[0];
  // A riding step cannot take walking sub-steps, so the indoor leg becomes one new step in front
  // of it.
  ASSERT_EQ(vendor.steps().size(), 2u);
  const auto& whole = *vendor.steps()[0];
  // Taken from the leg's 110 and 80; adding up the steps would give 100 and 75.
  EXPECT_DOUBLE_EQ(*whole.distance(), 110);
  EXPECT_DOUBLE_EQ(*whole.duration(), 80);
  EXPECT_DOUBLE_EQ(whole.start_location()->lat(), 38.4);
  EXPECT_DOUBLE_EQ(whole.end_location()->lat(), 38.5);
  ASSERT_EQ(whole.geometry().size(), 4u);  // both steps' lines, one after the other
  EXPECT_DOUBLE_EQ(whole.geometry()[1]->lat(), 38.45);
  // The point where the two indoor steps meet is kept twice here, unlike in the sub-step case
  // above, which takes one point from each indoor step.
  EXPECT_DOUBLE_EQ(whole.geometry()[2]->lat(), 38.45);
  EXPECT_EQ(whole.travel_mode(), "walking");
  EXPECT_DOUBLE_EQ(vendor.start_location()->lat(), 38.4);
  // 5000 + 110: the vendor leg grows by the same whole-leg distance as the new step carries.
  EXPECT_DOUBLE_EQ(*vendor.distance(), 5110);
  EXPECT_FLOAT_EQ(merged->distance(), 5110);
  EXPECT_EQ(vendor.steps()[1]->geometry().size(), 3u);  // the transit step was decoded
}

TEST_F(RouteMergeTest, TransitFoldsTheIndoorLegAfterTheVendorLegIntoItsLastStep) {
  // The vendor's last step walks (sub-steps) or rides (one whole-leg step); the indoor leg's
  // first step walks, so it is folded only when the vendor's last step walks too.
  const json straight = {{"maneuver", "straight"}};
  const json indoor = leg({step("walking", at(44.0, -127.0), at(44.01, -127.0), 30, 20, straight),
                           step("walking", at(44.01, -127.0), at(44.02, -127.0, 3), 40, 25, straight)},
                          70, 45);
  const json bus = step("TRANSIT", at(43.0, -126.0), at(43.9, -126.9), 5000, 900);
  const json walk = step(
      "WALKING", at(43.9, -126.9), at(44.0, -127.0), 100, 80,
      {{"steps", json::array({step("WALKING", at(43.9, -126.9), at(44.0, -127.0), 100, 80, straight)})}});
  // The vendor part comes first this time, so the indoor leg is joined at the far end, to the
  // vendor's last step.
  auto merged =
      merge("transit", {vendorPart(route({leg({bus, walk}, 5100, 980)})), ownPart(route({indoor}))});
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->legs().size(), 1u);
  const auto& vendor = *merged->legs()[0];
  ASSERT_EQ(vendor.steps().size(), 2u);
  const auto& last = *vendor.steps()[1];
  // The walking step's own sub-step, then the two indoor steps.
  ASSERT_EQ(last.steps().size(), 3u);
  EXPECT_DOUBLE_EQ(last.steps()[2]->end_location()->lat(), 44.02);
  ASSERT_EQ(last.geometry().size(), 4u);  // its own two points, then each indoor step's end
  EXPECT_DOUBLE_EQ(last.geometry()[3]->lat(), 44.02);
  // 100 + 30 + 40. The leg grows along with its last step, from 5100 to 5170, and both now end on
  // floor 3.
  EXPECT_DOUBLE_EQ(*last.distance(), 170);
  EXPECT_EQ(last.end_location()->zLevel(), 3);
  EXPECT_EQ(vendor.end_location()->zLevel(), 3);
  EXPECT_FLOAT_EQ(merged->distance(), 5170);

  // A vendor leg that ends riding is followed by the indoor leg only when the indoor leg's
  // first step names transit too; then it becomes one step for the whole leg.
  events.clear();
  // A deep copy, so changing the first step's mode leaves indoor untouched. The ride ends at 43.9
  // and this leg starts at 44.0: a gap between the positions does not prevent the fold, only the
  // modes decide.
  json riding = indoor;
  riding["steps"][0]["travel_mode"] = "transit";
  merged = merge("transit", {vendorPart(route({leg({bus}, 5000, 900)})), ownPart(route({riding}))});
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->legs().size(), 1u);
  ASSERT_EQ(merged->legs()[0]->steps().size(), 2u);
  const auto& whole = *merged->legs()[0]->steps()[1];
  // The whole leg's 70 and both steps' two points each, the same form as a whole-leg step put
  // before a ride.
  EXPECT_DOUBLE_EQ(*whole.distance(), 70);
  EXPECT_EQ(whole.geometry().size(), 4u);
  EXPECT_EQ(merged->legs()[0]->end_location()->zLevel(), 3);
  EXPECT_FLOAT_EQ(merged->distance(), 5070);
}

TEST_F(RouteMergeTest, MergedBoundsAndOverviewLineCoverEveryStep) {
  const json l2 = leg({step("walking", at(55.0001, 12.0), at(54.9, 11.9), 12, 9)}, 12, 9);
  // This step's line exists only in encoded form, so the merged box and overview have to count
  // decoded points and not just the ends of the steps.
  const json v = leg({step("WALKING", at(54.9, 11.9), at(55.02, 12.2), 1000, 700,
                           {{"polyline", {{"points", "_p~iF~ps|U_ulLnnqC"}}}, {"geometry", json::array()}})},
                     1000, 700);
  json vendorRoute = route({v});
  vendorRoute["bounds"] = {{"northeast", at(55.02, 12.2)}, {"southwest", at(54.9, 11.9)}};
  json ownRoute = route({l2});
  ownRoute["bounds"] = {{"northeast", at(55.0001, 12.0)}, {"southwest", at(54.9, 11.9)}};
  const auto merged = merge("walking", {ownPart(ownRoute), vendorPart(vendorRoute)});
  ASSERT_TRUE(merged && merged->bounds() && merged->overview_polyline());
  const platform::MapCoordinateBounds box(platform::LocationCoordinate{merged->bounds()->northeast()->lat(),
                                                                       merged->bounds()->northeast()->lng()},
                                          platform::LocationCoordinate{merged->bounds()->southwest()->lat(),
                                                                       merged->bounds()->southwest()->lng()});
  const auto overview = platform::pathFromEncodedPath(merged->overview_polyline()->points());
  ASSERT_TRUE(overview);
  std::size_t points = 0;
  for (const auto& l : merged->legs()) {
    for (const auto& s : l->steps()) {
      std::vector<platform::LocationCoordinate> line = {
          {s->start_location()->lat(), s->start_location()->lng()}};
      for (const auto& c : s->geometry()) line.push_back({c->lat(), c->lng()});
      // A step may keep its encoded line after a walking merge, so points are gathered from start,
      // geometry and polyline alike.
      if (s->polyline()) {
        const auto decoded = platform::pathFromEncodedPath(s->polyline()->points());
        line.insert(line.end(), decoded->coordinates().begin(), decoded->coordinates().end());
      }
      for (const auto& c : line) {
        ++points;
        EXPECT_TRUE(box.containsCoordinate(c)) << c.latitude << "," << c.longitude;
        // The encoding rounds to five decimals, so a point can be off by up to 0.000005; 1e-5
        // leaves room for that.
        const bool onOverview =
            std::any_of(overview->coordinates().begin(), overview->coordinates().end(), [&](const auto& o) {
              return std::abs(o.latitude - c.latitude) < 1e-5 && std::abs(o.longitude - c.longitude) < 1e-5;
            });
        EXPECT_TRUE(onOverview) << c.latitude << "," << c.longitude;
      }
    }
  }
  // Guards against loops that ran over nothing and therefore passed without checking a point.
  EXPECT_GT(points, 3u);
  EXPECT_EQ(merged->summary(), "part");  // the other route texts are part 0's
}

TEST_F(RouteMergeTest, TheCompletionRunsBeforeTheDelegateAndEachOnlyOnce) {
  const json own = leg({step("walking", at(55.0, 12.0), at(55.0001, 12.0), 11, 8)}, 11, 8);
  const json v = leg({step("WALKING", at(55.0001, 12.0), at(55.01, 12.01), 1000, 700)}, 1000, 700);
  const auto merged = merge("walking", {ownPart(route({own})), vendorPart(route({v}))});
  EXPECT_EQ(events, (std::vector<std::string>{"completion", "delegate"}));
  // Compares pointers: completion and delegate are handed the same route object, not equal copies.
  EXPECT_EQ(completed, merged);
  // Late answers after the delivery are dropped: no second merge, no error.
  engine->storeRoutePart(1, vendorPart(route({v})), std::nullopt);
  // A late error is dropped just like a late route, even though slot 0 had been filled before.
  engine->storeRoutePart(0, nullptr, HXSDKError(HXErrorCode::NoRoute));
  testPlatform.settle();
  EXPECT_EQ(events.size(), 2u);

  events.clear();
  listener->delivered = nullptr;
  // With no completion set the delivery still reaches the delegate, once.
  merge("walking", {ownPart(route({own})), vendorPart(route({v}))}, /*withCompletion=*/false);
  EXPECT_EQ(events, (std::vector<std::string>{"delegate"}));
}

TEST_F(RouteMergeTest, TheFirstFailedPartEndsTheRequestAndNothingIsMerged) {
  // Set up by hand because merge() waits for a delivered route, and this request never delivers
  // one.
  engine = HXDirectionsServiceImpl::initWithCorvellaSolutionId("KEY", "G");
  listener = std::make_shared<Listener>(events);
  engine->setDelegate(listener);
  std::vector<std::optional<HXError>> errors;
  engine->setCurrentHandler(
      [&](std::shared_ptr<HXRoute>, std::optional<HXError> error) { errors.push_back(error); });
  engine->layOutRouteSlots(2);
  const json v = leg({step("WALKING", at(55.0001, 12.0), at(55.01, 12.01), 1000, 700)}, 1000, 700);
  // Fails while slot 0 is still open: the request ends on this answer without waiting for the
  // other part.
  engine->storeRoutePart(1, nullptr, HXSDKError(HXErrorCode::NoRoute));
  engine->storeRoutePart(0, vendorPart(route({v})), std::nullopt);
  // A second error comes too late to replace the first, so the handler still reports NoRoute and
  // not InvalidParameter.
  engine->storeRoutePart(1, nullptr, HXSDKError(HXErrorCode::InvalidParameter));
  testPlatform.settle();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->code, HXErrorCode::NoRoute);
  // The delegate hears of the failure once, with no route.
  EXPECT_EQ(events, std::vector<std::string>{"delegate"});
  EXPECT_FALSE(listener->delivered);
}

TEST_F(RouteMergeTest, PartsAnsweringAtOnceOnSeveralThreadsMergeExactlyOnce) {
  const json own = leg({step("walking", at(55.0, 12.0), at(55.0001, 12.0), 11, 8)}, 11, 8);
  const json v = leg({step("WALKING", at(55.0001, 12.0), at(55.01, 12.01), 1000, 700)}, 1000, 700);
  // A race does not show on each run, so the same contest is repeated with a fresh request every
  // round.
  for (int round = 0; round < 20; ++round) {
    auto request = HXDirectionsServiceImpl::initWithCorvellaSolutionId("KEY", "G");
    request->setTravelMode("walking");
    std::atomic<int> deliveries{0};
    // Captures the round's locals by reference; the settle() at the end of the round must
    // therefore run before they go out of scope.
    request->setCurrentHandler([&](std::shared_ptr<HXRoute> route, std::optional<HXError>) {
      if (route) ++deliveries;
    });
    request->layOutRouteSlots(3);
    std::vector<std::shared_ptr<HXRoute>> parts = {ownPart(route({own})), vendorPart(route({v})),
                                                   ownPart(route({own}))};
    // Holds the threads back until all of them exist. Without this gate the first could finish
    // before the last was started, and the calls would hardly overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> answers;
    for (std::size_t slot = 0; slot < parts.size(); ++slot) {
      // The slot is captured by value, since the loop changes it while the threads are running.
      answers.emplace_back([&, slot] {
        while (!go.load()) std::this_thread::yield();
        request->storeRoutePart(slot, parts[slot], std::nullopt);
      });
    }
    go = true;
    // Joining first means that all three parts are stored before the queue is settled and the
    // deliveries are counted.
    for (auto& answer : answers) answer.join();
    testPlatform.settle();
    EXPECT_EQ(deliveries.load(), 1) << round;
  }
}

TEST_F(RouteMergeTest, TravelModesOfTheUsageEventAreTheDistinctLowerCasedStepModes) {
  const json own = leg({step("walking", at(55.0, 12.0), at(55.0001, 12.0), 11, 8)}, 11, 8);
  json subSteps = step("DRIVING", at(55.0001, 12.0), at(55.01, 12.01), 1000, 700);
  // The mode "bicycling" occurs only in this sub-step, so finding it in the result would show that
  // sub-steps were counted.
  subSteps["steps"] = json::array({step("bicycling", at(55.0001, 12.0), at(55.01, 12.01), 1000, 700)});
  const json v = leg({step("WALKING", at(55.0001, 12.0), at(55.0002, 12.0), 10, 7), subSteps}, 1010, 707);
  merge("walking", {ownPart(route({own})), vendorPart(route({v}))});
  // merge() leaves its engine in the fixture, so the parameters can be read after the delivery.
  const auto parameters = engine->loggingParameters();
  ASSERT_TRUE(parameters.contains("travel_modes"));
  std::set<std::string> listed;
  std::string rest = parameters.at("travel_modes");
  // Cuts the text at each comma; what remains after the last one is added below. A set is used
  // because the order of the modes is not fixed.
  for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
    listed.insert(rest.substr(0, comma));
  listed.insert(rest);
  EXPECT_EQ(listed, (std::set<std::string>{"walking", "driving"}));  // sub-steps are not counted
  // The set would hide repeats such as "walking,walking,driving"; exactly one comma proves that
  // two entries were listed.
  EXPECT_EQ(std::count(parameters.at("travel_modes").begin(), parameters.at("travel_modes").end(), ','), 1);
}

// The line of a step with `subSteps` sub-steps (maneuver or none) and ten points.
std::shared_ptr<HXRoute> firstStepWithSubSteps(const std::vector<const char*>& maneuvers) {
  json line = json::array();
  // Latitudes run from 50 to 59, so a point's latitude minus 50 is its place in the original line.
  for (int i = 0; i < 10; ++i) line.push_back(at(50 + i, 10));
  json first = step("WALKING", at(50, 10), at(59, 10), 1, 1, {{"geometry", line}});
  first["steps"] = json::array();
  for (const char* maneuver : maneuvers) {
    json sub = step("WALKING", at(50, 10), at(51, 10), 1, 1);
    // A null entry leaves the field out altogether, which is what marks a sub-step for thinning.
    if (maneuver) sub["maneuver"] = maneuver;
    first["steps"].push_back(sub);
  }
  return ownPart(route({leg({first}, 1, 1)}));
}

TEST(RouteFixups, ThinningRemovesThePointOfEachSubStepWithoutManeuver) {
  // Counting from 0, sub-step i without maneuver removes original point i + 1. In the second row
  // sub-steps 1 and 2 remove points 2 and 3; places do not shift after the first removal.
  const struct {
    std::vector<const char*> maneuvers;
    std::vector<int> kept;  // latitudes minus 50 of the points left
  } cases[] = {
      {{"straight", nullptr, "turn-left"}, {0, 1, 3, 4, 5, 6, 7, 8, 9}},
      // Two in a row: each loses its own point; none is skipped after a removal.
      {{"straight", nullptr, nullptr, "turn-left"}, {0, 1, 4, 5, 6, 7, 8, 9}},
      {{"straight", "turn-left", nullptr}, {0, 1, 2, 4, 5, 6, 7, 8, 9}},
      {{nullptr}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // the first sub-step is never looked at
  };
  for (const auto& c : cases) {
    auto r = firstStepWithSubSteps(c.maneuvers);
    HXDirectionsServiceImpl::fixGoogleRouteRenderingIssues(*r);
    std::vector<int> kept;
    for (const auto& p : r->legs()[0]->steps()[0]->geometry())
      kept.push_back(static_cast<int>(p->lat()) - 50);
    EXPECT_EQ(kept, c.kept) << c.maneuvers.size();
  }
  // More sub-steps without maneuver than points: the line keeps its first two.
  auto r = firstStepWithSubSteps(std::vector<const char*>(15, nullptr));
  HXDirectionsServiceImpl::fixGoogleRouteRenderingIssues(*r);
  // Sub-steps 1 to 14 ask for points 2 to 15, but only points up to 9 exist. Those from 2 on go,
  // and points 0 and 1 remain.
  EXPECT_EQ(r->legs()[0]->steps()[0]->geometry().size(), 2u);
}

TEST(RouteFixups, ThinningDecodesOnlyAFirstStepWithSubSteps) {
  auto plain =
      ownPart(route({leg({step("WALKING", at(38.5, -120.2), at(43.252, -126.453), 1, 1,
                               {{"polyline", {{"points", kExampleLine}}}, {"geometry", json::array()}})},
                         1, 1)}));
  HXDirectionsServiceImpl::fixGoogleRouteRenderingIssues(*plain);
  // Without sub-steps there is nothing to thin, so the line stays encoded.
  EXPECT_TRUE(plain->legs()[0]->steps()[0]->polyline());

  auto step0 = plain->legs()[0]->steps()[0];
  HXDirectionsServiceImpl::generateGeometry(*step0);
  // The polyline is cleared once its points are in geometry, so the line is held in one form only.
  EXPECT_FALSE(step0->polyline());
  ASSERT_EQ(step0->geometry().size(), 3u);
  EXPECT_NEAR(step0->geometry()[2]->lng(), -126.453, 1e-9);
  EXPECT_FALSE(step0->geometry()[2]->label());
  HXDirectionsServiceImpl::generateGeometry(*step0);  // a second call changes nothing
  EXPECT_EQ(step0->geometry().size(), 3u);
}

TEST(RouteFixups, MissingInstructionsAreFilledWhereAManeuverIsGiven) {
  // There is no fixture here, so platform and services are set up locally. The services are
  // declared second and so are taken down first.
  corvella::testing::TestPlatform testPlatform;
  corvella::testing::ScopedServices services([](HXServices&) {});
  // North, then west: a left turn. Sub-steps use their own first sub-step as the previous.
  json north = step("walking", at(55.0, 12.0), at(55.001, 12.0), 1, 1);
  json west = step("walking", at(55.001, 12.0), at(55.001, 11.998), 1, 1, {{"maneuver", "turn-left"}});
  json kept = step("walking", at(55.001, 11.998), at(55.002, 11.998), 1, 1,
                   {{"maneuver", "turn-right"}, {"html_instructions", "Keep this"}});
  json bare = step("walking", at(55.002, 11.998), at(55.002, 11.999), 1, 1);
  json parent = step("WALKING", at(55.002, 11.999), at(55.003, 11.999), 1, 1);
  // The same two steps again, one level down: here west follows the sub-step north and not the
  // step before parent, and gets the same text.
  parent["steps"] = json::array({north, west});
  auto r = ownPart(route({leg({north, west, kept, bare, parent}, 5, 5)}));
  HXDirectionsServiceImpl::fixupStepInstructions(*r);
  const auto& steps = r->legs()[0]->steps();
  // No maneuver, no text: this holds for the leg's first step and for bare, although bare has a
  // step before it.
  EXPECT_FALSE(steps[0]->html_instructions());
  EXPECT_EQ(steps[1]->html_instructions(), "Turn left");
  // A text that is already there is kept, even though the step names a maneuver.
  EXPECT_EQ(steps[2]->html_instructions(), "Keep this");
  EXPECT_FALSE(steps[3]->html_instructions());
  EXPECT_EQ(steps[4]->steps()[1]->html_instructions(), "Turn left");
}

}  // namespace
