#pragma once
// Sizes and rectangles of drawing, in points unless said otherwise. The origin is the top-left corner and y
// grows downwards.
namespace corvella::platform {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A size in device pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// Covers (x, y) to (x + width, y + height).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace corvella::platform
