/*
 * Picks the PNG or JPEG decoder by the first bytes of the data. The file variant checks the size,
 * reads the file whole and then takes the same path.
 */
#include "platform/graphics/image_codec.h"

#include "platform/graphics/image_error.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/storage/file_system.h"

namespace corvella::platform {

std::shared_ptr<Image> decodeImage(std::string_view bytes, double scale, HXError* error) {
  if (bytes.starts_with(kPngSignature)) return decodePng(bytes, scale, error);
  if (bytes.starts_with(kJpegSignature)) return decodeJpeg(bytes, scale, error);
  setImageError(error, ImageErrorCode::NotAnImage, "the data is neither PNG nor JPEG");
  return nullptr;
}

std::shared_ptr<Image> decodeImageFile(const std::filesystem::path& file, double scale, HXError* error) {
  const auto size = fsx::fileSize(file);
  if (size && *size > kMaxImageFileBytes) {
    setImageError(error, ImageErrorCode::TooLarge, file.string() + " is too large to be an image");
    return nullptr;
  }
  // Without a size the file is not read at all; a failed size query and a failed read both end in
  // the Unreadable error below.
  const auto bytes = size ? fsx::readFile(file) : std::nullopt;
  if (!bytes) {
    setImageError(error, ImageErrorCode::Unreadable, "cannot read " + file.string());
    return nullptr;
  }
  return decodeImage(*bytes, scale, error);
}

}  // namespace corvella::platform
