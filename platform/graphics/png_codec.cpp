#include "platform/graphics/png_codec.h"

#include <cairo.h>
#include <png.h>

#include <bit>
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

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<Image> decodePng(std::string_view bytes, double scale, HXError* error) {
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
