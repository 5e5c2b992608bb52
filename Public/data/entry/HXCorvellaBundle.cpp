/*
 * Looks up the SDK's own bundle first and the resource bundle inside its folder second, afresh on
 * each call, so a missing bundle ends as a null image.
 */
#include "Public/data/entry/HXCorvellaBundle.h"

#include "platform/graphics/named_image.h"

namespace corvella {

std::shared_ptr<const platform::Bundle> HXCorvellaBundle::bundle() {
  const auto sdk = platform::Bundle::withIdentifier(platform::Bundle::kSdkIdentifier);
  if (!sdk) return nullptr;
  return platform::Bundle::atPath(sdk->resourceDirectory() / kBundleName);
}

HXImagePtr bundleImageNamed(std::string_view name) {
  const auto resources = HXCorvellaBundle::bundle();
  return resources ? platform::imageNamed(*resources, name) : nullptr;
}

}  // namespace corvella
