#pragma once
// Softening an alpha mask as a Gaussian blur would, by three box blurs in a row: the soft
// edge of shadows.
#include <cstdint>
#include <span>

#include "platform/foundation/export.h"

namespace corvella::platform {

// Blurs the 8-bit alpha values of a mask of `width` x `height` pixels, rows `stride` bytes
// apart, in place, with the spread of a Gaussian of standard deviation `sigma` pixels.
// Nothing happens for a sigma below half a pixel, or one that is not a number.
CORVELLA_EXPORT void blurAlphaMask(std::span<std::uint8_t> mask, int width, int height, int stride,
                                   double sigma);

}  // namespace corvella::platform
