/*
 * Reads single pixels as plain RGBA and compares them with expected colours within a tolerance.
 * Every check goes through pixelAt(), which undoes the image's premultiplied alpha, and
 * colorMatches(), so the point probes, the bounding box and the blob count agree on what counts as
 * a colour.
 */
#include "tests/support/pixel_probe.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace corvella::testing {

using platform::Color;
using platform::Image;

std::ostream& operator<<(std::ostream& out, const Rgba& pixel) {
  return out << "rgba(" << pixel.red << ", " << pixel.green << ", " << pixel.blue << ", " << pixel.alpha
             << ")";
}

std::ostream& operator<<(std::ostream& out, const PixelBox& box) {
  return out << "(" << box.minX << ", " << box.minY << ")-(" << box.maxX << ", " << box.maxY << ")";
}

Rgba pixelAt(const Image& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) return {};
  const std::uint32_t argb = image.argbPixel(x, y);
  const int alpha = static_cast<int>(argb >> 24);
  // Returning here also keeps the division by alpha below from dividing by zero.
  if (alpha == 0) return {};
  const auto channel = [alpha](std::uint32_t premultiplied) {
    // At alpha 128 a stored red of 64 is 64 * 255 / 128 = 127.5, rounded to 128. The mask drops
    // the higher channels the shift leaves in place.
    return static_cast<int>(std::lround((premultiplied & 0xFF) * 255.0 / alpha));
  };
  return {channel(argb >> 16), channel(argb >> 8), channel(argb), alpha};
}

Rgba pixelAtPoint(const Image& image, const platform::Point& point) {
  // Rounds down rather than towards zero: at scale 2, 10.3 falls in pixel 20, and -0.2 in pixel
  // -1, outside the image, where a bare cast would give pixel 0.
  return pixelAt(image, static_cast<int>(std::floor(point.x * image.scale())),
                 static_cast<int>(std::floor(point.y * image.scale())));
}

bool colorMatches(const Rgba& pixel, const Color& color, int tolerance) {
  const auto byte = [](double unit) { return static_cast<int>(std::lround(unit * 255)); };
  const int alpha = byte(color.alpha());
  // An almost transparent pixel has lost its colour: at alpha 1 a premultiplied channel is 0 or 1,
  // which pixelAt() turns into 0 or 255.
  if (alpha <= tolerance && pixel.alpha <= tolerance) return true;
  return std::abs(pixel.red - byte(color.red())) <= tolerance &&
         std::abs(pixel.green - byte(color.green())) <= tolerance &&
         std::abs(pixel.blue - byte(color.blue())) <= tolerance && std::abs(pixel.alpha - alpha) <= tolerance;
}

::testing::AssertionResult colorNear(const Rgba& pixel, const Color& color, int tolerance) {
  if (colorMatches(pixel, color, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << pixel << " is not within " << tolerance << " of rgba(" << std::lround(color.red() * 255) << ", "
         << std::lround(color.green() * 255) << ", " << std::lround(color.blue() * 255) << ", "
         << std::lround(color.alpha() * 255) << ")";
}

::testing::AssertionResult colorsAt(const Image& image, std::initializer_list<ColorProbe> probes,
                                    int tolerance) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (const ColorProbe& probe : probes) {
    const auto near = colorNear(pixelAtPoint(image, probe.at), probe.color, tolerance);
    if (near) continue;
    // The first mismatch turns the result into a failure; later ones only add their text to it.
    if (result) result = ::testing::AssertionFailure();
    result << "\n  at (" << probe.at.x << ", " << probe.at.y << ")";
    if (*probe.what) result << " (" << probe.what << ")";
    result << ": " << near.message();
  }
  return result;
}

std::optional<PixelBox> boundingBoxOfColor(const Image& image, const Color& color, int tolerance) {
  std::optional<PixelBox> box;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (!colorMatches(pixelAt(image, x, y), color, tolerance)) continue;
      if (!box) box = PixelBox{x, y, x, y};
      box->minX = std::min(box->minX, x);
      box->maxX = std::max(box->maxX, x);
      // Rows are visited from the top, so the first match has already fixed minY and the latest
      // one is the lowest.
      box->maxY = y;
    }
  }
  return box;
}

int blobCountOfColor(const Image& image, const Color& color, int tolerance, int minimumPixels) {
  const int width = image.pixelWidth(), height = image.pixelHeight();
  std::vector<char> todo(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      todo[y * width + x] = colorMatches(pixelAt(image, x, y), color, tolerance);
  int blobs = 0;
  std::vector<int> stack;
  for (int start = 0; start < width * height; ++start) {
    if (!todo[start]) continue;
    int pixels = 0;
    // A pixel is struck off when it goes onto the stack, not when it comes off, so no pixel is
    // stacked or counted twice.
    todo[start] = 0;
    stack.push_back(start);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      ++pixels;
      // Undoes y * width + x: in an image 10 pixels wide, index 23 is x 3, y 2.
      const int x = at % width, y = at / width;
      for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
        if (nx < 0 || ny < 0 || nx >= width || ny >= height || !todo[ny * width + nx]) continue;
        todo[ny * width + nx] = 0;
        stack.push_back(ny * width + nx);
      }
    }
    // Areas that are too small are still filled to the end, so their other pixels do not start
    // areas of their own.
    if (pixels >= minimumPixels) ++blobs;
  }
  return blobs;
}

}  // namespace corvella::testing
