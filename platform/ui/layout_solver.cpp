/*
 * Finds the frames of the constrained views of one tree by turning the constraints into linear
 * equations, one system for each axis. solve collects and sorts the constraints, gather numbers
 * the views they touch, and solveAxis adds equations from the most to the least important, relying
 * on LinearEquations to turn away one that contradicts those already in. The results are positions
 * in the root's coordinates, which solve turns back into frames relative to each superview. Frames
 * are applied only after both axes are solved.
 */
#include "platform/ui/layout_solver.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "platform/foundation/log.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/linear_equations.h"

namespace corvella::platform {

namespace {

using Term = LinearEquations::Term;

enum class Axis { Horizontal, Vertical };

// The unknowns are positions in the root's coordinates but a frame is relative to the superview,
// so the parent is kept for converting both ways.
struct Placed {
  View* view;
  View* parent;  // none for the root
};

// Meant for one solve: gather fills views_ and index_ and nothing empties them. Views are held as
// plain pointers, so the tree must stay unchanged while the solver works.
class TreeSolver {
 public:
  explicit TreeSolver(View& root) : root_(root) {}

  // The frames found for the constrained views.
  std::vector<std::pair<View*, Rect>> solve();

 private:
  // The views whose frames the solution sets or reads, root first, each after its superview.
  void gather(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  std::size_t indexOf(View* view);
  // The anchor as a linear expression: terms on the unknowns of `axis`, plus a constant.
  void expression(const LayoutAnchorRef& anchor, Axis axis, double sign, std::vector<Term>& terms,
                  double& constant) const;
  std::vector<double> solveAxis(Axis axis, const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static Axis axisOf(LayoutAttribute attribute);

  View& root_;
  std::vector<Placed> views_;
  std::map<View*, std::size_t> index_;
};

// The unknowns of view i on an axis: its position (2i) and its size (2i + 1).
std::size_t position(std::size_t i) { return 2 * i; }
// View 3 thus has unknowns 6 and 7, and n views need 2n on each axis.
std::size_t size(std::size_t i) { return 2 * i + 1; }

double along(const Point& p, Axis axis) { return axis == Axis::Horizontal ? p.x : p.y; }
double along(const Size& s, Axis axis) { return axis == Axis::Horizontal ? s.width : s.height; }

void forEachView(View& view, const std::function<void(View&)>& visit) {
  visit(view);
  for (const auto& subview : view.subviews()) forEachView(*subview, visit);
}

std::string describe(const LayoutConstraint& c) {
  return "constant " + std::to_string(c.constant()) + ", priority " + std::to_string(c.priority());
}

Axis TreeSolver::axisOf(LayoutAttribute attribute) {
  switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::CenterX:
    case LayoutAttribute::Width:
      return Axis::Horizontal;
    default:
      return Axis::Vertical;
  }
}

// Climbs until it meets the root or a view already numbered, then numbers on the way down. With
// root > A > B and only B constrained, the root gets 0, A gets 1 and B gets 2. The view must lie
// under root_.
std::size_t TreeSolver::indexOf(View* view) {
  if (const auto it = index_.find(view); it != index_.end()) return it->second;
  const auto parent = view == &root_ ? nullptr : view->superview();
  if (parent) indexOf(parent.get());  // superviews come first
  index_[view] = views_.size();
  views_.push_back({view, parent.get()});
  return index_[view];
}

void TreeSolver::gather(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  // The root must be first: solveAxis and solve both take index 0 to be the root.
  indexOf(&root_);
  for (const auto& c : constraints) {
    indexOf(c->firstAnchor().item.view.lock().get());
    if (c->secondAnchor()) indexOf(c->secondAnchor()->item.view.lock().get());
  }
}

void TreeSolver::expression(const LayoutAnchorRef& anchor, Axis axis, double sign, std::vector<Term>& terms,
                            double& constant) const {
  const auto view = anchor.item.view.lock();
  const std::size_t i = index_.at(view.get());
  // A guide's rectangle is the view's, inset.
  double start = 0, end = 0;
  if (anchor.item.guide != LayoutGuideKind::None) {
    EdgeInsets insets = view->safeAreaInsets();
    if (anchor.item.guide == LayoutGuideKind::Margins) {
      const EdgeInsets& margins = view->layoutMargins();
      insets = {insets.top + margins.top, insets.left + margins.left, insets.bottom + margins.bottom,
                insets.right + margins.right};
    }
    start = axis == Axis::Horizontal ? insets.left : insets.top;
    end = axis == Axis::Horizontal ? insets.right : insets.bottom;
  }
  // Insets move the edges of a guide inwards. With 10 at the start and 30 at the end, Left is
  // position + 10, Right is position + size - 30, Width is size - 40 and CenterX is position +
  // size / 2 - 10.
  switch (anchor.attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Top:
      terms.push_back({position(i), sign});
      constant += sign * start;
      break;
    case LayoutAttribute::Right:
    case LayoutAttribute::Bottom:
      terms.push_back({position(i), sign});
      terms.push_back({size(i), sign});
      constant -= sign * end;
      break;
    case LayoutAttribute::Width:
    case LayoutAttribute::Height:
      terms.push_back({size(i), sign});
      constant -= sign * (start + end);
      break;
    case LayoutAttribute::CenterX:
    case LayoutAttribute::CenterY:
      terms.push_back({position(i), sign});
      terms.push_back({size(i), sign * 0.5});
      constant += sign * (start - end) / 2;
      break;
  }
}

std::vector<double> TreeSolver::solveAxis(Axis axis,
                                          const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  LinearEquations equations(2 * views_.size());
  // A view's frame, as its position relative to its superview's content.
  const auto keepPlace = [&](std::size_t i) {
    const Placed& placed = views_[i];
    // A frame at 30 in a superview whose bounds start at 10 lies 20 from the superview's position.
    const double offset =
        along(placed.view->frame().origin, axis) - along(placed.parent->bounds().origin, axis);
    equations.add({{position(i), 1}, {position(index_.at(placed.parent)), -1}}, offset);
  };
  const auto keepSize = [&](std::size_t i) {
    equations.add({{size(i), 1}}, along(views_[i].view->frame().size, axis));
  };

  // The root stays at the origin; its size is its frame's unless constraints decide it.
  equations.add({{position(0), 1}}, 0);
  // Given frames go in before any constraint, so no constraint can move or resize these views.
  for (std::size_t i = 0; i < views_.size(); ++i) {
    if (!views_[i].view->translatesAutoresizingMaskIntoConstraints()) continue;
    if (i > 0) keepPlace(i);
    keepSize(i);
  }
  for (const auto& c : constraints) {
    if (axisOf(c->firstAnchor().attribute) != axis) continue;
    std::vector<Term> terms;
    double constant = 0;
    expression(c->firstAnchor(), axis, 1, terms, constant);
    if (c->secondAnchor()) expression(*c->secondAnchor(), axis, -1, terms, constant);
    // First anchor minus second equals the constant, with inset amounts moved to the right. A top
    // tied to the root's safe-area top plus 8, with an inset of 20, gives position - root position
    // = 28.
    const auto outcome = equations.add(terms, c->constant() - constant);
    if (outcome == LinearEquations::Outcome::Conflict && c->priority() >= LayoutConstraint::kPriorityRequired)
      devLog("Layout: a required constraint (" + describe(*c) + ") contradicts the others and is left out");
  }
  for (std::size_t i = 0; i < views_.size(); ++i) {
    const View& view = *views_[i].view;
    if (view.translatesAutoresizingMaskIntoConstraints()) continue;
    const double intrinsic = along(view.intrinsicContentSize(), axis);
    // A negative intrinsic size adds no equation. One that contradicts the constraints is turned
    // away by add, so the outcome needs no check.
    if (intrinsic >= 0) equations.add({{size(i), 1}}, intrinsic);
  }
  for (std::size_t i = 0; i < views_.size(); ++i) {
    if (views_[i].view->translatesAutoresizingMaskIntoConstraints()) continue;
    // Size goes before place so that a view tied by one edge moves rather than stretches: at 10
    // and 100 wide, with its right edge tied to 200, it goes to 100 and keeps its width.
    keepSize(i);
    if (i > 0) keepPlace(i);
  }
  return equations.solution();
}

std::vector<std::pair<View*, Rect>> TreeSolver::solve() {
  // The active constraints whose views all lie in this tree, most important first.
  std::vector<std::shared_ptr<LayoutConstraint>> constraints;
  // Also drops constraints whose view has gone, which lets gather and expression use the locked
  // views without a check.
  const auto inTree = [&](const LayoutAnchorRef& anchor) {
    const auto view = anchor.item.view.lock();
    return view && view->isDescendantOfView(root_);
  };
  forEachView(root_, [&](View& view) {
    for (const auto& c : view.constraints()) {
      if (inTree(c->firstAnchor()) && (!c->secondAnchor() || inTree(*c->secondAnchor())))
        constraints.push_back(c);
    }
  });
  if (constraints.empty()) return {};
  // The order decides who wins, since an equation added earlier beats a later one that contradicts
  // it.
  std::stable_sort(constraints.begin(), constraints.end(), [](const auto& a, const auto& b) {
    if (a->priority() != b->priority()) return a->priority() > b->priority();
    return a->activationOrder() < b->activationOrder();
  });
  gather(constraints);
  const auto x = solveAxis(Axis::Horizontal, constraints);
  const auto y = solveAxis(Axis::Vertical, constraints);
  std::vector<std::pair<View*, Rect>> frames;
  if (!root_.translatesAutoresizingMaskIntoConstraints())
    frames.push_back({&root_, {root_.frame().origin, {x[size(0)], y[size(0)]}}});
  for (std::size_t i = 1; i < views_.size(); ++i) {
    const Placed& placed = views_[i];
    if (placed.view->translatesAutoresizingMaskIntoConstraints()) continue;
    // The reverse of keepPlace: a view at 50 in a superview at 30 whose bounds start at 10 gets
    // the frame origin 30.
    const std::size_t p = index_.at(placed.parent);
    const Point content = placed.parent->bounds().origin;
    frames.push_back(
        {placed.view,
         {{x[position(i)] - x[position(p)] + content.x, y[position(i)] - y[position(p)] + content.y},
          {x[size(i)], y[size(i)]}}});
  }
  return frames;
}

}  // namespace

void solveConstraints(View& root) {
  for (const auto& [view, frame] : TreeSolver(root).solve()) view->applyLayoutFrame(frame);
  // A change marks the first view of its constraint, which can be anywhere in the tree, so every
  // view is cleared.
  forEachView(root, [](View& view) { view.needsSolve_ = false; });
}

}  // namespace corvella::platform
