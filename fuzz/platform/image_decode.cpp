// Outside bytes as an image file (PNG or JPEG, told apart by their signatures): an image
// that decodes lies within the limits and holds every pixel it claims.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_entry.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_error.h"

CORVELLA_FUZZ_ENTRY(image_decode) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corvella::platform::HXError error;
  auto image = corvella::platform::decodeImage(bytes, 1.0, &error);
  if (!image) {
    if (error.domain != corvella::platform::HXImageErrorDomain) __builtin_trap();
    return 0;
  }
  const auto width = static_cast<std::uint64_t>(image->pixelWidth());
  const auto height = static_cast<std::uint64_t>(image->pixelHeight());
  if (width == 0 || height == 0 || !corvella::platform::imageFitsLimits(width, height)) __builtin_trap();
  // Every pixel is there to be read.
  if (image->bytes().size() < image->bytesPerRow() * height || image->bytesPerRow() < width * 4)
    __builtin_trap();
  volatile std::uint32_t last = image->argbPixel(image->pixelWidth() - 1, image->pixelHeight() - 1);
  (void)last;
  return 0;
}
