#include "map/rules/HXMapDisplayRuleServices.h"

#include "Private/data/entry/HXImageLoadingServices.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/entry/HXCorvellaBundle.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "platform/graphics/image.h"
#include "platform/graphics/named_image.h"
#include "platform/storage/bundle.h"

namespace corvella {

HXMapDisplayRuleServices::HXMapDisplayRuleServices(std::shared_ptr<HXDisplayRuleManager> manager)
    : manager_(std::move(manager)) {}

void HXMapDisplayRuleServices::install(HXServices& services, std::shared_ptr<HXDisplayRuleManager> manager,
                                       std::function<std::shared_ptr<HXImageProvider>()> imageProvider) {
  services.displayRules = std::make_shared<HXMapDisplayRuleServices>(std::move(manager));
  if (!imageProvider) imageProvider = [] { return Corvella::imageProvider(); };
  HXInstallImageLoading(services, std::move(imageProvider));
}

HXIconSize HXMapDisplayRuleServices::mapIconSize() const {
  const auto size = HXMapLabelSettings::mapIconSize();
  return {size.width, size.height};
}

void HXMapDisplayRuleServices::model2DImage(const std::string& url, double maxSize,
                                            std::function<void(HXImagePtr)> completion) {
  if (manager_) {
    manager_->model2DImageForURL(url, maxSize, std::move(completion));
  } else if (completion) {
    completion(nullptr);
  }
}

HXImagePtr HXMapDisplayRuleServices::mainResourceImage(const std::string& fileName) const {
  const auto bundle = platform::Bundle::main();
  return bundle ? platform::imageNamed(*bundle, fileName) : nullptr;
}

HXImagePtr HXMapDisplayRuleServices::bundleImage(const std::string& bundlePath, const std::string& name) const {
  const auto bundle = platform::Bundle::atPath(bundlePath);
  return bundle ? platform::imageNamed(*bundle, name) : nullptr;
}

HXImagePtr HXMapDisplayRuleServices::imageAtURL(const std::string&) const { return nullptr; }

HXImagePtr HXMapDisplayRuleServices::sdkResourceImage(const std::string& name) const { return bundleImageNamed(name); }

HXImagePtr HXMapDisplayRuleServices::emptyImage() const { return nullptr; }

double HXMapDisplayRuleServices::widthInPoints(const HXImagePtr& image) const {
  return image ? image->size().width : 0;
}

HXImagePtr HXMapDisplayRuleServices::withScale(const HXImagePtr& image, double scale) const {
  return image ? image->withScale(scale) : nullptr;
}

}  // namespace corvella
