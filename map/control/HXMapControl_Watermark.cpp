// The maker's logo on the map: bottom right, inside the map view's safe area, above its
// bottom padding; none for a white-label solution.
#include "Public/data/entry/HXCorvellaBundle.h"
#include "corvella_build_config.h"
#include "map/control/HXMapControl.h"
#include "platform/runtime/application.h"

namespace corvella {

namespace {

constexpr double kLogoWidth = 90;
constexpr double kLogoHeight = 32;

}  // namespace

void HXMapControl::setIsWatermarkEnabled(bool enabled) {
  // Without a change nothing happens, so enabling an enabled watermark does not run the setup
  // again.
  if (enabled == isWatermarkEnabled_) return;
  isWatermarkEnabled_ = enabled;
  if (enabled) {
    setupWatermark();
  } else if (const auto logo = watermark_.lock()) {
    logo->removeFromSuperview();
  }
}

void HXMapControl::setupWatermark() {
  // watermark_ is a weak reference: the view hierarchy keeps the logo alive, and no second one is
  // added while the first still exists.
  if (!isWatermarkEnabled_ || watermark_.lock()) return;
  const auto image = bundleImageNamed("halvex-on-map-logo");
  if (!image) return;
  auto logo = std::make_shared<platform::ImageView>(image);
  logo->setContentMode(platform::ContentMode::ScaleAspectFit);
  // Otherwise the view's frame would be turned into constraints of its own, which would conflict
  // with the ones activated below.
  logo->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The logo has to be in the map view before activation, because constraints between two views
  // need a common ancestor.
  map_->addSubview(logo);
  // Negative because y grows downwards: a bottom padding of 50 puts the logo 50 points above the
  // safe area's edge.
  bottomConstraint_ = logo->bottomAnchor().constraintEqualTo(map_->safeAreaLayoutGuide().bottomAnchor(),
                                                             -map_->padding().bottom);
  platform::LayoutConstraint::activate({
      logo->widthAnchor().constraintEqualToConstant(kLogoWidth),
      logo->heightAnchor().constraintEqualToConstant(kLogoHeight),
      bottomConstraint_,
      logo->rightAnchor().constraintEqualTo(map_->layoutMarginsGuide().rightAnchor()),
  });
  watermark_ = logo;
}

void HXMapControl::openHalvexSite() {
  platform::Application::shared().openUrl(CORVELLA_BUILD_MAKER_SITE_URL);
}

}  // namespace corvella
