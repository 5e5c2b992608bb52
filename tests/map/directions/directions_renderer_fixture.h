#pragma once
// What the directions renderer's tests share: the map control on the sample venue, a
// route from outside the Nexus Hall entrance (ground floor) to the meeting room "Genève"
// (floor 2) that the directions service computes on the device, as an application asks
// for it, and a renderer on the control's map view with a delegate recording the floors.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Public/routing/HXDirectionsQuery.h"
#include "Public/routing/HXDirectionsService.h"
#include "Public/routing/HXRoutingProvider.h"
#include "map/directions/HXDirectionsRenderer.h"
#include "platform/mapkit/map_renderer.h"
#include "platform/mapkit/sphere_geometry.h"
#include "tests/map/control/map_control_fixture.h"

namespace corvella::testing {

class RecordingRendererDelegate : public HXDirectionsRendererDelegate {
 public:
  void floorDidChange(std::int32_t floor) override { floors.push_back(floor); }
  std::vector<std::int32_t> floors;
};

class DirectionsRendererTest : public MapControlTest {
 protected:
  // The redraw comes 100 ms after the last request.
  static constexpr auto kRedrawDelay = std::chrono::milliseconds(100);
  static constexpr platform::Color kMapBackground{1, 1, 1};

  void SetUp() override {
    MapControlTest::SetUp();
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionOffline);
  }
  void TearDown() override {
    renderer.reset();
    HXRoutingProvider::setGlobalRoutingServiceSelectionStrategy(HXRoutingServiceSelectionAuto);
    MapControlTest::TearDown();
  }

  // The control's content ready on the sample venue, the route computed and a renderer
  // on the map view with the route (no leg chosen yet).
  void startOnSampleVenue() {
    provideSampleKey();
    makeControl(makeMap());
    ASSERT_TRUE(runUntilReady());
    route = sampleVenueRoute();
    ASSERT_TRUE(route);
    renderer = HXDirectionsRenderer::init();
    renderer->setDelegate(floors);
    renderer->setMap(control->map());
    renderer->setRoute(route);
  }

  std::shared_ptr<HXRoute> sampleVenueRoute() {
    HXDirectionsService service;
    std::shared_ptr<HXRoute> found;
    bool answered = false;
    service.routingWithQuery(HXDirectionsQuery::initWithOriginPoint(HXPoint(55.78569, 12.5204266, 0),
                                                                    HXPoint(55.785737, 12.5202171, 2)),
                             [&](std::shared_ptr<HXRoute> answer, std::optional<HXError> error) {
                               EXPECT_FALSE(error) << error->description();
                               found = std::move(answer);
                               answered = true;
                             });
    EXPECT_TRUE(platform.runMainUntil([&] { return answered; }));
    return found;
  }

  // Lets the throttled redraw run.
  void redraw() { platform.advance(kRedrawDelay); }

  // The map drawn at scale 1 on white.
  std::shared_ptr<platform::Image> picture() {
    return platform::renderMapImage(*control->map(), {.scale = 1, .backgroundColor = kMapBackground});
  }

  // The view point at `fraction` of the drawn line's length, measured along it.
  platform::Point pointAlongLine(double fraction) const {
    const auto path = renderer->polyline()->path();
    double left = platform::geometryLength(path) * fraction;
    for (std::size_t i = 1; i < path.count(); ++i) {
      const auto &from = path.coordinateAtIndex(i - 1), &to = path.coordinateAtIndex(i);
      const double length = platform::geometryDistance(from, to);
      if (left <= length && length > 0)
        return control->map()->projection().pointForCoordinate(
            platform::geometryInterpolate(from, to, left / length));
      left -= length;
    }
    return control->map()->projection().pointForCoordinate(path.coordinateAtIndex(path.count() - 1));
  }

  // `color` at `alpha` over the map's white.
  static platform::Color overWhite(const platform::Color& color, double alpha) {
    return {color.red() * alpha + (1 - alpha), color.green() * alpha + (1 - alpha),
            color.blue() * alpha + (1 - alpha)};
  }

  std::shared_ptr<HXRoute> route;
  std::shared_ptr<HXDirectionsRenderer> renderer;
  std::shared_ptr<RecordingRendererDelegate> floors = std::make_shared<RecordingRendererDelegate>();
};

}  // namespace corvella::testing
