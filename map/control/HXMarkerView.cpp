/*
 * Lays out an image with a title to its right by plain frame arithmetic. The stored image size
 * drives it: setting a title measures the text and derives the label's and the view's frames from
 * that size, and setting an image size stores it first, then lays an existing title out again.
 * Setting the image itself changes no frame; the picture is scaled into the size already set.
 */
#include "map/control/HXMarkerView.h"

#include "map/markers/HXMapLabelSettings.h"
#include "platform/graphics/text_attributes.h"
#include "platform/graphics/text_measuring.h"

namespace corvella {

namespace {

// The halo: the letters filled and outlined in white, 6 % of the font size wide.
constexpr double kHaloStrokeWidth = -6.0;
const platform::Color kHaloColor(1, 1, 1);
// Room between the image and the label, and around the title inside the label.
constexpr double kTitleGap = 4.0;
constexpr double kTitlePadding = 8.0;

}  // namespace

HXMarkerView::HXMarkerView(const platform::Rect& frame)
    : platform::View(frame),
      titleLabel_(std::make_shared<platform::Label>()),
      imageView_(std::make_shared<platform::ImageView>()) {
  setOpaque(false);
  titleLabel_->setFont(HXMapLabelSettings::mapLabelFont());
  titleLabel_->setTextColor(HXMapLabelSettings::mapLabelColor());
  // Must come before the next two lines, which copy this 20 x 20 frame to the image view and to
  // imageSize_.
  setFrame({{0, 0}, {20, 20}});
  imageView_->setFrame(this->frame());
  imageSize_ = this->frame().size;
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
}

std::shared_ptr<HXMarkerView> HXMarkerView::initWithFrame(const platform::Rect& frame) {
  auto view = std::shared_ptr<HXMarkerView>(new HXMarkerView(frame));
  view->addSubview(view->imageView_);
  view->addSubview(view->titleLabel_);
  return view;
}

void HXMarkerView::setTitle(const std::string& title) {
  if (HXMapLabelSettings::isMapLabelHaloEnabled()) {
    titleLabel_->setAttributedText(
        {title, std::nullopt, HXMapLabelSettings::mapLabelColor(), kHaloStrokeWidth, kHaloColor});
  } else {
    titleLabel_->setText(title);
  }
  platform::TextAttributes measuring;
  measuring.font = titleLabel_->font();
  const platform::Size ts = platform::sizeOfText(title, measuring);
  // With an image of 36 x 36 and a text of 50 x 12 the label is 58 x 20 at x = 40, y = (36 - 20) *
  // 0.5 = 8. A label taller than the image gets a negative y.
  titleLabel_->setFrame(
      {{imageSize_.width + kTitleGap, (imageSize_.height - (ts.height + kTitlePadding)) * 0.5},
       {ts.width + kTitlePadding, ts.height + kTitlePadding}});
  setFrame({{0, 0}, {ts.width + imageSize_.width + kTitlePadding, imageSize_.height + kTitlePadding}});
}

void HXMarkerView::setImage(std::shared_ptr<platform::Image> image) {
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  imageView_->setImage(std::move(image));
}

void HXMarkerView::setImageSize(const platform::Size& size) {
  imageSize_ = size;
  const platform::Rect imageFrame{{0, 0}, size};
  imageView_->setFrame(imageFrame);
  if (titleLabel_->text().empty()) {
    setFrame(imageFrame);
  } else {
    setTitle(titleLabel_->text());
  }
}

}  // namespace corvella
