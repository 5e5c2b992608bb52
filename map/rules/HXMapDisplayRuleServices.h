#pragma once
// What map display gives the display rules through the services object
// (Private/data/services/HXServices.h): the class-level marker icon size, 2D-model images
// from the display-rule manager, images of the application's resources, of resource
// bundles and of the SDK's own bundle. Images at web addresses come through the entry
// class's image provider, which install() puts in front.
#include <memory>
#include <string>

#include "Private/data/services/HXServices.h"

namespace corvella {

class HXDisplayRuleManager;
class HXImageProvider;

class HXMapDisplayRuleServices : public HXDisplayRuleServices {
 public:
  explicit HXMapDisplayRuleServices(std::shared_ptr<HXDisplayRuleManager> manager);

  // Makes `services.displayRules` map display's, with web images loaded through the image
  // provider `imageProvider` gives (the entry class's when none is given).
  static void install(HXServices& services, std::shared_ptr<HXDisplayRuleManager> manager,
                      std::function<std::shared_ptr<HXImageProvider>()> imageProvider = {});

  HXIconSize mapIconSize() const override;
  void model2DImage(const std::string& url, double maxSize, std::function<void(HXImagePtr)> completion) override;
  HXImagePtr mainResourceImage(const std::string& fileName) const override;
  HXImagePtr bundleImage(const std::string& bundlePath, const std::string& name) const override;
  // None here: install() puts the image provider in front of these services.
  HXImagePtr imageAtURL(const std::string& url) const override;
  HXImagePtr sdkResourceImage(const std::string& name) const override;
  // None: an image without pixels.
  HXImagePtr emptyImage() const override;
  double widthInPoints(const HXImagePtr& image) const override;
  HXImagePtr withScale(const HXImagePtr& image, double scale) const override;

 private:
  const std::shared_ptr<HXDisplayRuleManager> manager_;
};

}  // namespace corvella
