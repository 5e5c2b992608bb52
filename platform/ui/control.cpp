/*
 * Turns taps into event actions and tells subclasses when a state flag changes. The three flags
 * are kept separately and state() ranks them. A tap checks the chain of superviews, then sends
 * touch down and touch up inside through the same action list.
 */
#include "platform/ui/control.h"

namespace corvella::platform {

namespace {

// Views fainter than this take no touches (as in hit testing).
constexpr double kLeastTouchableAlpha = 0.01;

}  // namespace

Control::Control() : Control(Rect{}) {}

Control::Control(const Rect& frame) : View(frame) { setOpaque(false); }

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  stateDidChange();
}

// stateDidChange runs when the flag changes even if state() stays the same, as when a disabled
// control is selected.
void Control::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  stateDidChange();
}

ControlState Control::state() const {
  if (!enabled_) return ControlState::Disabled;
  if (highlighted_) return ControlState::Highlighted;
  if (selected_) return ControlState::Selected;
  return ControlState::Normal;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
  horizontalAlignment_ = alignment;
  setNeedsLayout();
}

void Control::addTarget(ControlEvent event, Action action) {
  // Calling an empty std::function throws, so empty actions are not stored.
  if (action) actions_.emplace_back(event, std::move(action));
}

void Control::sendActionsForControlEvents(ControlEvent event) {
  const auto self = weak_from_this().lock();  // an action may let go of the control
  const auto actions = actions_;              // an action may add more
  for (const auto& [on, action] : actions) {
    if (on == event) action(*this);
  }
}

bool Control::tap() {
  if (!enabled_) return false;
  for (const View* view = this; view;) {
    // Alpha is tested view by view, not multiplied: 0.05 inside 0.05 still takes touches.
    if (view->isHidden() || !view->isUserInteractionEnabled() || view->alpha() < kLeastTouchableAlpha)
      return false;
    const auto parent = view->superview();
    view = parent.get();  // the tree above is held by whoever holds this control's root
  }
  const auto self = weak_from_this().lock();
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvent::TouchDown);
  // The highlight ends before touch up inside, so its actions see the control's resting look. That
  // second event is sent even if a touch-down action disabled the control.
  setHighlighted(false);
  sendActionsForControlEvents(ControlEvent::TouchUpInside);
  return true;
}

AccessibilityTraits Control::accessibilityTraits() const {
  AccessibilityTraits traits = View::accessibilityTraits();
  if (selected_) traits = traits | AccessibilityTraits::Selected;
  if (!enabled_) traits = traits | AccessibilityTraits::NotEnabled;
  return traits;
}

}  // namespace corvella::platform
