#pragma once
// The SDK's resource bundle, "Corvella.bundle" (the map display's images and its map
// style file), and its images by name.
#include <memory>
#include <string_view>

#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/export.h"
#include "platform/storage/bundle.h"

namespace corvella {

class CORVELLA_EXPORT HXCorvellaBundle {
 public:
  HXCorvellaBundle() = delete;

  static constexpr char kBundleName[] = "Corvella.bundle";

  // "Corvella.bundle" in the folder of the SDK's own bundle (identifier "Corvella",
  // installed as share/corvella); nullptr when either is missing.
  static std::shared_ptr<const platform::Bundle> bundle();
};

// The image `name` of the SDK's resource bundle, as platform::imageNamed finds it
// (variants for the screen's scale, PNG or JPEG); nullptr when there is none.
CORVELLA_EXPORT HXImagePtr bundleImageNamed(std::string_view name);

}  // namespace corvella
