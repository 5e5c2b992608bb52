/*
 * Supplies display rules with what they need from the map side: the icon size setting, scaled 2D
 * model images and images from bundles. Model images are passed on to the display rule manager,
 * while bundle lookups are answered directly and give null when the bundle is not found. The
 * install function puts this object into the services and then sets up image loading with an image
 * provider source.
 */
#include "map/rules/HXMapDisplayRuleServices.h"

#include "Private/data/entry/HXImageLoadingServices.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/entry/HXCorvellaBundle.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/graphics/image.h"
#include "platform/graphics/named_image.h"
#include "platform/storage/bundle.h"

namespace corvella {

namespace {

class MapDisplayRuleServices : public HXDisplayRuleServices {
 public:
  explicit MapDisplayRuleServices(std::shared_ptr<HXDisplayRuleManager> manager)
      : manager_(std::move(manager)) {}

  HXIconSize mapIconSize() const override {
    const auto size = HXMapLabelSettings::mapIconSize();
    return {size.width, size.height};
  }

  void model2DImage(const std::string& url, double maxSize,
                    std::function<void(HXImagePtr)> completion) override {
    // The manager may be null; the caller then still gets an answer, a null image on the calling
    // thread.
    if (manager_) {
      manager_->model2DImageForURL(url, maxSize, std::move(completion));
    } else if (completion) {
      completion(nullptr);
    }
  }

  HXImagePtr mainResourceImage(const std::string& fileName) const override {
    const auto bundle = platform::Bundle::main();
    return bundle ? platform::imageNamed(*bundle, fileName) : nullptr;
  }

  HXImagePtr bundleImage(const std::string& bundlePath, const std::string& name) const override {
    const auto bundle = platform::Bundle::atPath(bundlePath);
    return bundle ? platform::imageNamed(*bundle, name) : nullptr;
  }

  // The image provider in front of these services answers web images.
  HXImagePtr imageAtURL(const std::string&) const override { return nullptr; }

  HXImagePtr sdkResourceImage(const std::string& name) const override { return bundleImageNamed(name); }

  HXImagePtr emptyImage() const override { return nullptr; }

  // A missing image counts as width 0, so callers need no null check of their own.
  double widthInPoints(const HXImagePtr& image) const override { return image ? image->size().width : 0; }

  HXImagePtr withScale(const HXImagePtr& image, double scale) const override {
    return image ? image->withScale(scale) : nullptr;
  }

 private:
  const std::shared_ptr<HXDisplayRuleManager> manager_;
};

}  // namespace

void HXInstallMapDisplayRuleServices(HXServices& services, std::shared_ptr<HXDisplayRuleManager> manager,
                                     std::function<std::shared_ptr<HXImageProvider>()> imageProvider) {
  services.displayRules = std::make_shared<MapDisplayRuleServices>(std::move(manager));
  // Replaces an empty source before it is handed on. The default asks the entry class at each
  // call, so it does not hold on to the provider present at installation.
  if (!imageProvider) imageProvider = [] { return Corvella::imageProvider(); };
  HXInstallImageLoading(services, std::move(imageProvider));
}

}  // namespace corvella
