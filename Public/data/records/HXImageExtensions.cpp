/*
 * Works on the raw pixel bytes of an image for the hash and the blank test, and takes the scale of
 * new transparent images from the main screen.
 */
#include "Public/data/records/HXImageExtensions.h"

#include <algorithm>
#include <string_view>

#include "platform/foundation/text.h"
#include "platform/graphics/main_screen.h"

namespace corvella {

std::uint64_t hx_fnvHash(const platform::Image& image) {
  std::uint64_t hash = platform::kStableHash64Basis;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    const auto row = image.row(y);
    // Each row starts from the hash of the rows before it, so the order of rows counts.
    hash =
        platform::stableHash64(std::string_view(reinterpret_cast<const char*>(row.data()), row.size()), hash);
  }
  return hash;
}

bool hx_isBlankImage(const platform::Image& image) {
  const auto bytes = image.bytes();
  // A buffer with no bytes also counts as blank.
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

HXImagePtr hx_transparentImageWithSize(platform::Size size) {
  return platform::Image::transparent(size, platform::MainScreen::scale());
}

}  // namespace corvella
