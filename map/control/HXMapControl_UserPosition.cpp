// The user's position on the map: a marker with an accuracy circle, fed by the position
// providers the control is the delegate of; in full with the circle on the user's floor,
// at half opacity without it on another. The older position record (`currentPosition`)
// is kept up to date alongside.
#include <cmath>
#include <typeinfo>

#include "Public/data/entry/Corvella.h"
#include "map/control/HXMapControl.h"
#include "map/floorselector/HXFloorSelectorControl.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

constexpr char kUserMarkerTitle[] = "My location";
constexpr char kIndicatorName[] = "Current Position (deprecated)";
constexpr char kHeadingKey[] = "headingdegrees";
// The delay after which a failed provider starts again (in the provider's own unit).
constexpr std::int32_t kRestartDelay = 10;
constexpr float kOtherFloorOpacity = 0.5f;

// The position's heading when it has one; not a number otherwise, so that the marker
// keeps the rotation it has.
double headingOf(const HXPositionResult& position) {
  const bool given = position.headingAvailable() && position.properties().contains(kHeadingKey);
  return given ? position.getHeadingDegrees() : std::nan("");
}

}  // namespace

void HXMapControl::observePositionProviders() {
  observations_.push_back(platform::NotificationCenter::defaultCenter().addObserver<HXMapControl>(
      shared_from_this(), kHXPositionProviderReassignedNotification,
      &HXMapControl::positionProviderReassigned));
}

void HXMapControl::positionProviderReassigned(const platform::Notification& notification) {
  const auto* self = static_cast<HXPositionProviderDelegate*>(this);
  for (const auto& provider : positionProviders_) {
    if (provider->delegate().lock().get() == self) provider->setDelegate({});
  }
  // The control listens to the new provider only; without one, to none.
  positionProviders_.clear();
  if (const auto provider = notification.objectAs<HXPositionProvider>()) addPositionProvider(provider);
}

void HXMapControl::addPositionProvider(const std::shared_ptr<HXPositionProvider>& provider) {
  if (!provider) return;
  positionProviders_ = {provider};
  provider->setDelegate(std::weak_ptr<HXMapControl>(weak_from_this()));
}

void HXMapControl::onPositionUpdate(const std::shared_ptr<HXPositionResult>& position) {
  if (!position) return;
  if (const auto point = position->geometry()) {
    setUserLocation(point->getCoordinate(), position->getFloor(), position->getProbability(),
                    headingOf(*position));
    // Only the built-in selector marks the user's floor; a subclass or the application's
    // own selector is left alone.
    const auto selector = effectiveFloorSelector();
    const HXFloorSelectorProtocol* shown = selector.get();
    if (shown && typeid(*shown) == typeid(HXFloorSelectorControl))
      std::static_pointer_cast<HXFloorSelectorControl>(selector)->setUserFloor(position->getFloor());
  }
  updateCurrentPosition(position);
  const auto listener = delegate();
  if (listener && listener->implements(HXMapControlDelegate::Operation::OnPositionUpdate))
    listener->onPositionUpdate(position);
}

void HXMapControl::onPositionFailed(const std::shared_ptr<HXPositionProvider>& provider) {
  if (provider && provider->isRunning()) {
    provider->stopPositioning(std::nullopt);
    provider->startPositioningAfter(kRestartDelay, std::nullopt);
  }
  for (const auto& other : positionProviders_) {
    if (other != provider && !other->isRunning()) other->startPositioning(std::nullopt);
  }
}

void HXMapControl::setUserLocation(const platform::LocationCoordinate& coordinate,
                                   std::optional<double> floor, double accuracy, double heading) {
  if (!platform::isValidLocationCoordinate(coordinate)) return;
  userLocationMarker_->setTitle(kUserMarkerTitle);
  userLocationMarker_->setPosition(coordinate);
  if (std::isfinite(heading)) userLocationMarker_->setRotation(heading);
  const double radius = accuracy > 0 && std::isfinite(accuracy) ? accuracy : 0;
  userLocationCircle_->setPosition(coordinate);
  userLocationCircle_->setRadius(radius);
  userLocationCircle_->setAccessibilityLabel(platform::replacingOccurrences(
      userLocationAccuracyAccessibilityLabel_, "%@", std::to_string(static_cast<std::int64_t>(radius))));
  redrawUserLocationForFloor(floor);
}

void HXMapControl::redrawUserLocationForFloor(std::optional<double> floor) {
  if (!showUserPosition_ || !userLocationMarker_->icon() ||
      !platform::isValidLocationCoordinate(userLocationCircle_->position())) {
    userLocationMarker_->setMap(nullptr);
    userLocationCircle_->setMap(nullptr);
    return;
  }
  userLocationMarker_->setMap(map_);
  const bool onFloorShown = currentFloor_.value_or(0) == static_cast<std::int32_t>(floor.value_or(0));
  userLocationCircle_->setMap(onFloorShown ? map_ : nullptr);
  userLocationMarker_->setOpacity(onFloorShown ? 1.0f : kOtherFloorOpacity);
  if (userLocationMarker_->icon() != userLocationMarkerImage_)
    userLocationMarker_->setIcon(userLocationMarkerImage_);
}

void HXMapControl::showUserPosition(bool show) {
  showUserPosition_ = show;
  setCurrentPosition(currentPosition_);
}

void HXMapControl::setCurrentPosition(const std::shared_ptr<HXPositionIndicator>& position) {
  currentPosition_ = position;
  const auto point = position ? position->geometry() : nullptr;
  if (!point) return;
  setUserLocation({point->lat(), point->lng()}, position->floor(), position->probability(),
                  position->bearing());
}

void HXMapControl::updateCurrentPosition(const std::shared_ptr<HXPositionResult>& position) {
  const auto point = position ? position->geometry() : nullptr;
  if (!point) return;
  // The record is filled before it is kept: the user's position was drawn from this
  // result already, and a record without its accuracy would draw the circle at 0 m.
  auto indicator =
      currentPosition_ ? currentPosition_ : HXPositionIndicator::initWithPoint(point, kIndicatorName);
  indicator->setGeometry(point);
  if (const auto floor = position->getFloor()) indicator->setFloor(*floor);
  indicator->setProbability(position->getProbability());
  indicator->setBearing(headingOf(*position));
  currentPosition_ = indicator;
}

double HXMapControl::ToRad(double degrees) { return degrees * 0.017453292519943295; }

double HXMapControl::ToDeg(double radians) { return std::fmod(radians * 57.29577951308232, 360); }

}  // namespace corvella
