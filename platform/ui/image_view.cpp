/*
 * Works out where an image goes in the view's bounds for the content mode and draws it there.
 * Setting an image invalidates the intrinsic size; the constructor that takes an image also sizes
 * the frame from it.
 */
#include "platform/ui/image_view.h"

#include "platform/graphics/image_context.h"

namespace corvella::platform {

Rect aspectFitRect(const Size& size, const Rect& rect) {
  if (!(size.width > 0 && size.height > 0))
    return {{rect.minX() + rect.size.width / 2, rect.minY() + rect.size.height / 2}, {}};
  const double w = rect.size.width, h = rect.size.height;
  // A 40 x 20 size in 100 x 100 needs a height of 50 at full width, so it becomes 100 x 50, placed
  // 25 down; in 100 x 30 the height limits it to 60 x 30. It enlarges as well as shrinks.
  const Size fitted = h >= w / size.width * size.height ? Size{w, w / size.width * size.height}
                                                        : Size{h / size.height * size.width, h};
  return {{rect.minX() + (w - fitted.width) / 2, rect.minY() + (h - fitted.height) / 2}, fitted};
}

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setOpaque(false);
  setUserInteractionEnabled(false);
  setAccessibilityTraits(AccessibilityTraits::Image);
}

// The size is read here before the body moves the pointer away.
ImageView::ImageView(std::shared_ptr<Image> image) : ImageView(Rect{{0, 0}, image ? image->size() : Size{}}) {
  image_ = std::move(image);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
}

Rect ImageView::imageRect() const {
  if (!image_) return {};
  const Rect b = bounds();
  switch (contentMode_) {
    case ContentMode::ScaleToFill:
      return b;
    case ContentMode::ScaleAspectFit:
      return aspectFitRect(image_->size(), b);
    // An image larger than the bounds gets a negative offset: 50 wide in 30 starts 10 left of the
    // edge.
    case ContentMode::Center: {
      const Size s = image_->size();
      return {{b.minX() + (b.size.width - s.width) / 2, b.minY() + (b.size.height - s.height) / 2}, s};
    }
  }
  return b;
}

Size ImageView::intrinsicContentSize() const {
  return image_ ? image_->size() : Size{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
}

Size ImageView::sizeThatFits(const Size& size) const {
  return image_ ? image_->size() : View::sizeThatFits(size);
}

void ImageView::draw(ImageContext& context) const {
  if (image_) context.drawImage(*image_, imageRect());
}

}  // namespace corvella::platform
