#pragma once
// The JPEG decoder behind decodeImage.
#include <memory>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/image.h"

namespace corvella::platform {

// Every JPEG stream starts with a start-of-image marker followed by another marker.
inline constexpr std::string_view kJpegSignature{"\xFF\xD8\xFF", 3};

CORVELLA_EXPORT std::shared_ptr<Image> decodeJpeg(std::string_view bytes, double scale, HXError* error);

}  // namespace corvella::platform
