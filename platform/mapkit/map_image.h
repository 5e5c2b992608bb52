#pragma once
// The images of the map view kit (marker icons, ground overlays, tiles) are the
// platform's images, held by shared pointer. The kit itself only needs two things of
// them, which the graphics layer supplies: an image's size in points and the decoding of
// downloaded tile bytes.
#include <functional>
#include <memory>

#include "platform/net/http.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella::platform {

class Image;

struct MapImageSupport {
  std::function<Size(const Image&)> sizeInPoints;
  // None for bytes that are not an image.
  std::function<std::shared_ptr<Image>(const Bytes&)> decode;
};

// Installs the image functions the map view kit uses (any thread; empty functions
// uninstall them).
void setMapImageSupport(MapImageSupport support);
// The image's size in points; 0 x 0 while no size function is installed.
Size mapImageSize(const Image& image);
// The image in the bytes; none while no decoder is installed.
std::shared_ptr<Image> decodeMapImage(const Bytes& bytes);

}  // namespace corvella::platform
