#pragma once
// The base of every view: a frame in its superview's points, bounds in its own, and a
// tree of subviews drawn over it in order. Views are shared objects used on the main
// thread; a view holds its subviews, a subview its superview weakly. A view draws itself
// into an image context (drawHierarchy), as the map renderer draws the map's subviews
// and marker icon views.
#include <memory>
#include <vector>

#include "platform/graphics/drawing_geometry.h"

namespace corvella::platform {

class ImageContext;

class View : public std::enable_shared_from_this<View> {
 public:
  View() = default;
  explicit View(const Rect& frame) : frame_(frame) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  const Rect& frame() const { return frame_; }
  void setFrame(const Rect& frame) { frame_ = frame; }
  // The view's own area: origin (0, 0), the frame's size.
  Rect bounds() const { return {{0, 0}, frame_.size}; }

  std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }

  // Puts `view` in front of the other subviews, taking it from its former superview. A
  // view cannot hold itself or one of its superviews: such a call is ignored.
  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();

  // Draws the view's own content into `context`, whose origin is the view's top-left
  // corner and whose units are the view's points. A plain view draws nothing; views with
  // content of their own override this.
  virtual void draw(ImageContext& context) const;
  // Draws the view, then each subview over it in order at its frame's origin.
  void drawHierarchy(ImageContext& context) const;

 private:
  Rect frame_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
};

}  // namespace corvella::platform
