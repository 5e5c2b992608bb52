#pragma once
// Layout constraints: one anchor of a view (or of a view's layout guide) equal to another
// anchor plus a constant, or a size equal to a constant, with a priority. Active
// constraints decide the frames of the views that do not take their frames as given
// (translatesAutoresizingMaskIntoConstraints off); a layout pass solves them together
// (View::layoutIfNeeded).
//
// Constraints are made inactive from anchors, then activated. A constraint holds its
// views weakly; while active it is held by the view of its first anchor. Removing a view
// from its superview deactivates the constraints between its subtree and the views left
// behind. Main thread only, like views.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/ui/layout_anchor.h"

namespace corvella::platform {

class CORVELLA_EXPORT LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  // Priorities run from 1 to 1000. A required constraint always holds unless it
  // contradicts other required ones; the others hold as far as the higher ones allow.
  static constexpr float kPriorityRequired = 1000;
  static constexpr float kPriorityDefaultHigh = 750;
  static constexpr float kPriorityDefaultLow = 250;

  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

  bool isActive() const { return !installedOn_.expired(); }
  // Activating a constraint whose first view has gone does nothing.
  void setActive(bool active);

  double constant() const { return constant_; }
  void setConstant(double constant);
  float priority() const { return priority_; }
  // Clamped to 1 ... 1000.
  void setPriority(float priority);

  const LayoutAnchorRef& firstAnchor() const { return first_; }
  // None for a size equal to a constant.
  const std::optional<LayoutAnchorRef>& secondAnchor() const { return second_; }
  // Activations count up: among constraints of equal priority the earlier one wins.
  std::uint64_t activationOrder() const { return activationOrder_; }

 private:
  template <LayoutAnchorKind>
  friend class LayoutAnchor;

  LayoutConstraint(LayoutAnchorRef first, std::optional<LayoutAnchorRef> second, double constant)
      : first_(std::move(first)), second_(std::move(second)), constant_(constant) {}
  // The view of the first anchor, which holds the constraint while it is active.
  std::shared_ptr<View> firstView() const { return first_.item.view.lock(); }
  void markLayoutNeeded() const;

  LayoutAnchorRef first_;
  std::optional<LayoutAnchorRef> second_;
  double constant_;
  float priority_ = kPriorityRequired;
  std::weak_ptr<View> installedOn_;
  std::uint64_t activationOrder_ = 0;
};

}  // namespace corvella::platform
