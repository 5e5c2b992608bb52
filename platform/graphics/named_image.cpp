/*
 * Turns an image name into a file of the bundle's resource folder and decodes it. The name is
 * checked first, then split into a base and the extensions to try, and each scale is tried with
 * each extension in turn. The first file that exists settles the result: if it does not decode, no
 * other variant is tried.
 */
#include "platform/graphics/named_image.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/text.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_error.h"
#include "platform/graphics/main_screen.h"
#include "platform/storage/file_system.h"

namespace corvella::platform {

namespace {

bool isFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool isImageExtension(std::string_view extension) {
  const std::string lower = lowerAscii(extension);
  return lower == ".png" || lower == ".jpg" || lower == ".jpeg";
}

// The scales to look for, best first.
std::vector<int> scalesToTry() {
  // A scale of 2 gives the order 2, 1, 3; a scale of 2.6 rounds to 3 and gives 3, 2, 1.
  const int preferred = static_cast<int>(std::clamp(std::lround(MainScreen::scale()), 1L, 3L));
  std::vector<int> scales;
  for (int s = preferred; s >= 1; --s) scales.push_back(s);
  for (int s = preferred + 1; s <= 3; ++s) scales.push_back(s);
  return scales;
}

}  // namespace

std::shared_ptr<Image> imageNamed(const Bundle& bundle, std::string_view name, HXError* error) {
  if (!isFileName(name)) {
    setImageError(error, ImageErrorCode::InvalidArgument, "not an image name: \"" + std::string(name) + "\"");
    return nullptr;
  }
  std::string base(name);
  std::vector<std::string> extensions{".png", ".jpg"};
  // Other endings stay part of the base, so "icon.v2" is looked for as "icon.v2.png". A leading
  // dot does not count, which keeps the base from becoming empty.
  if (const std::size_t dot = base.rfind('.');
      dot != std::string::npos && dot > 0 && isImageExtension(base.substr(dot))) {
    extensions = {base.substr(dot)};
    base.resize(dot);
  }
  for (int scale : scalesToTry()) {
    const std::string variant = scale == 1 ? base : base + "@" + std::to_string(scale) + "x";
    for (const auto& extension : extensions) {
      const auto file = bundle.resourceDirectory() / (variant + extension);
      if (fsx::exists(file) && !fsx::isDirectory(file)) return decodeImageFile(file, scale, error);
    }
  }
  setImageError(error, ImageErrorCode::NotFound, "no image named \"" + std::string(name) + "\"");
  return nullptr;
}

}  // namespace corvella::platform
