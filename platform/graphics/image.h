#pragma once
// A decoded image: pixels in one of three layouts, rows `bytesPerRow` apart, and a scale
// that relates its pixels to points (an image of 64 x 64 pixels at scale 2 is 32 x 32
// points). Images never change once made; they are shared.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella::platform {

enum class PixelFormat {
  // 8 bits a pixel: coverage (alpha) only, drawn as black of that alpha.
  A8,
  // One native-endian 32-bit word a pixel, 0xAARRGGBB, colour premultiplied by alpha
  // (cairo's ARGB32). Decoders and image contexts make this layout.
  ARGB32,
  // Four native-endian 16-bit values a pixel: red, green, blue, alpha, premultiplied.
  RGBA64,
};

CORVELLA_EXPORT std::size_t bytesPerPixel(PixelFormat format);

class CORVELLA_EXPORT Image {
 public:
  // An image over `bytes`, whose rows lie `bytesPerRow` apart (at least width x the
  // format's pixel size, a multiple of the size of one colour value). `bytes` may end
  // right after the last row's pixels; the image keeps bytesPerRow x height bytes with
  // every byte between the end of a row's pixels and the next row set to 0. Fails
  // (nullptr and `error`) on a width or height of 0 or over the limits, a scale that
  // is not a positive finite number, or too few bytes.
  static std::shared_ptr<Image> fromPixels(PixelFormat format, int width, int height, std::size_t bytesPerRow,
                                           std::vector<std::uint8_t> bytes, double scale = 1.0,
                                           HXError* error = nullptr);

  // A fully transparent ARGB32 image of `points` at `scale`: each side is
  // pixelsForPoints(side, scale). Fails like fromPixels.
  static std::shared_ptr<Image> transparent(Size points, double scale, HXError* error = nullptr);

  // The pixels that cover `points` at `scale`: the product rounded up (a tiny excess
  // from binary fractions, such as 0.1 x 3, does not add a pixel). 0 or less gives 0.
  static std::int64_t pixelsForPoints(double points, double scale);

  PixelFormat format() const { return format_; }
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  std::size_t bytesPerRow() const { return bytesPerRow_; }
  double scale() const { return scale_; }
  // The size in points: the pixel size divided by the scale.
  Size size() const { return {width_ / scale_, height_ / scale_}; }

  // All bytes of the pixel buffer, rows and padding: bytesPerRow x pixelHeight.
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // The pixel bytes of row y (0 at the top), without padding.
  std::span<const std::uint8_t> row(int y) const;
  // The pixel at (x, y) as a premultiplied 0xAARRGGBB value, whatever the layout
  // (16-bit values are rounded to 8 bits).
  std::uint32_t argbPixel(int x, int y) const;

  // The same pixels at another scale. Fails like fromPixels on a bad scale.
  std::shared_ptr<Image> withScale(double scale, HXError* error = nullptr) const;
  // This image in the ARGB32 layout, rows packed (a copy also when it is ARGB32).
  std::shared_ptr<Image> convertedToARGB32() const;

 private:
  Image(PixelFormat format, int width, int height, std::size_t bytesPerRow, std::vector<std::uint8_t> bytes,
        double scale);

  PixelFormat format_;
  int width_;
  int height_;
  std::size_t bytesPerRow_;
  std::vector<std::uint8_t> bytes_;
  double scale_;
};

}  // namespace corvella::platform
