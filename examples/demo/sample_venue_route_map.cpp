#include "sample_venue_route_map.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "map/CorvellaMap.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_loop.h"
#include "platform/mapkit/map_renderer.h"
#include "sample_venue_map.h"
#include "sdk_answer.h"

using namespace corvella;
using namespace corvella::platform;

namespace {

// Hears that the map control's content is ready.
class ContentReady : public HXMapControlDelegate {
 public:
  bool implements(Operation operation) const override { return operation == Operation::MapContentReady; }
  void mapContentReady() override { ready = true; }
  bool ready = false;
};

// Shows on the map control, and on its floor selector, the floor the renderer draws on.
class FloorFollower : public HXDirectionsRendererDelegate {
 public:
  explicit FloorFollower(std::weak_ptr<HXMapControl> control) : control_(std::move(control)) {}
  void floorDidChange(std::int32_t floor) override {
    const auto control = control_.lock();
    if (!control) return;
    control->setCurrentFloor(floor);
    if (const auto selector = control->effectiveFloorSelector()) selector->setFloor(floor);
  }

 private:
  std::weak_ptr<HXMapControl> control_;
};

// Pumps the main queue for `seconds`.
void runFor(double seconds) {
  auto passed = std::make_shared<bool>(false);
  DispatchQueue::main().after(fromSeconds(seconds), [passed] { *passed = true; });
  MainLoop::instance().runUntil([passed] { return *passed; }, kDemoWaitLimit);
}

}  // namespace

bool writeSampleVenueRoutePngs(const std::shared_ptr<HXRoute>& route, const std::filesystem::path& resources,
                               const std::string& language, const std::filesystem::path& folder) {
  auto map = MapView::create({{0, 0}, {1280, 800}});
  auto control = HXMapControl::initWithMap(map);
  auto ready = std::make_shared<ContentReady>();
  control->setDelegate(ready);
  MainLoop::instance().runUntil([&] { return ready->ready; }, kDemoWaitLimit);
  if (!ready->ready) {
    std::printf("Route map: the map control did not get the venue ready\n");
    return false;
  }

  auto renderer = HXDirectionsRenderer::init();
  auto floors = std::make_shared<FloorFollower>(control);
  renderer->setDelegate(floors);
  renderer->setFitMode(HXDirectionsRendererFitModeBoundsOnly);
  renderer->setMap(map);
  renderer->setRoute(route);
  std::vector<std::shared_ptr<Overlay>> rooms;
  for (std::size_t leg = 0; leg < route->legs().size(); ++leg) {
    renderer->setRouteLegIndex(static_cast<std::int64_t>(leg));
    // The renderer draws 100 ms after the last change; then its camera moves.
    runFor(0.2);
    // Once it rests, the markers under the line are hidden.
    runFor(renderer->mapAnimationDuration() + 0.5);
    // The rooms of the leg's floor under the line, drawn by the demo as for the ground floor.
    for (const auto& overlay : rooms) overlay->setMap(nullptr);
    rooms.clear();
    addSampleVenueFloor(map, resources, language, renderer->latestFloor(), &rooms);
    const auto file = folder / ("sample-venue-route-leg-" + std::to_string(leg + 1) + ".png");
    HXError error;
    const auto png =
        renderMapPng(*map, {.scale = 2, .backgroundColor = Color::fromHexString("#E8E6E1")}, &error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!renderer->isRenderingRoute() || !png || !(out << *png) || !out.flush()) {
      std::printf("Route map: cannot draw leg %zu into %s %s\n", leg + 1, file.c_str(),
                  error.description().c_str());
      return false;
    }
    std::printf("Route map: leg %zu (floor %d) drawn into %s\n", leg + 1, renderer->latestFloor(),
                file.c_str());
  }
  renderer->setRoute(nullptr);
  runFor(0.2);
  return true;
}
