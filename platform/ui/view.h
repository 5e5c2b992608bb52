#pragma once
// The base of every view: a frame in its superview's coordinates, bounds in its own, and a
// tree of subviews drawn over it in order. Views are shared objects used on the main
// thread; a view holds its subviews, a subview its superview weakly.
//
// Look: each view has a layer (layer.h) holding its background colour, alpha, hidden flag,
// clipping, corner radius, border, shadow and extra sublayers. A view draws itself into an
// image context (drawHierarchy): background, its own content (draw), the sublayers, the
// subviews, then the border; a hidden view, or one of alpha 0, draws nothing.
//
// Layout: a view whose frame is not taken as given (translatesAutoresizingMaskIntoConstraints
// off) gets its frame from the active constraints (layout_constraint.h). A layout pass
// (layoutIfNeeded) solves the constraints of the whole tree, then calls layoutSubviews on
// every view that asked for layout (setNeedsLayout) or whose size changed, from the top
// down, and goes on while that asks for more. A view asks for layout once it is made and
// whenever a subview joins it. Image renderings and the tap driver run a layout pass first.
//
// The parts of a view that need the view's shared pointer (anchors, guides, subviews of
// its own) are available once its constructor has returned.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/ui/accessibility_traits.h"
#include "platform/ui/layout_anchor.h"
#include "platform/ui/layout_guide.h"

namespace corvella::platform {

class ImageContext;
class Layer;

// The intrinsic size along an axis of a view that has none of its own.
inline constexpr double kViewNoIntrinsicMetric = -1;

// The layout margins a view starts with.
inline constexpr EdgeInsets kDefaultLayoutMargins{8, 8, 8, 8};

class CORVELLA_EXPORT View : public std::enable_shared_from_this<View> {
 public:
  View();
  explicit View(const Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // --- Geometry ---
  const Rect& frame() const { return frame_; }
  void setFrame(const Rect& frame);
  // The view's own area: the frame's size, from the point of its content shown at the
  // top-left corner ((0, 0) unless the view scrolls its content).
  Rect bounds() const { return {boundsOrigin_, frame_.size}; }
  // The middle of the frame.
  Point center() const;
  void setCenter(const Point& center);

  // --- The tree ---
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Puts `view` in front of the other subviews, taking it from its former superview. A
  // view cannot hold itself or one of its superviews: such a call is ignored.
  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  // Moves a subview in front of its siblings; nothing for a view that is not a subview.
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  // Called once the view joined a superview or left it (then superview() is none).
  virtual void didMoveToSuperview() {}
  // Whether this view is `view` or lies in its subtree.
  bool isDescendantOfView(const View& view) const;

  // 0 at first.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // This view when it carries the tag, else the first view of its subtree that does,
  // depth first, subviews back to front; none when none does.
  std::shared_ptr<View> viewWithTag(int tag);

  // --- Look ---
  const std::shared_ptr<Layer>& layer() const { return layer_; }
  bool isHidden() const;
  void setHidden(bool hidden);
  double alpha() const;
  // Clamped to 0 ... 1.
  void setAlpha(double alpha);
  // None (clear) at first.
  std::optional<Color> backgroundColor() const;
  virtual void setBackgroundColor(std::optional<Color> color);
  // Whether the content and the subviews are cut at the bounds (off at first).
  bool clipsToBounds() const;
  void setClipsToBounds(bool clips);
  // Whether the view fills its bounds with opaque colour: an image of it then starts
  // black where nothing is drawn. On for plain views.
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }

  // --- Touches ---
  // On at first for plain views. A view without it (or hidden, or of alpha below 0.01)
  // takes no touches, nor do its subviews.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  // Whether `point` (bounds coordinates) lies inside the bounds.
  bool pointInside(const Point& point) const;
  // The frontmost deepest view of this subtree under `point` (bounds coordinates) that
  // takes touches; none when the point is outside or the view takes none.
  std::shared_ptr<View> hitTest(const Point& point);

  // --- Layout ---
  // Lays the view out: called by a layout pass. A plain view does nothing here (the
  // constraints are solved before); views that place their subviews themselves override it.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  // Runs layout passes over this view's whole tree until nothing asks for more (at most
  // kMaxLayoutPasses; the last one is logged when layout does not settle).
  void layoutIfNeeded();
  static constexpr int kMaxLayoutPasses = 16;

  // The size the view's content wants, either side kViewNoIntrinsicMetric when it wants
  // none: constraints that leave the size open take it.
  virtual Size intrinsicContentSize() const { return {kViewNoIntrinsicMetric, kViewNoIntrinsicMetric}; }
  // Tells the layout that the intrinsic size changed.
  void invalidateIntrinsicContentSize() { needsSolve_ = true; }
  // The size that best fits the content within `size`; a plain view keeps its own.
  virtual Size sizeThatFits(const Size& size) const;
  // Resizes the view to sizeThatFits its present size, keeping its origin.
  void sizeToFit();

  // On at first: the frame is taken as set. Off: the constraints decide it.
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
  // The active constraints whose first anchor belongs to this view or its guides.
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

  // The parts of the view that bars and rounded corners of the screen cover: the insets
  // stated for this view (the screen's, given to the window by the application), and on
  // each side at least what the superview's safe area leaves out of this view's frame.
  EdgeInsets safeAreaInsets() const;
  void setSafeAreaInsets(const EdgeInsets& insets);
  const EdgeInsets& layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(const EdgeInsets& margins);
  LayoutGuide safeAreaLayoutGuide() { return {weak_from_this(), LayoutGuideKind::SafeArea}; }
  LayoutGuide layoutMarginsGuide() { return {weak_from_this(), LayoutGuideKind::Margins}; }

  XAxisAnchor leftAnchor() { return {item(), LayoutAttribute::Left}; }
  XAxisAnchor rightAnchor() { return {item(), LayoutAttribute::Right}; }
  XAxisAnchor centerXAnchor() { return {item(), LayoutAttribute::CenterX}; }
  WidthAnchor widthAnchor() { return {item(), LayoutAttribute::Width}; }
  YAxisAnchor topAnchor() { return {item(), LayoutAttribute::Top}; }
  YAxisAnchor bottomAnchor() { return {item(), LayoutAttribute::Bottom}; }
  YAxisAnchor centerYAnchor() { return {item(), LayoutAttribute::CenterY}; }
  HeightAnchor heightAnchor() { return {item(), LayoutAttribute::Height}; }

  // --- Accessibility ---
  // The label set, else what the view shows of text (a label's text, a button's title),
  // else empty.
  virtual std::string accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  virtual AccessibilityTraits accessibilityTraits() const { return accessibilityTraits_; }
  void setAccessibilityTraits(AccessibilityTraits traits) { accessibilityTraits_ = traits; }

  // --- Drawing ---
  // Draws the view's own content into `context`, whose origin is the top-left corner of
  // the bounds (in bounds coordinates) and whose units are the view's points. A plain
  // view draws nothing; views with content of their own override this.
  virtual void draw(ImageContext& context) const;
  // Draws the view with its layer, sublayers and subviews into `context`, whose origin is
  // the view's top-left corner.
  void drawHierarchy(ImageContext& context) const;

 protected:
  // Scrolls the content: the point shown at the top-left corner.
  void setBoundsOrigin(const Point& origin);
  // Puts `view` among the subviews at `index` (0: at the back), as addSubview does.
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  // Drawn over the subviews, inside the clip (scroll indicators).
  virtual void drawOverSubviews(ImageContext&) const {}
  // The accessibility label set for the view, empty when none is.
  const std::string& explicitAccessibilityLabel() const { return accessibilityLabel_; }

 private:
  friend class LayoutConstraint;
  friend void solveConstraints(View& root);

  LayoutItem item() { return {weak_from_this(), LayoutGuideKind::None}; }
  // Leaves the superview (deactivating the constraints that tie the subtree to the views
  // left behind) without telling didMoveToSuperview; false when there was none.
  bool detachFromSuperview();
  // Sets the frame found by the layout, which does not ask for another solve.
  void applyLayoutFrame(const Rect& frame);
  bool subtreeNeedsLayout() const;
  void layoutSubtree();
  // Deactivates the constraints that tie this subtree to the rest of the tree.
  void detachConstraintsFrom(View& root);
  // The area the view and its unclipped subviews draw on, in its frame's coordinates.
  Rect drawnExtent() const;

  Rect frame_;
  Point boundsOrigin_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::shared_ptr<Layer> layer_;
  int tag_ = 0;
  bool opaque_ = true;
  bool userInteractionEnabled_ = true;
  bool needsLayout_ = true;
  bool needsSolve_ = true;
  bool translatesAutoresizingMask_ = true;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  EdgeInsets statedSafeAreaInsets_;
  EdgeInsets layoutMargins_ = kDefaultLayoutMargins;
  std::string accessibilityLabel_;
  AccessibilityTraits accessibilityTraits_ = AccessibilityTraits::None;
};

}  // namespace corvella::platform
