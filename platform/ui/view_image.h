#pragma once
// Pictures of views: a view and its subtree drawn into an image, as marker icons are made
// from buttons.
#include <memory>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// Runs a layout pass over the view's tree, then draws the view (as drawHierarchy does)
// into an image of its bounds' size at `scale` (0: the main screen's), which starts
// opaque black when the view is opaque and transparent otherwise. None (and `error`)
// when the view has no size or the image would exceed the image limits.
CORVELLA_EXPORT std::shared_ptr<Image> imageOfView(View& view, double scale = 0, HXError* error = nullptr);

}  // namespace corvella::platform
