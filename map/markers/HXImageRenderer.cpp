/*
 * Draws views, layers and images into new images, and gives null when there is no source or no
 * canvas can be made.
 */
#include "map/markers/HXImageRenderer.h"

#include <cmath>

#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "platform/ui/view_image.h"

namespace corvella {

HXImagePtr HXImageRenderer::imageWithView(platform::View* view) {
  return view ? platform::imageOfView(*view) : nullptr;
}

HXImagePtr HXImageRenderer::imageWithSize(platform::Size size, bool opaque, const platform::Layer& layer) {
  auto context = platform::ImageContext::create(size, opaque);
  if (!context) return nullptr;
  layer.render(*context);
  return context->finishImage();
}

HXImagePtr HXImageRenderer::scaledIconFromImage(const HXImagePtr& image) {
  if (!image) return nullptr;
  // The wider limit is tested first, as a width above 52 also passes the second test. An image 60
  // points wide at scale 1 becomes 20 points wide, one of 40 becomes 20, and one of 32 stays as it
  // is.
  const double width = image->size().width;
  if (width > 52) return image->withScale(3.0);
  if (width > 32) return image->withScale(2.0);
  return image;
}

HXImagePtr HXImageRenderer::imageResize(const HXImagePtr& image, platform::Size size) {
  if (!image) return nullptr;
  const auto own = image->size();
  // Both sides must differ by less than a point: 24.5 for 24 is returned untouched, 25 for 24 is
  // redrawn. Proportions are not kept when stretching.
  if (std::abs(own.width - size.width) < 1.0 && std::abs(own.height - size.height) < 1.0) return image;
  auto context = platform::ImageContext::create(size);
  if (!context) return nullptr;
  context->drawImage(*image, {{0, 0}, size});
  return context->finishImage();
}

}  // namespace corvella
