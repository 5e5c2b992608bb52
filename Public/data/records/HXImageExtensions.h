#pragma once
// What the SDK adds to the platform's images: a hash of the pixels for the map display's
// icon and label cache keys, a test for images with nothing in them, and fully
// transparent images.
#include <cstdint>

#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/image.h"

namespace corvella {

// FNV-1a, 64 bits, over the pixel bytes of each row, top row first, without the padding
// at the ends of rows: equal pixels in equal layouts hash equally, whatever the rows'
// spacing. Stable across runs and machines.
CORVELLA_EXPORT std::uint64_t hx_fnvHash(const platform::Image& image);

// Whether every byte of the image's pixel buffer (bytes per row x height, padding
// included, which images keep at 0) is 0: fully transparent black, in any layout.
CORVELLA_EXPORT bool hx_isBlankImage(const platform::Image& image);

// A fully transparent image of `size` points at the main screen's scale; nullptr when the
// size covers no pixel or is too large for an image.
CORVELLA_EXPORT HXImagePtr hx_transparentImageWithSize(platform::Size size);

}  // namespace corvella
