#pragma once
// Drawing into a new image, in points, at a scale: the drawing surface of marker, label
// and cluster images. Coordinates start at the top-left corner, y grows downwards, and
// everything is drawn over what is there (source over). One thread at a time.
#include <memory>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/image.h"

struct _cairo;
struct _cairo_surface;

namespace corvella::platform {

class ImageContext {
 public:
  // A drawing of `size` points at `scale` (0: the main screen's scale); each side has
  // Image::pixelsForPoints pixels. It starts fully transparent, or opaque black when
  // `opaque`. Fails (nullptr and `error`) when a side has no pixel, the pixels exceed
  // the image limits or the scale is negative or not finite.
  static std::unique_ptr<ImageContext> create(Size size, bool opaque = false, double scale = 0,
                                              HXError* error = nullptr);
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  double scale() const { return scale_; }
  PixelSize pixelSize() const { return pixels_; }

  // The drawing state: fill and stroke colour (both opaque black at first) and line
  // width (1 point at first; a negative or non-finite width counts as 0).
  void setFillColor(const Color& color) { state_.fill = color; }
  void setStrokeColor(const Color& color) { state_.stroke = color; }
  void setLineWidth(double width);
  // Saves the drawing state; restoreState brings back the last saved one (nothing
  // happens without one).
  void saveState();
  void restoreState();

  // The ellipse inside `rect`. Strokes are centred on the outline.
  void fillEllipse(const Rect& rect);
  void strokeEllipse(const Rect& rect);
  // `rect` with corners of `cornerRadius` (0 up to half the shorter side).
  void fillRoundedRect(const Rect& rect, double cornerRadius);
  void strokeRoundedRect(const Rect& rect, double cornerRadius);
  // The image stretched over `rect`.
  void drawImage(const Image& image, const Rect& rect);

  // What is drawn so far: an ARGB32 image of pixelSize() at the context's scale.
  // Drawing may go on afterwards.
  std::shared_ptr<Image> takeImage() const;

 private:
  struct State {
    Color fill;
    Color stroke;
    double lineWidth = 1;
  };

  ImageContext(_cairo_surface* surface, _cairo* cairo, PixelSize pixels, double scale);
  void ellipsePath(const Rect& rect);
  void roundedRectPath(const Rect& rect, double cornerRadius);
  void fill(const Color& color);
  void stroke();

  _cairo_surface* surface_;
  _cairo* cairo_;
  PixelSize pixels_;
  double scale_;
  State state_;
  std::vector<State> saved_;
};

}  // namespace corvella::platform
