#pragma once
// Drawing into a new image, in points, at a scale: the drawing surface of marker, label
// and cluster images, views and the map. Coordinates start at the top-left corner, y
// grows downwards, and everything is drawn over what is there (source over), through the
// current transformation, inside the current clip and at the current alpha. One thread
// at a time; contexts on different threads draw independently.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/drawing_path.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_attributes.h"

struct _cairo;
struct _cairo_pattern;
struct _cairo_surface;

namespace corvella::platform {

// Which areas of a path with crossing or nested subpaths are inside.
enum class FillRule {
  NonZero,  // where the outline winds round other than zero times
  EvenOdd,  // where a ray crosses the outline an odd number of times: nested rings are holes
};
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// The soft shadow under a transparency layer: the layer's shape in `color`, moved by
// `offset` points and blurred over about `blur` points (a Gaussian of half that
// deviation).
struct CORVELLA_EXPORT Shadow {
  Size offset;
  double blur = 0;
  Color color;
};

// A colour of a gradient at a fraction (0 to 1) of the way from its start to its end.
struct CORVELLA_EXPORT GradientStop {
  double location = 0;
  Color color;
};

class CORVELLA_EXPORT ImageContext {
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
  PixelSize pixelSize() const { return pixelSize_; }

  // The drawing state: fill and stroke colour (both opaque black at first), line width
  // (1 point at first; a negative or non-finite width counts as 0), line caps and joins
  // (butt and miter at first), the alpha everything drawn is multiplied by (1 at first,
  // clamped to 0..1, NaN counts as 0), antialiasing, the transformation and the clip.
  void setFillColor(const Color& color) { state_.fill = color; }
  void setStrokeColor(const Color& color) { state_.stroke = color; }
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setAlpha(double alpha);
  double alpha() const { return state_.alpha; }
  // Whether edges of shapes and clips are smoothed (on at first); without, a pixel is in
  // or out by its centre, so that pieces drawn side by side meet without a seam.
  void setShouldAntialias(bool antialias);
  // Saves the drawing state; restoreState brings back the last saved one (nothing
  // happens without one).
  void saveState();
  void restoreState();

  // Transformations apply to what is drawn after them, before the ones already in place.
  // One that cannot be undone (scaling by 0) or holds a value that is not a finite
  // number is ignored.
  void translateBy(double dx, double dy);
  // Turns the drawing clockwise (as seen, y growing downwards).
  void rotateBy(double radians);
  void scaleBy(double sx, double sy);
  void concatenate(const AffineTransform& transform);
  // Later drawing lands only inside `rect`, or the path's inside, and the clip before.
  void clipToRect(const Rect& rect);
  void clipToRoundedRect(const Rect& rect, double cornerRadius);
  void clipToPath(const DrawingPath& path, FillRule rule = FillRule::NonZero);

  // Gathers what is drawn up to the matching endTransparencyLayer into one picture, which
  // is then put onto the drawing at the alpha the state had here, over its shadow when one
  // is given: the parts of a half-transparent group do not show through each other. Inside,
  // drawing starts at alpha 1, the rest of the state as it was. Only what lies inside
  // `area` (in the current points) is kept; the shadow may reach beyond it. Layers nest;
  // states saved inside a layer and not restored are dropped at its end; an end without a
  // layer does nothing.
  void beginTransparencyLayer(const Rect& area, const std::optional<Shadow>& shadow = std::nullopt);
  void endTransparencyLayer();

  // The ellipse inside `rect`. Strokes are centred on the outline.
  void fillEllipse(const Rect& rect);
  void strokeEllipse(const Rect& rect);
  // `rect` with corners of `cornerRadius` (0 up to half the shorter side).
  void fillRoundedRect(const Rect& rect, double cornerRadius);
  void strokeRoundedRect(const Rect& rect, double cornerRadius);
  // The image stretched over `rect`.
  void drawImage(const Image& image, const Rect& rect);

  // Fills the clip with the colours of the stops, blended from `start` to `end` (in the
  // current points) at right angles to the line between them; before the first stop and
  // after the last their colours go on. Stops are taken in order of location (clamped to
  // 0..1); nothing is drawn without a stop or when start and end are one point.
  void drawLinearGradient(std::vector<GradientStop> stops, Point start, Point end);

  // The path's inside, with the fill colour.
  void fillPath(const DrawingPath& path, FillRule rule = FillRule::NonZero);
  // The path's lines, with the stroke colour, line width, caps and joins.
  void strokePath(const DrawingPath& path);

  // The text laid out in `rect` as boundingRectOfText (text_measuring.h) lays it out in
  // the rectangle's size, from its top-left corner, with the attributes' alignment inside
  // its width. Lines that pass its bottom are drawn too unless `truncateLastVisibleLine`.
  void drawText(std::string_view text, const Rect& rect, const TextAttributes& attributes,
                bool truncateLastVisibleLine = false);

  // What is drawn so far: an ARGB32 image of pixelSize() at the context's scale.
  // Drawing may go on afterwards.
  std::shared_ptr<Image> takeImage() const;
  // Ends the drawing and gives what was drawn without copying it; afterwards the context
  // draws nothing and both this and takeImage answer none.
  std::shared_ptr<Image> finishImage();

 private:
  struct State {
    Color fill;
    Color stroke;
    double lineWidth = 1;
    double alpha = 1;
  };
  // A transparency layer under way; its shadow in device pixels.
  struct Layer {
    std::size_t savedDepth;  // the size of saved_ just inside the layer
    double alpha;
    std::optional<Color> shadowColor;
    double shadowDx = 0, shadowDy = 0, shadowSigma = 0;
  };

  ImageContext(std::vector<std::uint8_t> pixels, int stride, _cairo_surface* surface, _cairo* cairo,
               PixelSize pixelSize, double scale);
  void ellipsePath(const Rect& rect);
  void roundedRectPath(const Rect& rect, double cornerRadius);
  void drawingPath(const DrawingPath& path);
  void paintShadow(_cairo_pattern* group, const Layer& layer);
  void setFillRule(FillRule rule);
  // Sets the colour, times the alpha, as the source.
  void setSource(const Color& color);
  void fill(const Color& color);
  void stroke();

  std::vector<std::uint8_t> pixels_;  // what surface_ draws into
  int stride_;
  _cairo_surface* surface_;
  _cairo* cairo_;
  PixelSize pixelSize_;
  bool finished_ = false;
  double scale_;
  State state_;
  std::vector<State> saved_;
  std::vector<Layer> layers_;
};

}  // namespace corvella::platform
