/*
 * Scrolls by moving the bounds origin, by which the base class shifts all it draws. An animated
 * scroll is a delayed call that ends in the immediate setter, so the delegate is told from one
 * place. Delayed calls hold the view weakly and may outlive it. A flash only raises a flag, which
 * drawOverSubviews reads and a second delayed call lowers.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/graphics/image_context.h"

namespace corvella::platform {

namespace {

// The indicator bars: their thickness, distance from the edges and least length, in points.
constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorInset = 3;
constexpr double kIndicatorMinLength = 12;

Color indicatorColor(ScrollIndicatorStyle style) {
  switch (style) {
    case ScrollIndicatorStyle::Black:
      return {0, 0, 0, 0.5};
    case ScrollIndicatorStyle::White:
      return {1, 1, 1, 0.5};
    case ScrollIndicatorStyle::Default:
      break;
  }
  return {0, 0, 0, 0.35};
}

// Where a bar lies along a track `track` long showing `visible` of `content`, scrolled by
// `offset`: its start and length.
std::pair<double, double> indicatorSpan(double track, double visible, double content, double offset) {
  // The lower bound is cut to the track because std::clamp needs its bounds in order. With a track
  // of 94, 100 points visible of 400 give a bar of 23.5; of 4000 they would give 2.35, raised to
  // 12.
  const double length = std::clamp(track * visible / content, std::min(kIndicatorMinLength, track), track);
  // Callers make sure that content exceeds visible, so the divisor is positive. The clamp keeps
  // the bar on its track when the offset lies outside the content.
  const double progress = std::clamp(offset / (content - visible), 0.0, 1.0);
  return {(track - length) * progress, length};
}

}  // namespace

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
  landing_.cancel();
  indicatorFade_.cancel();
}

void ScrollView::setContentOffset(const Point& offset) {
  // Cancelled before the comparison, so that setting the present offset again still stops a scroll
  // under way.
  landing_.cancel();
  if (offset == contentOffset()) return;
  setBoundsOrigin(offset);
  if (const auto listener = delegate()) listener->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  const std::weak_ptr<View> weak = weak_from_this();
  // Without a shared owner, as during construction, a delayed call could not find the view again,
  // so the offset is set at once.
  if (!animated || weak.expired()) {
    setContentOffset(offset);
    return;
  }
  landing_.cancel();
  if (offset == contentOffset()) return;
  landing_ = DelayedCall::schedule(DispatchQueue::main(), kScrollAnimationDuration, [weak, offset] {
    if (const auto view = weak.lock()) static_cast<ScrollView&>(*view).setContentOffset(offset);
  });
}

void ScrollView::flashScrollIndicators() {
  // A second flash restarts the full duration; the earlier call would otherwise hide the bars too
  // soon.
  indicatorFade_.cancel();
  const std::weak_ptr<View> weak = weak_from_this();
  if (weak.expired()) return;
  indicatorsShowing_ = true;
  indicatorFade_ = DelayedCall::schedule(DispatchQueue::main(), kScrollIndicatorFlashDuration, [weak] {
    if (const auto view = weak.lock()) static_cast<ScrollView&>(*view).indicatorsShowing_ = false;
  });
}

void ScrollView::drawOverSubviews(ImageContext& context) const {
  if (!indicatorsShowing_) return;
  const Rect b = bounds();
  context.saveState();
  context.setFillColor(indicatorColor(indicatorStyle_));
  if (showsVertical_ && contentSize_.height > b.size.height && b.size.height > 2 * kIndicatorInset) {
    const double track = b.size.height - 2 * kIndicatorInset;
    const auto [start, length] = indicatorSpan(track, b.size.height, contentSize_.height, b.minY());
    // The context is already shifted by the scroll, so adding the bounds origin keeps the bar in
    // place while the content moves.
    context.fillRoundedRect(
        {{b.maxX() - kIndicatorInset - kIndicatorThickness, b.minY() + kIndicatorInset + start},
         {kIndicatorThickness, length}},
        kIndicatorThickness / 2);
  }
  if (showsHorizontal_ && contentSize_.width > b.size.width && b.size.width > 2 * kIndicatorInset) {
    const double track = b.size.width - 2 * kIndicatorInset;
    const auto [start, length] = indicatorSpan(track, b.size.width, contentSize_.width, b.minX());
    context.fillRoundedRect(
        {{b.minX() + kIndicatorInset + start, b.maxY() - kIndicatorInset - kIndicatorThickness},
         {length, kIndicatorThickness}},
        kIndicatorThickness / 2);
  }
  context.restoreState();
}

}  // namespace corvella::platform
