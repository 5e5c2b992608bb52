/*
 * Keeps the view tree, lays it out, finds the view under a point and draws the whole. Setters
 * change the state and raise one of two flags: needsSolve_ for the constraints, needsLayout_ for
 * layoutSubviews. Nothing is laid out until layoutIfNeeded climbs to the root and runs passes that
 * solve first and lay out after. Hit testing and drawing use the frames as they stand, so a layout
 * pass should come before them. Both read subviews_ as back to front, hit testing from its end and
 * drawing from its start.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/foundation/log.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/layer.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/layout_solver.h"

namespace corvella::platform {

namespace {

// Views fainter than this take no touches.
constexpr double kLeastTouchableAlpha = 0.01;

Rect unionOf(const Rect& a, const Rect& b) {
  const double left = std::min(a.minX(), b.minX()), top = std::min(a.minY(), b.minY());
  const double right = std::max(a.maxX(), b.maxX()), bottom = std::max(a.maxY(), b.maxY());
  return {{left, top}, {right - left, bottom - top}};
}

// The view of an anchor's item, when it lies in the subtree under `top`.
bool inSubtree(const LayoutAnchorRef& anchor, const View& top) {
  const auto view = anchor.item.view.lock();
  return view && view->isDescendantOfView(top);
}

}  // namespace

View::View() : layer_(std::make_shared<Layer>()) {}

View::View(const Rect& frame) : frame_(frame), layer_(std::make_shared<Layer>()) {}

View::~View() = default;

void View::setFrame(const Rect& frame) {
  if (frame == frame_) return;
  // A mere move leaves the inside of the view as it was, so only a new size asks for
  // layoutSubviews. Constraints may refer to the position, so either change asks for a solve.
  if (!(frame.size == frame_.size)) needsLayout_ = true;
  frame_ = frame;
  needsSolve_ = true;
}

Point View::center() const {
  return {frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2};
}

void View::setCenter(const Point& center) {
  setFrame({{center.x - frame_.size.width / 2, center.y - frame_.size.height / 2}, frame_.size});
}

void View::setBoundsOrigin(const Point& origin) {
  if (origin == boundsOrigin_) return;
  boundsOrigin_ = origin;
  // Guide frames are computed from the bounds, so they shift with the origin.
  needsSolve_ = true;
}

// --- The tree ---

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view) return;
  // Climbing from this view to the root finds `view` if it is this view or one above it; inserting
  // it would close a cycle of shared pointers and make the tree walks endless.
  for (const View* ancestor = this; ancestor;) {
    if (ancestor == view.get()) return;
    const auto parent = ancestor->superview();
    ancestor = parent.get();  // the tree above is held by whoever holds this view's root
  }
  // A view already held here is only reordered: its constraints stay active and didMoveToSuperview
  // is not called.
  const bool moved = view->superview().get() != this;
  if (moved) {
    // Detaching does not notify, so a view that changes superviews hears of it once, below, when
    // the new superview is in place.
    view->detachFromSuperview();
  } else {
    subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), view), subviews_.end());
  }
  view->superview_ = weak_from_this();
  // The index is cut to the present count, taken after a reordered view was removed. With three
  // subviews, moving one to index 3 puts it at 2, the front.
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  needsLayout_ = true;
  needsSolve_ = true;
  if (moved) view->didMoveToSuperview();
}

void View::removeFromSuperview() {
  if (detachFromSuperview()) didMoveToSuperview();
}

bool View::detachFromSuperview() {
  const auto parent = superview_.lock();
  superview_.reset();
  if (!parent) return false;
  const auto self = shared_from_this();  // the superview may have held the last reference
  std::shared_ptr<View> root = parent;
  while (const auto above = root->superview()) root = above;
  // Must run before the view is erased from its siblings: the walk from the root has to reach this
  // subtree as well, since its views hold constraints of their own.
  detachConstraintsFrom(*root);
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  parent->needsLayout_ = true;
  parent->needsSolve_ = true;
  return true;
}

void View::detachConstraintsFrom(View& root) {
  std::vector<std::shared_ptr<LayoutConstraint>> crossing;
  const std::function<void(View&)> collect = [&](View& view) {
    for (const auto& c : view.constraints_) {
      // A constraint crosses when exactly one of its two anchors lies in the subtree. One with no
      // second anchor, such as a fixed width, ties nothing together and stays.
      if (c->secondAnchor() && inSubtree(c->firstAnchor(), *this) != inSubtree(*c->secondAnchor(), *this))
        crossing.push_back(c);
    }
    for (const auto& subview : view.subviews_) collect(*subview);
  };
  // Gathered first and deactivated afterwards, because deactivating changes the constraint lists
  // that the walk goes through.
  collect(root);
  LayoutConstraint::deactivate(crossing);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  const auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
}

bool View::isDescendantOfView(const View& view) const {
  if (this == &view) return true;
  for (auto parent = superview(); parent; parent = parent->superview()) {
    if (parent.get() == &view) return true;
  }
  return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return shared_from_this();
  for (const auto& subview : subviews_) {
    if (auto found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// --- Look ---

bool View::isHidden() const { return layer_->isHidden(); }
void View::setHidden(bool hidden) { layer_->setHidden(hidden); }
double View::alpha() const { return layer_->opacity(); }
void View::setAlpha(double alpha) { layer_->setOpacity(alpha); }
std::optional<Color> View::backgroundColor() const { return layer_->backgroundColor(); }
void View::setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(color); }
bool View::clipsToBounds() const { return layer_->masksToBounds(); }
void View::setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }

// --- Touches ---

bool View::pointInside(const Point& point) const {
  const Rect b = bounds();
  // The right and bottom edges are left out, so a point on the edge shared by two adjoining views
  // belongs to just one: x = 100 is outside a view spanning 0 to 100 and inside its right
  // neighbour.
  return b.minX() <= point.x && point.x < b.maxX() && b.minY() <= point.y && point.y < b.maxY();
}

std::shared_ptr<View> View::hitTest(const Point& point) {
  // Tested before the subviews, so a subview part that sticks out of these bounds takes no
  // touches, even when it is drawn there.
  if (isHidden() || !userInteractionEnabled_ || alpha() < kLeastTouchableAlpha || !pointInside(point))
    return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const View& subview = **it;
    // From these bounds to the subview's: the point (50, 60) in a subview framed at (20, 10) and
    // scrolled to (0, 100) becomes (30, 150).
    const Point inSubview{point.x - subview.frame_.origin.x + subview.boundsOrigin_.x,
                          point.y - subview.frame_.origin.y + subview.boundsOrigin_.y};
    if (auto hit = (*it)->hitTest(inSubview)) return hit;
  }
  return shared_from_this();
}

// --- Layout ---

void View::layoutIfNeeded() {
  std::shared_ptr<View> top;  // holds the tree while it is laid out
  for (auto parent = superview(); parent; parent = parent->superview()) top = parent;
  View& root = top ? *top : *this;
  for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
    if (!root.subtreeNeedsLayout()) return;
    // Solving comes first so that layoutSubviews works with the solved frames. What it changes in
    // turn raises flags that the next pass picks up.
    solveConstraints(root);
    root.layoutSubtree();
  }
  if (root.subtreeNeedsLayout())
    devLog("Layout did not settle: views still ask for layout after the last pass");
}

bool View::subtreeNeedsLayout() const {
  if (needsLayout_ || needsSolve_) return true;
  return std::any_of(subviews_.begin(), subviews_.end(),
                     [](const auto& s) { return s->subtreeNeedsLayout(); });
}

void View::layoutSubtree() {
  if (needsLayout_) {
    // Cleared before the call, so that a request made inside layoutSubviews survives for the next
    // pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  const auto subviews = subviews_;  // layoutSubviews may change them
  for (const auto& subview : subviews) subview->layoutSubtree();
}

void View::applyLayoutFrame(const Rect& frame) {
  // The solve runs before layoutSubtree in the same pass, so a view resized here is laid out in
  // that pass.
  if (!(frame.size == frame_.size)) needsLayout_ = true;
  frame_ = frame;
}

Size View::sizeThatFits(const Size&) const { return frame_.size; }

void View::sizeToFit() { setFrame({frame_.origin, sizeThatFits(frame_.size)}); }

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
  translatesAutoresizingMask_ = translates;
  needsSolve_ = true;
}

EdgeInsets View::safeAreaInsets() const {
  EdgeInsets insets = statedSafeAreaInsets_;
  const auto parent = superview();
  if (!parent) return insets;
  // Recurses up to the root, where only the stated insets count.
  const EdgeInsets outer = parent->safeAreaInsets();
  const Rect room = parent->bounds();
  const double w = frame_.size.width, h = frame_.size.height;
  // An overlap is held between 0 and the view's own side, so a view clear of the covered strip
  // gets 0 and one wholly under it gets no more than its size.
  const auto covered = [](double overlap, double side) { return std::max(0.0, std::min(overlap, side)); };
  insets.left = std::max(insets.left, covered(room.minX() + outer.left - frame_.minX(), w));
  // With 20 points covered at the top of an unscrolled superview, a view at y = 5 gets 15, and one
  // at y = 30 gets 0, unless its stated inset is larger.
  insets.top = std::max(insets.top, covered(room.minY() + outer.top - frame_.minY(), h));
  insets.right = std::max(insets.right, covered(frame_.maxX() - (room.maxX() - outer.right), w));
  insets.bottom = std::max(insets.bottom, covered(frame_.maxY() - (room.maxY() - outer.bottom), h));
  return insets;
}

void View::setSafeAreaInsets(const EdgeInsets& insets) {
  statedSafeAreaInsets_ = insets;
  needsSolve_ = true;
  needsLayout_ = true;
}

void View::setLayoutMargins(const EdgeInsets& margins) {
  layoutMargins_ = margins;
  needsSolve_ = true;
  needsLayout_ = true;
}

Rect LayoutGuide::layoutFrame() const {
  const auto view = owningView();
  if (!view) return {};
  EdgeInsets insets = view->safeAreaInsets();
  if (item_.guide == LayoutGuideKind::Margins) {
    const EdgeInsets& m = view->layoutMargins();
    // Margins are added to the safe area: 20 points covered at the top and a margin of 8 start the
    // guide 28 points down.
    insets = {insets.top + m.top, insets.left + m.left, insets.bottom + m.bottom, insets.right + m.right};
  }
  const Rect b = view->bounds();
  if (item_.guide == LayoutGuideKind::None) return b;
  return {{b.minX() + insets.left, b.minY() + insets.top},
          {b.size.width - insets.left - insets.right, b.size.height - insets.top - insets.bottom}};
}

// --- Drawing ---

void View::draw(ImageContext&) const {}

Rect View::drawnExtent() const {
  Rect extent{{0, 0}, frame_.size};
  // Clipped content cannot reach beyond the frame, so the subtree need not be walked.
  if (clipsToBounds()) return extent;
  for (const auto& sublayer : layer_->sublayers()) {
    const Rect& f = sublayer->frame();
    extent = unionOf(extent, {{f.minX() - boundsOrigin_.x, f.minY() - boundsOrigin_.y}, f.size});
  }
  for (const auto& subview : subviews_) {
    const Rect inner = subview->drawnExtent();
    // The inner extent starts from the subview's own corner; adding its frame origin and taking
    // off the scroll brings it to this view's corner. In a view of 100 by 50, a subview of 30 by
    // 20 at (-10, 0) widens the extent to 110 by 50, starting at x = -10.
    extent = unionOf(extent, {{inner.minX() + subview->frame_.minX() - boundsOrigin_.x,
                               inner.minY() + subview->frame_.minY() - boundsOrigin_.y},
                              inner.size});
  }
  return extent;
}

void View::drawHierarchy(ImageContext& context) const {
  const Layer& layer = *layer_;
  if (layer.isHidden() || layer.opacity() <= 0) return;
  const Rect area{{0, 0}, frame_.size};
  context.saveState();
  const bool group = layer.drawsAsGroup();
  if (group) {
    context.setAlpha(context.alpha() * layer.opacity());
    // The group is given the full extent, so that unclipped subviews outside the frame are counted
    // in.
    context.beginTransparencyLayer(drawnExtent(), layer.shadow());
  }
  layer.drawBackground(context, area);
  // This inner state holds the clip and the scroll shift. It is dropped before the border, which
  // therefore stays put and uncut, as the background does by being drawn earlier.
  context.saveState();
  if (layer.masksToBounds()) context.clipToRoundedRect(area, layer.cornerRadius());
  context.translateBy(-boundsOrigin_.x, -boundsOrigin_.y);
  draw(context);
  layer.drawSublayers(context);
  for (const auto& subview : subviews_) {
    context.saveState();
    context.translateBy(subview->frame_.origin.x, subview->frame_.origin.y);
    subview->drawHierarchy(context);
    context.restoreState();
  }
  // Still under the clip and the scroll shift, so overrides draw in bounds coordinates.
  drawOverSubviews(context);
  context.restoreState();
  layer.drawBorder(context, area);
  if (group) context.endTransparencyLayer();
  context.restoreState();
}

}  // namespace corvella::platform
