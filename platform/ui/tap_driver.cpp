/*
 * Climbs from the hit view to the nearest control; one that refuses the tap ends the search, with
 * no control above it tried.
 */
#include "platform/ui/tap_driver.h"

namespace corvella::platform {

std::shared_ptr<Control> tapAtPoint(View& root, const Point& point) {
  root.layoutIfNeeded();
  for (auto view = root.hitTest(point); view; view = view.get() == &root ? nullptr : view->superview()) {
    if (auto control = std::dynamic_pointer_cast<Control>(view)) return control->tap() ? control : nullptr;
  }
  return nullptr;
}

}  // namespace corvella::platform
