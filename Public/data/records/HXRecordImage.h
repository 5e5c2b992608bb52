#pragma once
// Records hold decoded images (icons, pictures) that map display and the image providers
// set; the image itself is the platform's.
#include <memory>

namespace corvella::platform {
class Image;
}

namespace corvella {

using HXImagePtr = std::shared_ptr<corvella::platform::Image>;

}  // namespace corvella
