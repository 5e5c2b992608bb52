#pragma once
// What tells one image from another in the keys of the drawn-image caches: a hash of its
// pixels together with its pixel size and scale. The pixel hash of an image is worked out
// once and remembered while the image lives, so that a cache lookup does not read every
// pixel of the icon again.
#include <cstddef>
#include <cstdint>

#include "Public/data/records/HXRecordImage.h"

namespace corvella {

struct HXImageIdentity {
  std::uint64_t pixelHash = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  double scale = 0;
  bool operator==(const HXImageIdentity&) const = default;
};

// The identity of the image; all zero for none. Safe from any thread.
HXImageIdentity hx_imageIdentity(const HXImagePtr& image);

// Combines `value`'s hash into `seed`.
inline void hx_hashCombine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace corvella
