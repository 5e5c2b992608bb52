/*
 * Holds image dimensions to the shared limits and fills in callers' optional errors.
 */
#include "platform/graphics/image_error.h"

#include "platform/net/http.h"

namespace corvella::platform {

const char* const HXImageErrorDomain = "HXImageErrorDomain";

bool imageFitsLimits(std::uint64_t width, std::uint64_t height) {
  // Checking the sides first keeps the 64-bit product from wrapping round to a small, passing
  // value.
  return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
}

void setImageError(HXError* error, std::int64_t code, std::string description) {
  if (error) *error = HXError(HXImageErrorDomain, code, {{HXErrorDescriptionKey, std::move(description)}});
}

}  // namespace corvella::platform
