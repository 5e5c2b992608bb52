#pragma once
// A view laid out like a marker with a label: an image, and the title to its right,
// vertically centred on the image, in the map labels' font, colour and halo
// (HXMapLabelSettings). An application can use it as a marker's icon view. Main thread
// only.
#include <memory>
#include <string>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace corvella {

class CORVELLA_EXPORT HXMarkerView : public platform::View {
 public:
  // Not opaque, without title, its image part 20 x 20 at (0, 0) and the view that size
  // too: `frame` is replaced at once. The title takes the map labels' font and colour as
  // they are now.
  static std::shared_ptr<HXMarkerView> initWithFrame(const platform::Rect& frame);

  // Shows `title` right of the image (with the map labels' halo when it is on) and resizes
  // the view: the label starts 4 points right of the image, is vertically centred on it
  // and is the title's size plus 8 points each way; the view is the image's width plus
  // the title's plus 8, and the image's height plus 8.
  void setTitle(const std::string& title);
  // Shown as large as fits the image part, keeping its proportions.
  void setImage(std::shared_ptr<platform::Image> image);
  const platform::Size& imageSize() const { return imageSize_; }
  // Without title the view becomes exactly the image's size; with one the title is laid
  // out again beside the new image size.
  void setImageSize(const platform::Size& size);

  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ImageView>& imageView() const { return imageView_; }

 private:
  explicit HXMarkerView(const platform::Rect& frame);

  platform::Size imageSize_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::ImageView> imageView_;
};

}  // namespace corvella
