/*
 * Checks pixel buffers, wraps them as images and reads their pixels back in one common form.
 * Buffers from callers enter through fromPixels, which transparent and withScale also use;
 * convertedToARGB32 calls the constructor directly, since its size and scale come from an image
 * already accepted. The reading methods therefore rely on a positive size and on a buffer of
 * exactly bytesPerRow x height bytes.
 */
#include "platform/graphics/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/graphics/image_error.h"

namespace corvella::platform {

namespace {

// The size of one colour value of the layout: rows must start on a multiple of it.
std::size_t valueSize(PixelFormat format) {
  // RGBA64 is read as four separate 16-bit values, so 2 is enough; an ARGB32 pixel is one 32-bit
  // word and needs 4.
  return format == PixelFormat::RGBA64 ? 2 : bytesPerPixel(format);
}

bool validScale(double scale) { return std::isfinite(scale) && scale > 0; }

// 65535 is 255 x 257, so dividing by 257 maps the full range, and the 128 rounds to the nearest:
// 128 gives 0, 129 gives 1, 65535 gives 255.
std::uint32_t to8Bits(std::uint16_t v) { return (static_cast<std::uint32_t>(v) + 128) / 257; }

}  // namespace

std::size_t bytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::A8:
      return 1;
    case PixelFormat::ARGB32:
      return 4;
    case PixelFormat::RGBA64:
      return 8;
  }
  return 1;
}

Image::Image(PixelFormat format, int width, int height, std::size_t bytesPerRow,
             std::vector<std::uint8_t> bytes, double scale)
    : format_(format),
      width_(width),
      height_(height),
      bytesPerRow_(bytesPerRow),
      bytes_(std::move(bytes)),
      scale_(scale) {}

std::shared_ptr<Image> Image::fromPixels(PixelFormat format, int width, int height, std::size_t bytesPerRow,
                                         std::vector<std::uint8_t> bytes, double scale, HXError* error) {
  if (!validScale(scale)) {
    setImageError(error, ImageErrorCode::InvalidArgument, "an image's scale must be a positive number");
    return nullptr;
  }
  // Tested while still signed: a negative side would turn into a huge number in the unsigned casts
  // below.
  if (width <= 0 || height <= 0) {
    setImageError(error, ImageErrorCode::Empty, "an image needs at least one pixel");
    return nullptr;
  }
  if (!imageFitsLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
    setImageError(
        error, ImageErrorCode::TooLarge,
        "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large");
    return nullptr;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel(format);
  if (bytesPerRow < rowBytes || bytesPerRow % valueSize(format) != 0 ||
      bytesPerRow > kMaxImagePixels * bytesPerPixel(PixelFormat::RGBA64)) {
    setImageError(error, ImageErrorCode::InvalidArgument, "bad bytes per row " + std::to_string(bytesPerRow));
    return nullptr;
  }
  // The last row may lack its padding. For 3 x 2 ARGB32 pixels with rows 16 bytes apart, 16 + 12 =
  // 28 bytes are enough, and the resize below makes them 32.
  const std::size_t needed = bytesPerRow * static_cast<std::size_t>(height - 1) + rowBytes;
  if (bytes.size() < needed) {
    setImageError(
        error, ImageErrorCode::InvalidArgument,
        "the pixel buffer holds " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(needed));
    return nullptr;
  }
  // Adds the missing padding of the last row or cuts off surplus bytes.
  bytes.resize(bytesPerRow * static_cast<std::size_t>(height));
  // bytes() shows the padding too, so whatever the caller left there is wiped.
  if (bytesPerRow > rowBytes) {
    for (int y = 0; y < height; ++y)
      std::memset(bytes.data() + bytesPerRow * static_cast<std::size_t>(y) + rowBytes, 0,
                  bytesPerRow - rowBytes);
  }
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<Image>(new Image(format, width, height, bytesPerRow, std::move(bytes), scale));
}

std::int64_t Image::pixelsForPoints(double points, double scale) {
  const double pixels = points * scale;
  // Written as a negation so that NaN gives 0 too.
  if (!(pixels > 0)) return 0;
  // The cap lets callers cast the result to int.
  if (pixels >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  // 0.07 x 100 comes out slightly above 7; taking off 1e-9 first keeps it at 7 pixels instead of
  // 8.
  return static_cast<std::int64_t>(std::ceil(pixels - 1e-9));
}

std::shared_ptr<Image> Image::transparent(Size points, double scale, HXError* error) {
  // A bad scale gives sides of 0 here, but fromPixels tests the scale first, so the error still
  // names the scale.
  const std::int64_t width = validScale(scale) ? pixelsForPoints(points.width, scale) : 0;
  const std::int64_t height = validScale(scale) ? pixelsForPoints(points.height, scale) : 0;
  // Sizes beyond the limits are refused before the buffer is made.
  const std::size_t bytesPerRow = imageFitsLimits(width, height) ? static_cast<std::size_t>(width) * 4 : 0;
  return fromPixels(
      PixelFormat::ARGB32, static_cast<int>(width), static_cast<int>(height), bytesPerRow,
      std::vector<std::uint8_t>(bytesPerRow * static_cast<std::size_t>(std::max<std::int64_t>(height, 0))),
      scale, error);
}

// y must be from 0 to height - 1; argbPixel relies on the same for y and on x being below the
// width.
std::span<const std::uint8_t> Image::row(int y) const {
  return std::span<const std::uint8_t>(bytes_).subspan(
      bytesPerRow_ * static_cast<std::size_t>(y), static_cast<std::size_t>(width_) * bytesPerPixel(format_));
}

std::uint32_t Image::argbPixel(int x, int y) const {
  const std::uint8_t* p = row(y).data() + static_cast<std::size_t>(x) * bytesPerPixel(format_);
  switch (format_) {
    case PixelFormat::A8:
      // Premultiplied black has colour bytes of 0, so only the alpha byte is set: coverage 0x80
      // gives 0x80000000.
      return static_cast<std::uint32_t>(*p) << 24;
    case PixelFormat::ARGB32: {
      std::uint32_t word;
      // Copied rather than read through a cast pointer, which the aliasing rules for a byte buffer
      // would not allow.
      std::memcpy(&word, p, sizeof word);
      return word;
    }
    case PixelFormat::RGBA64: {
      std::uint16_t v[4];
      std::memcpy(v, p, sizeof v);
      return to8Bits(v[3]) << 24 | to8Bits(v[0]) << 16 | to8Bits(v[1]) << 8 | to8Bits(v[2]);
    }
  }
  return 0;
}

std::shared_ptr<Image> Image::withScale(double scale, HXError* error) const {
  // This image stays as it is, so the new one gets its own copy of the bytes.
  return fromPixels(format_, width_, height_, bytesPerRow_, bytes_, scale, error);
}

std::shared_ptr<Image> Image::convertedToARGB32() const {
  const std::size_t bytesPerRow = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> bytes(bytesPerRow * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t word = argbPixel(x, y);
      std::memcpy(bytes.data() + bytesPerRow * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4,
                  &word, sizeof word);
    }
  }
  return std::shared_ptr<Image>(
      new Image(PixelFormat::ARGB32, width_, height_, bytesPerRow, std::move(bytes), scale_));
}

}  // namespace corvella::platform
