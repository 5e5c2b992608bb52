#include "platform/graphics/alpha_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvella::platform {

namespace {

constexpr int kBoxPasses = 3;

// One box blur of `count` values `step` apart, the box `radius` values each way; values
// beyond the ends count as 0 (a mask fades to nothing at its border).
void boxBlurLine(std::uint8_t* values, int count, std::ptrdiff_t step, int radius,
                 std::vector<std::uint8_t>& scratch) {
  scratch.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = values[i * step];
  const int width = 2 * radius + 1;
  int sum = 0;
  for (int i = 0; i < std::min(radius, count); ++i) sum += scratch[static_cast<std::size_t>(i)];
  for (int i = 0; i < count; ++i) {
    if (const int in = i + radius; in < count) sum += scratch[static_cast<std::size_t>(in)];
    if (const int out = i - radius - 1; out >= 0) sum -= scratch[static_cast<std::size_t>(out)];
    values[i * step] = static_cast<std::uint8_t>((sum + width / 2) / width);
  }
}

}  // namespace

void blurAlphaMask(std::span<std::uint8_t> mask, int width, int height, int stride, double sigma) {
  if (!(sigma >= 0.5) || width <= 0 || height <= 0 || stride < width) return;
  if (mask.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) +
                        static_cast<std::size_t>(width))
    return;
  // Boxes of two odd widths, as many of each as brings their variances, which add up, to
  // the Gaussian's.
  const double ideal = std::sqrt(12 * sigma * sigma / kBoxPasses + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int narrowPasses = static_cast<int>(std::lround(
      (12 * sigma * sigma - kBoxPasses * lower * lower - 4 * kBoxPasses * lower - 3 * kBoxPasses) /
      (-4.0 * lower - 4)));
  std::vector<std::uint8_t> scratch;
  for (int pass = 0; pass < kBoxPasses; ++pass) {
    const int radius = (pass < narrowPasses ? lower : lower + 2) / 2;
    for (int y = 0; y < height; ++y)
      boxBlurLine(mask.data() + std::ptrdiff_t{y} * stride, width, 1, radius, scratch);
    for (int x = 0; x < width; ++x) boxBlurLine(mask.data() + x, height, stride, radius, scratch);
  }
}

}  // namespace corvella::platform
