#pragma once
// Looking at the pixels of drawn images in tests. Antialiasing and font rendering differ
// a little between machines and library versions, so tests check colours within a
// tolerance at chosen places, where a colour lies and how many separate blobs of it
// there are, never whole images against stored ones.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <ostream>

#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/image.h"

namespace corvella::testing {

// A pixel's colour, not premultiplied, each channel 0 to 255.
struct Rgba {
  int red = 0, green = 0, blue = 0, alpha = 0;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& pixel);

// The default tolerance: per channel, of 255.
inline constexpr int kColorTolerance = 8;

// The pixel at pixel coordinates (x to the right, y downwards from the top-left pixel).
// Outside the image: transparent.
Rgba pixelAt(const platform::Image& image, int x, int y);
// The pixel under a point (in points: multiplied by the image's scale).
Rgba pixelAtPoint(const platform::Image& image, const platform::Point& point);

// Whether each channel lies within `tolerance` of the colour's; any two pixels with an
// alpha within the tolerance of 0 match, whatever their colour.
bool colorMatches(const Rgba& pixel, const platform::Color& color, int tolerance = kColorTolerance);
::testing::AssertionResult colorNear(const Rgba& pixel, const platform::Color& color,
                                     int tolerance = kColorTolerance);

// The table form: the colour expected under each point (in points, as pixelAtPoint), with
// what the point shows for the failure message. Passes when every probe matches; a
// failure lists each probe that does not.
struct ColorProbe {
  platform::Point at;
  platform::Color color;
  const char* what = "";
};
::testing::AssertionResult colorsAt(const platform::Image& image, std::initializer_list<ColorProbe> probes,
                                    int tolerance = kColorTolerance);

// The smallest box of pixels, edges included, that holds every pixel of the colour;
// none when there is none.
struct PixelBox {
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool operator==(const PixelBox&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PixelBox& box);
std::optional<PixelBox> boundingBoxOfColor(const platform::Image& image, const platform::Color& color,
                                           int tolerance = kColorTolerance);

// The number of separate areas of pixels of the colour (pixels touching by an edge
// belong to one area) that have at least `minimumPixels` pixels.
int blobCountOfColor(const platform::Image& image, const platform::Color& color,
                     int tolerance = kColorTolerance, int minimumPixels = 1);

}  // namespace corvella::testing
