#include "map/directions/HXMapRouteLegButton.h"

#include <algorithm>

#include "map/markers/HXImageRenderer.h"
#include "platform/graphics/text_measuring.h"
#include "platform/ui/layer.h"

namespace corvella {

namespace {

constexpr double kSide = 20;
constexpr double kTitleMargin = 40;
constexpr double kTitleFontSize = 11;
const platform::Color kGrey(0.5, 0.5, 0.5);
const platform::Color kWhite(1, 1, 1);

}  // namespace

std::shared_ptr<HXMapRouteLegButton> HXMapRouteLegButton::initWithFrame(const platform::Rect& frame) {
  auto button = std::shared_ptr<HXMapRouteLegButton>(new HXMapRouteLegButton(frame));
  button->layer()->setCornerRadius(10.0);
  button->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Left);
  button->setBackgroundColor(kWhite);
  button->titleLabel()->setFont(platform::Font::systemFont(kTitleFontSize));
  button->setTitleColor(kGrey, platform::ControlState::Normal);
  button->setFrame({{0, 0}, {kSide, kSide}});
  button->imageView()->setFrame({{0, 0}, {kSide, kSide}});
  return button;
}

void HXMapRouteLegButton::setTitle(std::optional<std::string> title, platform::ControlState state) {
  platform::Button::setTitle(title, state);
  const platform::Size measured = title && !title->empty()
                                      ? platform::sizeOfText(*title, titleLabel()->textAttributes())
                                      : platform::Size{};
  const double width = measured.width == 0 ? kSide : measured.width + kTitleMargin;
  setFrame({{0, 0}, {width, std::max(measured.height, kSide)}});
  setTitleEdgeInsets({0, 6, 0, 6});
}

void HXMapRouteLegButton::setImage(std::shared_ptr<platform::Image> image, platform::ControlState state) {
  platform::Button::setImage(image ? HXImageRenderer::imageResize(image, {kSide, kSide}) : nullptr, state);
  setImageEdgeInsets({0, 0, 0, 0});
  imageView()->setContentMode(platform::ContentMode::ScaleAspectFit);
}

}  // namespace corvella
