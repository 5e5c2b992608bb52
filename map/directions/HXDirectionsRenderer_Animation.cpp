// The stroke animation: once the camera has moved, the solid line grows from the start
// of the drawn path to its end over the wide stroke's colour, one style update every
// 0.05 s.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "map/directions/HXDirectionsRenderer.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/mapkit/style_span.h"

namespace corvella {

namespace {

constexpr auto kAnimationStep = std::chrono::milliseconds(50);
// The animated distance reaches a little beyond the route's own, so the line ends solid.
constexpr float kDistanceMargin = 1.1F;

}  // namespace

void HXDirectionsRenderer::animate(double seconds) {
  animationDuration_ = seconds;
  if (!currentLeg()) return;
  // While the camera moves the whole line waits in the background colour. The animated
  // distance is not known before the move (a draw starts it at 0), so the line's own
  // colour shows it.
  if (mapAnimationDuration_ > 0 && seconds > 0) {
    if (polyline_) polyline_->setStrokeColor(backgroundColor_);
    showAnimationStateForCompletionPercentage(0);
  }
  resetPolylineAnimation();
  std::weak_ptr<HXDirectionsRenderer> weakSelf = weak_from_this();
  animationStart_.cancel();
  animationStart_ = platform::DelayedCall::schedule(
      platform::DispatchQueue::main(), platform::fromSeconds(mapAnimationDuration_), [weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        const auto leg = self->currentLeg();
        if (!leg) return;
        if (self->mapAnimationDuration_ > 0) {
          if (self->polyline_) self->polyline_->setStrokeColor(self->backgroundColor_);
          self->showAnimationStateForCompletionPercentage(0);
        }
        if (self->polyline_) {
          const auto step = self->currentStep();
          const double distance = step ? step->distance().value_or(0) : leg->distance().value_or(0);
          self->animationDistance_ = kDistanceMargin * static_cast<float>(distance);
        }
        if (self->polyline_) self->polyline_->setStrokeColor(self->solidColor_);
        self->doAnimationStep();
      });
}

void HXDirectionsRenderer::animate() {
  if (animationDuration_ > 0) animate(animationDuration_);
}

void HXDirectionsRenderer::doAnimationStep() {
  const auto now = platform::clock().monotonicNow();
  const double elapsed = animationStartTime_ ? platform::toSeconds(now - *animationStartTime_) : 0;
  // A duration of 0 shows the whole line at once.
  const float progress = animationDuration_ > 0 ? static_cast<float>(elapsed / animationDuration_) : 1.0F;
  if (progress < 1) {
    if (!polylineAnimationTimer_) {
      animationStartTime_ = now;
      std::weak_ptr<HXDirectionsRenderer> weakSelf = weak_from_this();
      polylineAnimationTimer_ =
          platform::RepeatingTimer::start(platform::DispatchQueue::main(), kAnimationStep, [weakSelf] {
            if (const auto self = weakSelf.lock()) self->doAnimationStep();
          });
    }
  } else {
    resetPolylineAnimation();
  }
  showAnimationStateForCompletionPercentage(std::min(progress, 1.0F));
}

void HXDirectionsRenderer::resetPolylineAnimation() {
  if (polylineAnimationTimer_) polylineAnimationTimer_->invalidate();
  polylineAnimationTimer_.reset();
  animationStartTime_.reset();
}

void HXDirectionsRenderer::showAnimationStateForCompletionPercentage(float fraction) {
  if (!polyline_) return;
  const double done = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0F, 1.0F);
  polyline_->setSpans(platform::styleSpans(polyline_->path(), {{solidColor_}, {backgroundColor_}},
                                           {animationDistance_ * done, animationDistance_ * (1 - done)}));
}

}  // namespace corvella
