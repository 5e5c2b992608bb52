#pragma once
// What map display gives the display rules through the services object: the class-level
// marker icon size (HXMapLabelSettings), 2D-model images from the display-rule manager,
// images of the application's resources, of resource bundles and of the SDK's own bundle
// (bundleImageNamed), the same pixels at another scale. Images at web addresses come
// through the image provider, put in front of these services; an empty image is none.
#include <functional>
#include <memory>

#include "platform/foundation/export.h"

namespace corvella {

class HXDisplayRuleManager;
class HXImageProvider;
struct HXServices;

// Makes `services.displayRules` map display's, its 2D-model images from `manager` and its
// web images from the image provider `imageProvider` gives at each request (the entry
// class's when none is given).
CORVELLA_EXPORT void HXInstallMapDisplayRuleServices(
    HXServices& services, std::shared_ptr<HXDisplayRuleManager> manager,
    std::function<std::shared_ptr<HXImageProvider>()> imageProvider = {});

}  // namespace corvella
