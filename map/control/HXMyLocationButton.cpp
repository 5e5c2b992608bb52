#include "map/control/HXMyLocationButton.h"

#include "Public/data/entry/HXCorvellaBundle.h"
#include "platform/ui/layer.h"

namespace corvella {

namespace {

// The platform's named colours.
const platform::Color kGrey(0.5, 0.5, 0.5);
const platform::Color kLightGrey(2.0 / 3, 2.0 / 3, 2.0 / 3);
const platform::Color kWhite(1, 1, 1);

}  // namespace

HXMyLocationButton::HXMyLocationButton(const platform::Rect& frame) : platform::Button(frame) {}

std::shared_ptr<HXMyLocationButton> HXMyLocationButton::initWithFrame(const platform::Rect& frame) {
  // The image view joins the button only once the button is shared, so the look is set here.
  auto button = std::shared_ptr<HXMyLocationButton>(new HXMyLocationButton(frame));
  button->setTitleColor(kGrey, platform::ControlState::Normal);
  button->setImage(bundleImageNamed("Mylocation"), platform::ControlState::Normal);
  button->setBackgroundColor(kWhite);
  button->layer()->setBorderWidth(1.0);
  button->layer()->setBorderColor(kLightGrey);
  button->sizeToFit();
  button->setContentEdgeInsets({4.0, 4.0, 4.0, 4.0});
  return button;
}

}  // namespace corvella
