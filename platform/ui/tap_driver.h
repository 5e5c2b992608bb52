#pragma once
// Driving a view tree as a user's finger would: what the application's input layer (or a
// test) calls when the screen is tapped.
#include <memory>

#include "platform/foundation/export.h"
#include "platform/ui/control.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// A tap at `point` in the bounds coordinates of `root`: after a layout pass over the tree,
// the frontmost view under the point that takes touches is hit, and the nearest control
// at or above it (up to `root`) takes the tap (Control::tap). Returns that control, or
// none when nothing took the tap.
CORVELLA_EXPORT std::shared_ptr<Control> tapAtPoint(View& root, const Point& point);

}  // namespace corvella::platform
