#pragma once
// The base of every view: a frame in its superview's points, bounds in its own, and a
// tree of subviews drawn over it in order. Views are shared objects used on the main
// thread; a view holds its subviews, a subview its superview weakly.
#include <memory>
#include <vector>

#include "platform/graphics/drawing_geometry.h"

namespace corvella::platform {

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

 private:
  Rect frame_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
};

}  // namespace corvella::platform
