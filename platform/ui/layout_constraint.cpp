/*
 * Makes constraints from anchors, switches them on and off, and marks the layout as needing a
 * solve when they change. An active constraint sits in the list of its first view, which owns it,
 * and points back weakly through installedOn_.
 */
#include "platform/ui/layout_constraint.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/view.h"

namespace corvella::platform {

namespace {

std::uint64_t nextActivationOrder = 0;  // main thread only

}  // namespace

template <LayoutAnchorKind Kind>
std::shared_ptr<LayoutConstraint> LayoutAnchor<Kind>::constraintEqualTo(const LayoutAnchor& other,
                                                                        double constant) const {
  // The constructor is private and open to LayoutAnchor as a friend; std::make_shared could not
  // reach it.
  return std::shared_ptr<LayoutConstraint>(new LayoutConstraint(ref_, other.ref_, constant));
}

template <LayoutAnchorKind Kind>
std::shared_ptr<LayoutConstraint> LayoutAnchor<Kind>::constraintEqualToConstant(double constant) const
    requires(Kind == LayoutAnchorKind::Width || Kind == LayoutAnchorKind::Height) {
  return std::shared_ptr<LayoutConstraint>(new LayoutConstraint(ref_, std::nullopt, constant));
}

// The template bodies live in this file, so each kind must be instantiated here for other files to
// link.
template class LayoutAnchor<LayoutAnchorKind::XAxis>;
template class LayoutAnchor<LayoutAnchorKind::YAxis>;
template class LayoutAnchor<LayoutAnchorKind::Width>;
template class LayoutAnchor<LayoutAnchorKind::Height>;

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) {
    if (c) c->setActive(true);
  }
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) {
    if (c) c->setActive(false);
  }
}

void LayoutConstraint::setActive(bool active) {
  // Without this check a second activation would put the constraint in the view's list twice.
  if (active == isActive()) return;
  if (active) {
    const auto view = firstView();
    if (!view) return;
    view->constraints_.push_back(shared_from_this());
    installedOn_ = view;
    // Every activation takes a new number, so switching a constraint off and on puts it behind
    // others of equal priority.
    activationOrder_ = ++nextActivationOrder;
  } else {
    // isActive() was true, so the view still exists.
    const auto view = installedOn_.lock();
    installedOn_.reset();
    const auto self = shared_from_this();  // the view may hold the last reference
    auto& list = view->constraints_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
  }
  markLayoutNeeded();
}

void LayoutConstraint::setConstant(double constant) {
  if (constant == constant_) return;
  constant_ = constant;
  markLayoutNeeded();
}

void LayoutConstraint::setPriority(float priority) {
  priority_ = priority >= 1 ? std::min(priority, kPriorityRequired) : 1;  // NaN fails >= 1
  markLayoutNeeded();
}

void LayoutConstraint::markLayoutNeeded() const {
  if (const auto view = firstView()) view->needsSolve_ = true;
}

}  // namespace corvella::platform
