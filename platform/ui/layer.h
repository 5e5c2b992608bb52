#pragma once
// Layers: the look of a view beyond its content (rounded corners, a border, a shadow) and
// pictures of their own stacked on it (sublayers, such as gradients).
//
// Every view has one layer, which holds the view's background colour, alpha, hidden flag
// and clipping (the view's accessors read and write them there) and is placed by the view:
// the frame of a view's own layer is not used. A layer made on its own is placed by its
// frame in the coordinates of the layer or view it is a sublayer of. Main thread only,
// like views.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/image_context.h"

namespace corvella::platform {

class CORVELLA_EXPORT Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer() = default;
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Where a layer made on its own lies in its superlayer; (0, 0, 0, 0) at first.
  const Rect& frame() const { return frame_; }
  void setFrame(const Rect& frame) { frame_ = frame; }
  Rect bounds() const { return {{0, 0}, frame_.size}; }

  // None: nothing is drawn under the content.
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  // 0 (invisible) to 1; values outside are clamped, NaN counts as 0.
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  // Whether content, sublayers and subviews are cut at the (rounded) bounds.
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

  // Rounds the corners of the background and the border (and of the clip when masking),
  // in points; at most half the shorter side takes effect.
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  // A border drawn inside the bounds over everything else; none without a colour or width.
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  const std::optional<Color>& borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<Color> color) { borderColor_ = color; }

  // The shadow the layer casts: the shape of everything it draws, in the shadow colour
  // at the shadow opacity, moved by the offset and blurred over the radius. Opacity 0
  // (the default) casts none; the colour is black, the offset (0, -3), the radius 3.
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color) { shadowColor_ = color; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity);
  const Size& shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(const Size& offset) { shadowOffset_ = offset; }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius) { shadowRadius_ = radius; }
  // The shadow as the drawing casts it; none when the layer casts none.
  std::optional<Shadow> shadow() const;

  // Back to front; drawn over the layer's content.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  void addSublayer(const std::shared_ptr<Layer>& layer);
  // At `index` in the sublayers (0: at the back); an index past the end adds it at the
  // front. The layer leaves its former superlayer. A layer cannot hold itself or one of
  // its superlayers: such a call is ignored.
  void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
  void removeFromSuperlayer();

  // Draws what the layer shows of its own in its bounds; a plain layer shows nothing.
  virtual void drawContent(ImageContext& context) const;
  // Draws the layer, made on its own, with its sublayers, into `context` whose origin is
  // the layer's top-left corner.
  void render(ImageContext& context) const;

  // The pieces of drawing that a view's drawing puts around its content.
  void drawBackground(ImageContext& context, const Rect& bounds) const;
  void drawBorder(ImageContext& context, const Rect& bounds) const;
  void drawSublayers(ImageContext& context) const;
  // Whether the layer must be drawn as one group (it is half transparent or casts a shadow).
  bool drawsAsGroup() const { return opacity_ < 1 || shadow().has_value(); }

 private:
  Rect frame_;
  std::optional<Color> backgroundColor_;
  bool hidden_ = false;
  double opacity_ = 1;
  bool masksToBounds_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  std::optional<Color> borderColor_;
  std::optional<Color> shadowColor_ = Color(0, 0, 0);
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<Layer> superlayer_;
};

}  // namespace corvella::platform
