#pragma once
// Reading images from PNG and JPEG bytes and files, and writing PNG.
//
// Whatever the input, a decoder answers an image or nullptr with an error of
// HXImageErrorDomain: not an image, truncated or corrupt data, a width or height of 0,
// or a size over the limits of image_error.h, which is refused from the file's header
// before the pixels are allocated. Decoded images are ARGB32 with packed rows.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/image.h"

namespace corvella::platform {

// PNG (every colour type and bit depth, converted to 8-bit sRGB) or JPEG (greyscale and
// colour; CMYK is not read), told apart by their signatures. The image gets `scale`.
CORVELLA_EXPORT std::shared_ptr<Image> decodeImage(std::string_view bytes, double scale = 1.0,
                                                   HXError* error = nullptr);

// decodeImage of the file's content; files over kMaxImageFileBytes are not read.
CORVELLA_EXPORT std::shared_ptr<Image> decodeImageFile(const std::filesystem::path& file, double scale = 1.0,
                                                       HXError* error = nullptr);

// The image as an 8-bit RGBA PNG (colour no longer premultiplied).
CORVELLA_EXPORT std::optional<std::string> encodePng(const Image& image, HXError* error = nullptr);

}  // namespace corvella::platform
