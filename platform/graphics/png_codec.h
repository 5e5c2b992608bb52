/*
 * Declares the PNG signature and the decoder that requires its data to start with it.
 */
#pragma once
// The PNG decoder behind decodeImage.
#include <memory>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/image.h"

namespace corvella::platform {

inline constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// Chunks and size limits are checked before the pixel buffer is allocated.
CORVELLA_EXPORT std::shared_ptr<Image> decodePng(std::string_view bytes, double scale, HXError* error);

}  // namespace corvella::platform
