/*
 * Wraps an image's pixels in a cairo surface, converting them first unless they are already
 * ARGB32.
 */
#include "platform/graphics/cairo_source_surface.h"

namespace corvella::platform {

CairoSourceSurface::CairoSourceSurface(const Image& image)
    : converted_(image.format() == PixelFormat::ARGB32 ? nullptr : image.convertedToARGB32()) {
  const Image& argb = converted_ ? *converted_ : image;
  // cairo does not copy these bytes, so an ARGB32 image must outlive this object; a converted copy
  // is held by `converted_`.
  surface_ = cairo_image_surface_create_for_data(const_cast<unsigned char*>(argb.bytes().data()),
                                                 CAIRO_FORMAT_ARGB32, argb.pixelWidth(), argb.pixelHeight(),
                                                 static_cast<int>(argb.bytesPerRow()));
}

CairoSourceSurface::~CairoSourceSurface() { cairo_surface_destroy(surface_); }

}  // namespace corvella::platform
