#include "platform/ui/view.h"

#include <algorithm>

#include "platform/graphics/image_context.h"

namespace corvella::platform {

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view) return;
  for (auto ancestor = shared_from_this(); ancestor; ancestor = ancestor->superview()) {
    if (ancestor == view) return;
  }
  view->removeFromSuperview();
  view->superview_ = weak_from_this();
  subviews_.push_back(view);
}

void View::removeFromSuperview() {
  const auto parent = superview_.lock();
  superview_.reset();
  if (!parent) return;
  const auto self = shared_from_this();  // the superview may have held the last reference
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
}

void View::draw(ImageContext&) const {}

void View::drawHierarchy(ImageContext& context) const {
  draw(context);
  for (const auto& subview : subviews_) {
    context.saveState();
    context.translateBy(subview->frame().origin.x, subview->frame().origin.y);
    subview->drawHierarchy(context);
    context.restoreState();
  }
}

}  // namespace corvella::platform
