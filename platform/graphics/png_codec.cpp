#include "platform/graphics/png_codec.h"

#include <cairo.h>
#include <png.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/cairo_source_surface.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_error.h"

namespace corvella::platform {

namespace {

// libpng's layout whose bytes in memory are those of a native-endian 0xAARRGGBB word.
constexpr std::uint32_t kNativeArgbFormat =
    std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// libpng gives 8-bit colour that is not premultiplied; the image's pixels are.
void premultiply(std::vector<std::uint8_t>& pixels) {
  constexpr int a = std::endian::native == std::endian::little ? 3 : 0;
  constexpr int first = std::endian::native == std::endian::little ? 0 : 1;
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + a];
    if (alpha == 255) continue;
    for (int c = first; c < first + 3; ++c)
      pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * alpha + 127) / 255);
  }
}

// The most a deflate stream can expand: 258 bytes from a code of two bits.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Bits a pixel takes in the image data, for the colour types a header may name (0 for others).
std::uint64_t bitsPerPixel(unsigned colourType, unsigned bitDepth) {
  switch (colourType) {
    case 0:  // grey
    case 3:  // palette
      return bitDepth;
    case 2:  // RGB
      return 3ull * bitDepth;
    case 4:  // grey and alpha
      return 2ull * bitDepth;
    case 6:  // RGBA
      return 4ull * bitDepth;
    default:
      return 0;
  }
}

// Walks the chunks before libpng sees them, so that no claim of the file is believed
// further than its bytes go: every chunk lies wholly within the data, the header comes
// first, and the image data present can inflate to the rows the header promises. Nothing
// is allocated for a file that fails. The reason, or nullopt.
std::optional<std::string> checkChunks(std::string_view bytes) {
  auto corrupt = [](std::string what) { return "PNG: " + std::move(what); };
  if (!bytes.starts_with(kPngSignature)) return corrupt("the data does not start with the PNG signature");
  std::size_t at = kPngSignature.size();
  std::uint64_t width = 0, height = 0, bits = 0, imageData = 0;
  bool first = true;
  while (at < bytes.size() || first) {
    if (bytes.size() - at < 12) return corrupt("the data ends inside a chunk's frame");
    const std::uint64_t length = bigEndian32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (length > 0x7FFFFFFFu || length > bytes.size() - at - 12) {
      return corrupt("a chunk of " + std::to_string(length) + " bytes runs past the end of the data (" +
                     std::to_string(bytes.size() - at - 12) + " bytes left)");
    }
    const std::string_view data = bytes.substr(at + 8, length);
    at += 12 + length;
    if (first) {
      if (type != "IHDR" || length != 13) return corrupt("the data does not start with its header");
      width = bigEndian32(data, 0);
      height = bigEndian32(data, 4);
      bits = bitsPerPixel(static_cast<unsigned char>(data[9]), static_cast<unsigned char>(data[8]));
      first = false;
    } else if (type == "IDAT") {
      imageData += length;
    } else if (type == "IEND") {
      break;
    }
  }
  // Sizes over the limits are refused from the header below; within them the product
  // cannot overflow.
  if (imageFitsLimits(width, height) && imageData * kMaxDeflateRatio < width * height * bits / 8) {
    return corrupt(std::to_string(imageData) + " bytes of image data cannot hold " + std::to_string(width) +
                   " x " + std::to_string(height) + " pixels");
  }
  return std::nullopt;
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<Image> decodePng(std::string_view bytes, double scale, HXError* error) {
  if (auto refusal = checkChunks(bytes)) {
    setImageError(error, ImageErrorCode::Corrupt, std::move(*refusal));
    return nullptr;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    setImageError(error, ImageErrorCode::Corrupt, std::string("PNG: ") + png.message);
    return nullptr;
  }
  if (!imageFitsLimits(png.width, png.height)) {
    png_image_free(&png);
    setImageError(
        error, ImageErrorCode::TooLarge,
        "PNG of " + std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels is too large");
    return nullptr;
  }
  png.format = kNativeArgbFormat;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    setImageError(error, ImageErrorCode::Corrupt, std::string("PNG: ") + png.message);
    return nullptr;
  }
  premultiply(pixels);
  return Image::fromPixels(PixelFormat::ARGB32, static_cast<int>(png.width), static_cast<int>(png.height),
                           PNG_IMAGE_ROW_STRIDE(png), std::move(pixels), scale, error);
}

std::optional<std::string> encodePng(const Image& image, HXError* error) {
  CairoSourceSurface surface(image);
  std::string png;
  cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS)
    status = cairo_surface_write_to_png_stream(surface.get(), appendToString, &png);
  if (status != CAIRO_STATUS_SUCCESS) {
    setImageError(error, ImageErrorCode::EncodingFailed,
                  std::string("PNG: ") + cairo_status_to_string(status));
    return std::nullopt;
  }
  return png;
}

}  // namespace corvella::platform
