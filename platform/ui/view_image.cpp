/*
 * Lays the view out before reading its bounds, since the layout pass can change the size that the
 * drawing context is created with.
 */
#include "platform/ui/view_image.h"

#include "platform/graphics/image_context.h"

namespace corvella::platform {

std::shared_ptr<Image> imageOfView(View& view, double scale, HXError* error) {
  view.layoutIfNeeded();
  auto context = ImageContext::create(view.bounds().size, view.isOpaque(), scale, error);
  if (!context) return nullptr;
  view.drawHierarchy(*context);
  return context->finishImage();
}

}  // namespace corvella::platform
