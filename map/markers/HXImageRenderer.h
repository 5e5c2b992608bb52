#pragma once
// Small image utilities of the map display: pictures of views and layers, icons marked
// for the screen's pixel density, and images resized to a size.
#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella::platform {
class Layer;
class View;
}  // namespace corvella::platform

namespace corvella {

class CORVELLA_EXPORT HXImageRenderer {
 public:
  HXImageRenderer() = delete;

  // The view drawn with its subviews at its bounds' size; none without a view or size.
  static HXImagePtr imageWithView(platform::View* view);
  // The layer drawn into an image of `size` at the screen's scale.
  static HXImagePtr imageWithSize(platform::Size size, bool opaque, const platform::Layer& layer);
  // The same pixels marked as scale 3 when the image is wider than 52 points, as scale 2
  // when wider than 32; otherwise the image itself.
  static HXImagePtr scaledIconFromImage(const HXImagePtr& image);
  // The image itself when each side is within 1 point of the size; otherwise the image
  // stretched into a transparent image of exactly the size at the screen's scale.
  static HXImagePtr imageResize(const HXImagePtr& image, platform::Size size);
};

}  // namespace corvella
