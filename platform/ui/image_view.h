#pragma once
// An image view: shows an image in its bounds, stretched, fitted or centred.
#include <memory>

#include "platform/foundation/export.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace corvella::platform {

enum class ContentMode {
  ScaleToFill,     // stretched over the bounds
  ScaleAspectFit,  // as large as fits, keeping its proportions, centred
  Center,          // at its own size, centred (it may reach beyond the bounds)
};

class CORVELLA_EXPORT ImageView : public View {
 public:
  // Without image, stretching; it takes no touches and is not opaque.
  ImageView();
  explicit ImageView(const Rect& frame);
  // Sized to the image.
  explicit ImageView(std::shared_ptr<Image> image);

  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }

  // Where the image is drawn in the bounds; the zero rectangle without image.
  Rect imageRect() const;

  // The image's size in points; none without image.
  Size intrinsicContentSize() const override;
  Size sizeThatFits(const Size& size) const override;
  void draw(ImageContext& context) const override;

 private:
  std::shared_ptr<Image> image_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
};

// The largest rectangle of the proportions of `size` inside `rect`, centred in it.
CORVELLA_EXPORT Rect aspectFitRect(const Size& size, const Rect& rect);

}  // namespace corvella::platform
