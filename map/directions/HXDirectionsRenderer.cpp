// The directions renderer's state: creation, the setters, the throttled redraw, the
// rendering notifications and the leg markers' taps.
#include "map/directions/HXDirectionsRenderer.h"

#include <chrono>

#include "Private/data/logger/HXLogger.h"
#include "map/directions/HXMapRouteLegButton.h"
#include "map/markers/HXDynamicFont.h"
#include "platform/dispatch/dispatch_queue.h"

namespace corvella {

namespace {

// Posted by the map view's delegate with the tapped marker as object.
constexpr char kMarkerTappedNotification[] = "CRMarkerTapped";
constexpr auto kRerenderDelay = std::chrono::milliseconds(100);
constexpr double kPreviousButtonSide = 16;
constexpr float kBackgroundAlpha = 0.3F;

}  // namespace

HXDirectionsRenderer::HXDirectionsRenderer()
    : solidColor_(defaultColor()), backgroundColor_(defaultColor().withAlpha(kBackgroundAlpha)) {}

std::shared_ptr<HXDirectionsRenderer> HXDirectionsRenderer::init() {
  std::shared_ptr<HXDirectionsRenderer> renderer(new HXDirectionsRenderer());
  // Kept out of the constructor because shared_from_this() and weak_from_this() work only once a
  // shared_ptr owns the renderer.
  renderer->setUp();
  return renderer;
}

void HXDirectionsRenderer::setUp() {
  // Each setter from here to setFitBounds() requests a redraw of its own; the requests collapse
  // into one, as only the latest number draws.
  setNextRouteLegButton(HXMapRouteLegButton::initWithFrame());
  auto previous = HXMapRouteLegButton::initWithFrame();
  previous->setFrame({{0, 0}, {kPreviousButtonSide, kPreviousButtonSide}});
  previous->imageView()->setFrame({{0, 0}, {kPreviousButtonSide, kPreviousButtonSide}});
  setPreviousRouteLegButton(previous);
  setSolidColor(std::nullopt);
  setBackgroundColor(std::nullopt);
  setRouteLegIndex(-1);
  setRouteStepIndex(-1);
  setFitBounds(true);
  markerTapObservation_ = platform::NotificationCenter::defaultCenter().addObserver<HXDirectionsRenderer>(
      shared_from_this(), kMarkerTappedNotification, &HXDirectionsRenderer::markerTap);
  // Has to follow both button setters, since it scales the fonts they recorded.
  updateFonts();
  std::weak_ptr<HXDirectionsRenderer> weakSelf = weak_from_this();
  hxsdk_onContentSizeChange([weakSelf](std::uint64_t) {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->updateFonts();
    // The map stays the same; setting it again only requests the redraw that puts the newly scaled
    // buttons into the marker icons.
    self->setMap(self->map_);
  });
}

HXDirectionsRenderer::~HXDirectionsRenderer() {
  hxsdk_stopMonitoringContentSizeChanges();
  animationStart_.cancel();
  secondCameraMove_.cancel();
  // clear() posts nothing and does not call shared_from_this(), which would throw during
  // destruction. Keep it that way, or this call breaks.
  clear();
}

platform::Color HXDirectionsRenderer::defaultColor() { return platform::Color::fromHexString("#3071d9"); }

// ---- setters ------------------------------------------------------------------------------

void HXDirectionsRenderer::setMap(const std::shared_ptr<platform::MapView>& map) {
  // The old map keeps the line and markers until the redraw's clear() takes them off. With a null
  // map currentLeg() finds nothing, so that redraw ends in the stopped state.
  map_ = map;
  throttledRerender();
}

void HXDirectionsRenderer::setRoute(const std::shared_ptr<HXRoute>& route) {
  routeLegIndex_ = -1;
  routeStepIndex_ = -1;
  // Assigned before the request, which captures route_ for comparison: a request made with the old
  // route would be dropped when it fires. The indexes above are written directly, so the whole
  // change costs one request.
  route_ = route;
  throttledRerender();
}

void HXDirectionsRenderer::setRouteLegIndex(std::int64_t index) {
  routeLegIndex_ = index;
  throttledRerender();
}

void HXDirectionsRenderer::setRouteStepIndex(std::int64_t index) {
  routeStepIndex_ = index;
  throttledRerender();
}

void HXDirectionsRenderer::setNextRouteLegButton(const std::shared_ptr<platform::Button>& button) {
  nextRouteLegButton_ = button;
  // The font the button came with is the base for updateFonts(). Scaling the label's current font
  // instead would compound with each text-size change.
  if (button) initialFontForNextButton_ = button->titleLabel()->font();
  throttledRerender();
}

void HXDirectionsRenderer::setPreviousRouteLegButton(const std::shared_ptr<platform::Button>& button) {
  previousRouteLegButton_ = button;
  if (button) initialFontForPrevButton_ = button->titleLabel()->font();
  throttledRerender();
}

void HXDirectionsRenderer::setSolidColor(std::optional<platform::Color> color) {
  solidColor_ = color.value_or(defaultColor());
  throttledRerender();
}

void HXDirectionsRenderer::setBackgroundColor(std::optional<platform::Color> color) {
  backgroundColor_ = color.value_or(defaultColor().withAlpha(kBackgroundAlpha));
  throttledRerender();
}

void HXDirectionsRenderer::setFitBounds(bool fit) {
  fitBounds_ = fit;
  throttledRerender();
}

void HXDirectionsRenderer::setFitMode(std::uint64_t mode) {
  fitMode_ = mode;
  throttledRerender();
}

void HXDirectionsRenderer::setContextualInfoSettings(
    const std::shared_ptr<HXDirectionsRendererContextualInfoSettings>& settings) {
  contextualInfoSettings_ = settings;
  updateLabelsFromNearbyLocations();
}

// ---- redraws ------------------------------------------------------------------------------

void HXDirectionsRenderer::throttledRerender() {
  // Each request takes the next number, and only the latest still matches when its delay ends.
  // Requests at 0, 40 and 90 ms get 1, 2 and 3; the calls at 100 and 140 ms find 3 and stop, and
  // the one at 190 ms draws.
  const std::int64_t request = ++lastThrottledRerenderIndex_;
  std::weak_ptr<HXDirectionsRenderer> weakSelf = weak_from_this();
  platform::DispatchQueue::main().after(kRerenderDelay, [weakSelf, request, requestedRoute = route_] {
    const auto self = weakSelf.lock();
    // A newer request draws; so does one made for the route that has replaced this one.
    if (!self || self->lastThrottledRerenderIndex_ != request || self->route_ != requestedRoute) return;
    self->rerender();
    // Follows the redraw because clear() inside it sets the animated distance back to 0 and
    // restarts the start time.
    self->animate();
  });
}

void HXDirectionsRenderer::rerender() {
  // Comes first even when nothing will be drawn, so that a leg that is no longer valid disappears
  // from the map.
  clear();
  if (!currentLeg()) {
    setIsRenderingRoute(false);
    return;
  }
  setIsRenderingRoute(true);
  // Must come after clear(), which drops the nearby names and icons and invalidates lookups
  // already started.
  updateLabelsFromNearbyLocations();
  if (currentStep())
    renderStep();
  else
    renderLeg();
}

// Runs on each redraw and posts even if the state is unchanged, so observers can hear several
// started notifications in a row for one leg.
void HXDirectionsRenderer::setIsRenderingRoute(bool rendering) {
  isRenderingRoute_ = rendering;
  auto& center = platform::NotificationCenter::defaultCenter();
  if (rendering) {
    // The usage event counts legs the user is shown, not redraws: a setting changed while
    // the same leg stays drawn is no new rendering.
    const auto leg = currentLeg();
    if (leg != loggedLeg_.lock()) {
      loggedLeg_ = leg;
      HXLogger::eventWithName(HXLogEventName::DirectionsRendered, HXLogDomain::Directions);
    }
    center.post(kHXDirectionsRenderingStartedNotification, shared_from_this());
  } else {
    // Back to the value for no floor, so that the next floor drawn counts as a change even if it
    // equals the last one reported.
    latestFloor_ = -999;
    // Forgetting the leg makes it count as a new rendering when it is shown again after a stop.
    loggedLeg_.reset();
    center.post(kHXDirectionsRenderingStoppedNotification, shared_from_this());
  }
}

void HXDirectionsRenderer::clear() {
  // Answers still on their way belong to the old path; the new number makes them stale.
  ++nearbyGeneration_;
  gmsPath_.reset();
  gmsPathAccessibilityLabel_.clear();
  nearbyStartIcon_ = nullptr;
  nearbyStartLabel_.reset();
  nearbyEndIcon_ = nullptr;
  nearbyEndLabel_.reset();
  if (polyline_) polyline_->setMap(nullptr);
  if (polylineStroke_) polylineStroke_->setMap(nullptr);
  if (nextRouteLegMarker_) nextRouteLegMarker_->setMap(nullptr);
  if (previousRouteLegMarker_) previousRouteLegMarker_->setMap(nullptr);
  // The markers are dropped, not just hidden as the polylines are, so markerTap() cannot match a
  // late tap on an old one.
  nextRouteLegMarker_ = nullptr;
  previousRouteLegMarker_ = nullptr;
  animationDistance_ = 0;
  animationStartTime_ = platform::clock().monotonicNow();
  mapAnimationDuration_ = 0;
}

std::shared_ptr<HXRouteLeg> HXDirectionsRenderer::currentLeg() const {
  if (!map_ || !route_ || routeLegIndex_ < 0) return nullptr;
  const auto& legs = route_->legs();
  // The negative check above has to precede this cast. With 3 legs, indexes 0 to 2 pass and 3
  // gives no leg.
  if (static_cast<std::uint64_t>(routeLegIndex_) >= legs.size()) return nullptr;
  return legs[static_cast<std::size_t>(routeLegIndex_)];
}

std::shared_ptr<HXRouteStep> HXDirectionsRenderer::currentStep() const {
  const auto leg = currentLeg();
  if (!leg || routeStepIndex_ < 0) return nullptr;
  const auto& steps = leg->steps();
  if (static_cast<std::uint64_t>(routeStepIndex_) >= steps.size()) return nullptr;
  return steps[static_cast<std::size_t>(routeStepIndex_)];
}

// ---- taps and fonts -----------------------------------------------------------------------

void HXDirectionsRenderer::markerTap(const platform::Notification& notification) {
  if (!notification.sender) return;
  // The notification carries whichever marker was tapped, so identity decides; a marker that is
  // neither of the two is ignored.
  if (nextRouteLegMarker_ && notification.sender == platform::ObjectId(nextRouteLegMarker_)) {
    // The next button fires only if another leg follows: with 3 legs and index 2, 2 + 1 < 3 is
    // false and the tap does nothing. The previous marker below has no such check, so its button's
    // actions also run on leg 0.
    if (route_ && routeLegIndex_ + 1 < static_cast<std::int64_t>(route_->legs().size()) &&
        nextRouteLegButton_)
      nextRouteLegButton_->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
  } else if (previousRouteLegMarker_ && notification.sender == platform::ObjectId(previousRouteLegMarker_)) {
    if (previousRouteLegButton_)
      previousRouteLegButton_->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
  }
}

void HXDirectionsRenderer::updateFonts() {
  if (nextRouteLegButton_)
    nextRouteLegButton_->titleLabel()->setFont(
        HXDynamicFont::dynamicFontBasedOnFont(initialFontForNextButton_));
  if (previousRouteLegButton_)
    previousRouteLegButton_->titleLabel()->setFont(
        HXDynamicFont::dynamicFontBasedOnFont(initialFontForPrevButton_));
}

}  // namespace corvella
