/*
 * Draws shapes, images, gradients and text through cairo into a pixel buffer that the context
 * owns, and hands the pixels out as an Image. A shape is made cairo's current path, then fill or
 * stroke sets the source and uses the path up. Colours, line width and alpha are kept in state_,
 * while the transformation, clip, cap and join are kept by cairo, so saveState and restoreState
 * move both stacks in step. Transparency layers build on those stacks and end in the reverse order
 * of their beginning.
 */
#include "platform/graphics/image_context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/graphics/alpha_blur.h"
#include "platform/graphics/cairo_source_surface.h"
#include "platform/graphics/image_error.h"
#include "platform/graphics/main_screen.h"
#include "platform/graphics/text_layout.h"

namespace corvella::platform {

namespace {

// `rect` with a positive width and height, or nothing when it covers no area (cairo's
// state breaks for good on a transformation that scales by 0 or by a non-finite value).
std::optional<Rect> drawable(Rect rect) {
  // A negative side is turned around over the same area: x 10 with width -4 becomes x 6 with width
  // 4.
  if (rect.size.width < 0)
    rect = {{rect.origin.x + rect.size.width, rect.origin.y}, {-rect.size.width, rect.size.height}};
  if (rect.size.height < 0)
    rect = {{rect.origin.x, rect.origin.y + rect.size.height}, {rect.size.width, -rect.size.height}};
  // The negated test also refuses a NaN width or height.
  if (!(rect.size.width > 0 && rect.size.height > 0) || !std::isfinite(rect.origin.x) ||
      !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
    return std::nullopt;
  return rect;
}

bool isFinite(const cairo_matrix_t& m) {
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
    if (!std::isfinite(v)) return false;
  return true;
}

// Applies the transformation when it, and the result, can be undone and are finite.
void transform(cairo_t* cairo, const cairo_matrix_t& matrix) {
  cairo_matrix_t result;
  cairo_get_matrix(cairo, &result);
  // The new matrix comes first, so it acts in the current user space: after scaleBy(2, 2),
  // translateBy(10, 0) moves by 20 in the outer units.
  cairo_matrix_multiply(&result, &matrix, &result);
  cairo_matrix_t inverse = result;
  // The inversion overwrites its argument, hence the copy. A refused transformation leaves the
  // current one in force.
  if (!isFinite(matrix) || !isFinite(result) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
  cairo_set_matrix(cairo, &result);
}

}  // namespace

std::unique_ptr<ImageContext> ImageContext::create(Size size, bool opaque, double scale, HXError* error) {
  // A scale of 0 asks for the main screen's scale, which then has to pass the same check.
  if (scale == 0) scale = MainScreen::scale();
  if (!std::isfinite(scale) || scale < 0) {
    setImageError(error, ImageErrorCode::InvalidArgument,
                  "an image context's scale must be a positive number");
    return nullptr;
  }
  const std::int64_t width = Image::pixelsForPoints(size.width, scale);
  const std::int64_t height = Image::pixelsForPoints(size.height, scale);
  if (width <= 0 || height <= 0) {
    setImageError(error, ImageErrorCode::Empty, "an image context needs at least one pixel");
    return nullptr;
  }
  if (!imageFitsLimits(width, height)) {
    setImageError(error, ImageErrorCode::TooLarge, "an image context of that size is too large");
    return nullptr;
  }
  // The pixels live in a buffer of the context's own, which finishImage hands to the image.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width));
  // The vector starts as zeros, which is fully transparent. The surface only points into it.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height), stride);
  cairo_t* cairo = cairo_create(surface);
  // cairo_create returns a context even on failure and takes over an error of the surface, so this
  // one check covers both calls.
  if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
    setImageError(error, ImageErrorCode::InvalidArgument,
                  std::string("cannot draw: ") + cairo_status_to_string(cairo_status(cairo)));
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  if (opaque) {
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_paint(cairo);
  }
  // From here on one unit of the drawing is one point, whatever the scale.
  cairo_scale(cairo, scale, scale);
  return std::unique_ptr<ImageContext>(new ImageContext(
      std::move(pixels), stride, surface, cairo, {static_cast<int>(width), static_cast<int>(height)}, scale));
}

// The surface already points at the vector's storage. Moving the vector keeps that storage in
// place; a copy would leave cairo drawing into freed memory.
ImageContext::ImageContext(std::vector<std::uint8_t> pixels, int stride, cairo_surface_t* surface,
                           cairo_t* cairo, PixelSize pixelSize, double scale)
    : pixels_(std::move(pixels)),
      stride_(stride),
      surface_(surface),
      cairo_(cairo),
      pixelSize_(pixelSize),
      scale_(scale) {}

// pixels_ is freed only after this body has run, so the surface never outlives its buffer.
ImageContext::~ImageContext() {
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
}

void ImageContext::setLineWidth(double width) {
  // A width of 0 makes stroke draw nothing.
  state_.lineWidth = std::isfinite(width) && width > 0 ? width : 0;
}

void ImageContext::setLineCap(LineCap cap) {
  // Kept by cairo alone, whose own save and restore cover it; state_ needs no copy.
  cairo_set_line_cap(cairo_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
}

void ImageContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(cairo_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
}

void ImageContext::setAlpha(double alpha) {
  state_.alpha = alpha >= 0 ? std::min(alpha, 1.0) : 0;
}  // NaN fails >= 0

void ImageContext::setShouldAntialias(bool antialias) {
  cairo_set_antialias(cairo_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void ImageContext::saveState() {
  saved_.push_back(state_);
  cairo_save(cairo_);
}

void ImageContext::restoreState() {
  // An unmatched restore is ignored; passed on, it would put the cairo context into an error state
  // that stops all later drawing.
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
  cairo_restore(cairo_);
}

void ImageContext::translateBy(double dx, double dy) {
  cairo_matrix_t matrix;
  cairo_matrix_init_translate(&matrix, dx, dy);
  transform(cairo_, matrix);
}

void ImageContext::rotateBy(double radians) {
  if (!std::isfinite(radians)) return;
  cairo_matrix_t matrix;
  cairo_matrix_init_rotate(&matrix, radians);
  transform(cairo_, matrix);
}

void ImageContext::scaleBy(double sx, double sy) {
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, sx, sy);
  transform(cairo_, matrix);
}

void ImageContext::concatenate(const AffineTransform& t) {
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
  transform(cairo_, matrix);
}

void ImageContext::clipToRect(const Rect& rect) {
  // Stays empty when the rectangle covers no area, and then nothing can be drawn until the clip is
  // restored.
  DrawingPath path;
  if (const auto r = drawable(rect))
    path.addPolygon({r->origin, {r->maxX(), r->minY()}, {r->maxX(), r->maxY()}, {r->minX(), r->maxY()}});
  clipToPath(path);
}

void ImageContext::clipToRoundedRect(const Rect& rect, double cornerRadius) {
  if (const auto r = drawable(rect)) {
    roundedRectPath(*r, cornerRadius);
  } else {
    // The empty path clips everything away, as in clipToRect.
    cairo_new_path(cairo_);
  }
  // Clipping obeys the fill rule, which an earlier path may have left at even-odd.
  cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cairo_);
}

void ImageContext::beginTransparencyLayer(const Rect& area, const std::optional<Shadow>& shadow) {
  // The current alpha is put aside for the finished layer. Inside, drawing starts at alpha 1, so
  // overlapping shapes do not show through each other when the layer is faded as a whole.
  Layer layer{0, state_.alpha, std::nullopt};
  Rect kept = drawable(area).value_or(Rect{});
  if (shadow && shadow->color.alpha() > 0 && kept.size.width > 0) {
    double dx = shadow->offset.width, dy = shadow->offset.height;
    if (std::isfinite(dx) && std::isfinite(dy)) {
      // paintShadow works in device pixels, so the offset is converted now, under the
      // transformation in force when the layer begins.
      cairo_user_to_device_distance(cairo_, &dx, &dy);
      cairo_matrix_t m;
      cairo_get_matrix(cairo_, &m);
      const double blur = std::isfinite(shadow->blur) ? std::max(shadow->blur, 0.0) : 0.0;
      // The deviation is half the blur times the mean scale, the root of the determinant: a blur
      // of 6 at scale 2 gives 3 x 2 = 6 pixels.
      layer = {0,  state_.alpha, shadow->color,
               dx, dy,           blur / 2 * std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx))};
      // Room for the shadow: the area, moved, and three deviations of blur around it.
      const double spread = 1.5 * blur;
      // For an area from x 10 to 30, an offset of 5 and a blur of 4, the spread is 6, so left is
      // 10 - 6 = 4 and right is 35 + 6 = 41.
      const double left = std::min(kept.minX(), kept.minX() + shadow->offset.width) - spread;
      const double top = std::min(kept.minY(), kept.minY() + shadow->offset.height) - spread;
      const double right = std::max(kept.maxX(), kept.maxX() + shadow->offset.width) + spread;
      const double bottom = std::max(kept.maxY(), kept.maxY() + shadow->offset.height) + spread;
      kept = {{left, top}, {right - left, bottom - top}};
    }
  }
  // The order matters. The clip before the push sets how large the group is and leaves room for
  // the shadow; the clip after it limits only what is drawn inside. With the area as the outer
  // clip, the shadow would be cut off at its edge.
  saveState();
  clipToRect(kept);
  cairo_push_group(cairo_);
  clipToRect(area);
  // Taken after the saveState above, so it counts the layer's own entry. With 2 states saved
  // before, it is 3: the end drops whatever the content left above 3, and the last restoreState
  // returns to 2.
  layer.savedDepth = saved_.size();
  state_.alpha = 1;
  layers_.push_back(layer);
}

void ImageContext::endTransparencyLayer() {
  if (layers_.empty()) return;
  const Layer layer = layers_.back();
  layers_.pop_back();
  while (saved_.size() > layer.savedDepth) restoreState();
  // Saves left open inside the group would make this call fail, which is why the loop above comes
  // first.
  cairo_pattern_t* group = cairo_pop_group(cairo_);
  // Painted before the group, so that the content lies on top of its shadow.
  if (layer.shadowColor) paintShadow(group, layer);
  cairo_set_source(cairo_, group);
  // Uses the alpha from before the layer, not the one the content may have set.
  cairo_paint_with_alpha(cairo_, layer.alpha);
  cairo_pattern_destroy(group);
  restoreState();  // the state and clip from before the layer
}

void ImageContext::paintShadow(cairo_pattern_t* group, const Layer& layer) {
  cairo_surface_t* drawn = nullptr;
  // Needs direct access to 32-bit pixels; on any other kind of surface the layer is drawn without
  // its shadow.
  if (cairo_pattern_get_surface(group, &drawn) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(drawn) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(drawn) != CAIRO_FORMAT_ARGB32)
    return;
  // Cairo may hold back drawing, so it is flushed before the pixels are read.
  cairo_surface_flush(drawn);
  const int width = cairo_image_surface_get_width(drawn), height = cairo_image_surface_get_height(drawn);
  const int stride = cairo_image_surface_get_stride(drawn);
  const unsigned char* pixels = cairo_image_surface_get_data(drawn);
  if (!pixels || width <= 0 || height <= 0) return;
  // The layer's coverage, blurred, is the shadow's mask.
  const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Each pixel is a native-endian 0xAARRGGBB word, so shifting by 24 gives its alpha on any
    // machine. Colour does not matter for the mask.
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::ptrdiff_t{y} * stride);
    for (int x = 0; x < width; ++x)
      mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(maskStride) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(row[x] >> 24);
  }
  blurAlphaMask(mask, width, height, maskStride, layer.shadowSigma);
  cairo_surface_t* maskSurface =
      cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, width, height, maskStride);
  // The group's pixel (0, 0) lies at minus its device offset on the drawing.
  double offsetX = 0, offsetY = 0;
  // The group covers only the clipped part of the drawing. If it begins at device pixel 40, its
  // offset is -40, and a shadow moved by 5 puts the mask at 5 + 40 = 45.
  cairo_surface_get_device_offset(drawn, &offsetX, &offsetY);
  cairo_save(cairo_);
  // The mask and its offsets are already in device pixels; the current transformation would scale
  // them a second time.
  cairo_identity_matrix(cairo_);
  const Color& color = *layer.shadowColor;
  // The shadow fades with the layer: a colour alpha of 0.5 in a layer of alpha 0.5 gives 0.25.
  cairo_set_source_rgba(cairo_, color.red(), color.green(), color.blue(), color.alpha() * layer.alpha);
  cairo_mask_surface(cairo_, maskSurface, layer.shadowDx - offsetX, layer.shadowDy - offsetY);
  cairo_restore(cairo_);
  // The surface points into mask, so it goes before the vector does.
  cairo_surface_destroy(maskSurface);
}

void ImageContext::clipToPath(const DrawingPath& path, FillRule rule) {
  drawingPath(path);
  setFillRule(rule);
  cairo_clip(cairo_);  // an empty path clips everything away
}

void ImageContext::ellipsePath(const Rect& rect) {
  cairo_new_path(cairo_);
  // cairo_save does not cover the path, so the unit circle built under this scaling is still there
  // after the restore, as an ellipse.
  cairo_save(cairo_);
  cairo_translate(cairo_, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
  cairo_scale(cairo_, rect.size.width / 2, rect.size.height / 2);
  cairo_arc(cairo_, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cairo_);  // the path keeps its shape; the line width is not scaled
}

void ImageContext::roundedRectPath(const Rect& rect, double cornerRadius) {
  // The radius is at most half the shorter side: 30 on a 100 x 20 rectangle becomes 10. Callers
  // pass a rectangle from drawable, whose positive sides keep the upper bound of the clamp above
  // the lower.
  const double r = std::isfinite(cornerRadius)
                       ? std::clamp(cornerRadius, 0.0, std::min(rect.size.width, rect.size.height) / 2)
                       : 0.0;
  const double left = rect.origin.x, top = rect.origin.y, right = rect.origin.x + rect.size.width,
               bottom = rect.origin.y + rect.size.height;
  constexpr double quarter = std::numbers::pi / 2;
  cairo_new_path(cairo_);
  // cairo_arc draws a line from the current point to the start of its arc, and these lines are the
  // straight sides. With y growing downwards the arcs run clockwise from the top right; a radius
  // of 0 leaves plain corners.
  cairo_arc(cairo_, right - r, top + r, r, -quarter, 0);
  cairo_arc(cairo_, right - r, bottom - r, r, 0, quarter);
  cairo_arc(cairo_, left + r, bottom - r, r, quarter, 2 * quarter);
  cairo_arc(cairo_, left + r, top + r, r, 2 * quarter, 3 * quarter);
  cairo_close_path(cairo_);
}

void ImageContext::drawingPath(const DrawingPath& path) {
  cairo_new_path(cairo_);
  for (const auto& element : path.elements()) {
    const Point& p = element.point;
    // Points that are not finite are left out, while Close passes, as its point has no meaning.
    if (element.step != DrawingPath::Step::Close && !(std::isfinite(p.x) && std::isfinite(p.y))) continue;
    switch (element.step) {
      case DrawingPath::Step::Move:
        cairo_move_to(cairo_, p.x, p.y);
        break;
      case DrawingPath::Step::Line:
        cairo_line_to(cairo_, p.x, p.y);
        break;
      case DrawingPath::Step::Close:
        cairo_close_path(cairo_);
        break;
    }
  }
}

void ImageContext::setSource(const Color& color) {
  cairo_set_source_rgba(cairo_, color.red(), color.green(), color.blue(), color.alpha() * state_.alpha);
}

void ImageContext::fill(const Color& color) {
  setSource(color);
  // Filling also clears the current path.
  cairo_fill(cairo_);
}

void ImageContext::stroke() {
  if (state_.lineWidth <= 0) {
    // Drops the path, as cairo_stroke would have done, so the context is left without one either
    // way.
    cairo_new_path(cairo_);
    return;
  }
  setSource(state_.stroke);
  // Set right before stroking, because cairo measures the width under the transformation in force
  // at the stroke.
  cairo_set_line_width(cairo_, state_.lineWidth);
  cairo_stroke(cairo_);
}

void ImageContext::fillEllipse(const Rect& rect) {
  if (auto r = drawable(rect)) {
    ellipsePath(*r);
    fill(state_.fill);
  }
}

void ImageContext::strokeEllipse(const Rect& rect) {
  if (auto r = drawable(rect)) {
    ellipsePath(*r);
    stroke();
  }
}

void ImageContext::fillRoundedRect(const Rect& rect, double cornerRadius) {
  if (auto r = drawable(rect)) {
    roundedRectPath(*r, cornerRadius);
    fill(state_.fill);
  }
}

void ImageContext::strokeRoundedRect(const Rect& rect, double cornerRadius) {
  if (auto r = drawable(rect)) {
    roundedRectPath(*r, cornerRadius);
    stroke();
  }
}

void ImageContext::drawImage(const Image& image, const Rect& rect) {
  const auto r = drawable(rect);
  if (!r) return;
  // Declared before cairo_save, so it lives until cairo_restore has dropped the pattern made from
  // it.
  CairoSourceSurface source(image);
  cairo_save(cairo_);
  cairo_translate(cairo_, r->origin.x, r->origin.y);
  // Makes one unit one image pixel: a 64-pixel width drawn 32 points wide is scaled by 0.5. The
  // source and the clip below can then use pixel sizes.
  cairo_scale(cairo_, r->size.width / image.pixelWidth(), r->size.height / image.pixelHeight());
  cairo_set_source_surface(cairo_, source.get(), 0, 0);
  // Edge pixels are repeated outward, so that a stretched image does not fade at its
  // border; the clip keeps the drawing inside the rectangle.
  cairo_pattern_set_extend(cairo_get_source(cairo_), CAIRO_EXTEND_PAD);
  cairo_new_path(cairo_);
  cairo_rectangle(cairo_, 0, 0, image.pixelWidth(), image.pixelHeight());
  cairo_clip(cairo_);
  cairo_paint_with_alpha(cairo_, state_.alpha);
  cairo_restore(cairo_);
}

void ImageContext::setFillRule(FillRule rule) {
  cairo_set_fill_rule(cairo_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void ImageContext::drawLinearGradient(std::vector<GradientStop> stops, Point start, Point end) {
  // Equal points give the gradient no direction, so nothing is drawn.
  if (stops.empty() || (start.x == end.x && start.y == end.y) || !std::isfinite(start.x) ||
      !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y))
    return;
  for (auto& stop : stops)
    stop.location = std::isfinite(stop.location) ? std::clamp(stop.location, 0.0, 1.0) : 0;
  // A stable sort keeps stops at the same location in the caller's order; two such stops make a
  // sharp change of colour, and swapping them would reverse it.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
  cairo_pattern_t* gradient = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (const auto& stop : stops) {
    const Color& c = stop.color;
    cairo_pattern_add_color_stop_rgba(gradient, stop.location, c.red(), c.green(), c.blue(), c.alpha());
  }
  // The paint below covers the whole clip, not just the stretch between the two points; the first
  // and last colours continue beyond them.
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
  cairo_save(cairo_);
  cairo_set_source(cairo_, gradient);
  cairo_paint_with_alpha(cairo_, state_.alpha);
  cairo_restore(cairo_);
  cairo_pattern_destroy(gradient);
}

void ImageContext::fillPath(const DrawingPath& path, FillRule rule) {
  drawingPath(path);
  setFillRule(rule);
  fill(state_.fill);
}

void ImageContext::strokePath(const DrawingPath& path) {
  drawingPath(path);
  stroke();
}

void ImageContext::drawText(std::string_view text, const Rect& rect, const TextAttributes& attributes,
                            bool truncateLastVisibleLine) {
  if (text.empty() || !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y)) return;
  const auto context = newSdkPangoContext();
  // Gives pango the current transformation. It comes before the layout is made, since a layout
  // does not notice later changes to its context by itself.
  pango_cairo_update_context(cairo_, context.get());
  const auto layout = layoutText(context.get(), text, rect.size, attributes, truncateLastVisibleLine);
  cairo_new_path(cairo_);
  // The sign of strokeWidth picks the mode: 0 only fills, a positive width only outlines, and a
  // negative one fills and then outlines on top.
  if (attributes.strokeWidth <= 0) {
    setSource(attributes.foregroundColor);
    // Pango places the top left corner of the layout at the current point, not the baseline of the
    // first line.
    cairo_move_to(cairo_, rect.origin.x, rect.origin.y);
    pango_cairo_show_layout(cairo_, layout.get());
  }
  // The width is a percentage of the font size: -3 at 20 points gives a line of 0.6.
  const double outline = std::abs(attributes.strokeWidth) / 100 * attributes.font.pointSize();
  if (outline > 0 && std::isfinite(outline)) {
    cairo_save(cairo_);
    cairo_move_to(cairo_, rect.origin.x, rect.origin.y);
    pango_cairo_layout_path(cairo_, layout.get());
    setSource(attributes.strokeColor.value_or(attributes.foregroundColor));
    cairo_set_line_width(cairo_, outline);
    cairo_stroke(cairo_);
    cairo_restore(cairo_);
  }
}

std::shared_ptr<Image> ImageContext::takeImage() const {
  if (finished_) return nullptr;
  // Brings pending drawing into pixels_, which is then copied, so the context can go on drawing
  // without changing the image.
  cairo_surface_flush(surface_);
  return Image::fromPixels(PixelFormat::ARGB32, pixelSize_.width, pixelSize_.height, stride_, pixels_,
                           scale_);
}

std::shared_ptr<Image> ImageContext::finishImage() {
  if (finished_) return nullptr;
  cairo_surface_finish(surface_);  // from now on drawing does nothing and touches no pixel
  finished_ = true;
  // The buffer is moved out, not copied. That is allowed only because the surface pointing at it
  // was finished above; finished_ makes later calls of this method and takeImage answer nullptr.
  return Image::fromPixels(PixelFormat::ARGB32, pixelSize_.width, pixelSize_.height, stride_,
                           std::move(pixels_), scale_);
}

}  // namespace corvella::platform
