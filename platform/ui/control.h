#pragma once
// Controls: views that the user works with, and that tell their targets of what happened
// by events. Their state (enabled, selected, highlighted) picks what they show.
#include <functional>
#include <utility>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// What a control shows for; lookups of a state with nothing of its own fall back to Normal.
enum class ControlState { Normal, Highlighted, Disabled, Selected };
inline constexpr int kControlStateCount = 4;

enum class ControlEvent {
  TouchDown,      // a finger came down on the control
  TouchUpInside,  // and was lifted on it: a tap
};

// Where the content sits across the control.
enum class ContentHorizontalAlignment { Center, Left, Right };

class CORVELLA_EXPORT Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  Control();
  explicit Control(const Rect& frame);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // Disabled, else highlighted, else selected, else normal.
  ControlState state() const;

  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);

  // `action` runs, with this control, on every `event`, after the actions added before.
  // The control holds its actions: an action that needs the control, or something that
  // holds the control, takes it weakly.
  void addTarget(ControlEvent event, Action action);
  // Runs the actions of `event` now, whatever the control's state.
  void sendActionsForControlEvents(ControlEvent event);

  // The user taps the control: when it is enabled and it and its superviews take touches,
  // touch down (highlighted meanwhile), then touch up inside, each with its actions.
  // Returns whether the tap was taken.
  bool tap();

  // The view's traits, with Selected and NotEnabled as the state says.
  AccessibilityTraits accessibilityTraits() const override;

 protected:
  // Called after the state changed.
  virtual void stateDidChange() {}

 private:
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
  std::vector<std::pair<ControlEvent, Action>> actions_;
};

}  // namespace corvella::platform
