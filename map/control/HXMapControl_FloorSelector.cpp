// The floor selector on the map view: the built-in one, or the application's own in its
// place, and the user's picks in it.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "Public/data/geometry/HXMapExtend.h"
#include "map/control/HXMapControl.h"
#include "map/floorselector/HXFloorSelectorControl.h"
#include "platform/foundation/number_text.h"

namespace corvella {

namespace {

// The built-in selector's most height on a map view that has no height yet.
constexpr double kDefaultSelectorMaxHeight = 180.0;

// A selector's floor index as the control's: whole, within 32 bits.
std::int32_t controlFloorOf(double floor) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(platform::clampedInt64(floor),
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::shared_ptr<HXFloorSelectorProtocol> HXMapControl::effectiveFloorSelector() const {
  if (customFloorSelector_) return customFloorSelector_;
  return floorSelector_.get();
}

void HXMapControl::createDefaultFloorSelector() {
  // A built-in selector made before leaves the map view with the new one's coming.
  if (const auto previous = floorSelector_.get()) previous->removeFromSuperview();
  const auto selector = HXFloorSelectorControl::init();
  floorSelector_.set(selector);
  const double halfHeight = map_->frame().size.height / 2;
  selector->setMaxHeight(halfHeight != 0 ? halfHeight : kDefaultSelectorMaxHeight);
  selector->setDelegate(weak_from_this());
  if (!floorSelectorHidden_) selector->addToMap(map_);
}

void HXMapControl::setCustomFloorSelector(const std::shared_ptr<HXFloorSelectorProtocol>& selector) {
  if (selector == customFloorSelector_) return;
  if (const auto previous = customFloorSelector_) {
    previous->setDelegate({});
    previous->deactivate();
  }
  customFloorSelector_ = selector;
  if (selector) {
    selector->setDelegate(weak_from_this());
    if (const auto builtIn = floorSelector_.get()) {
      builtIn->removeFromSuperview();
      floorSelector_.set(nullptr);
    }
  } else if (!floorSelector_.get() && currentBuilding_) {
    createDefaultFloorSelector();
  }
  if (const auto effective = effectiveFloorSelector()) effective->updateFloors(currentBuilding_);
}

void HXMapControl::setFloorSelectorHidden(bool hidden) {
  floorSelectorHidden_ = hidden;
  const auto builtIn = floorSelector_.get();
  if (!builtIn) return;
  if (hidden) {
    builtIn->removeFromSuperview();
  } else {
    builtIn->addToMap(map_);
  }
}

void HXMapControl::floorHasChanged(double floor) {
  setCurrentFloor(controlFloorOf(floor));
  if (currentBuilding_ && currentFloor_) currentBuilding_->setCurrentFloor(*currentFloor_);
  const auto listener = delegate();
  if (listener && currentFloor_ && listener->implements(HXMapControlDelegate::Operation::FloorDidChange))
    listener->floorDidChange(*currentFloor_);
  // The building in view is looked for again; it keeps the picked floor when it has it.
  const auto bounds = lastIdledMapBounds();
  if (venueCollection_ && venueProvider_ && bounds)
    venueProvider_->getBuildingWithinBounds(HXMapExtend(*bounds));
}

}  // namespace corvella
