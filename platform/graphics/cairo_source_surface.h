#pragma once
// An image as a cairo surface to read from: the image's own bytes when it is ARGB32,
// else those of a converted copy. cairo only reads a surface it draws from or writes
// out, so the image's bytes are never changed.
#include <cairo.h>

#include <memory>

#include "platform/foundation/export.h"
#include "platform/graphics/image.h"

namespace corvella::platform {

class CORVELLA_EXPORT CairoSourceSurface {
 public:
  explicit CairoSourceSurface(const Image& image);
  ~CairoSourceSurface();
  CairoSourceSurface(const CairoSourceSurface&) = delete;
  CairoSourceSurface& operator=(const CairoSourceSurface&) = delete;

  cairo_surface_t* get() const { return surface_; }

 private:
  std::shared_ptr<Image> converted_;
  cairo_surface_t* surface_;
};

}  // namespace corvella::platform
