#pragma once
// Images of a bundle by name, as the platform's named-image lookup finds them.
#include <memory>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/graphics/image.h"
#include "platform/storage/bundle.h"

namespace corvella::platform {

// The image `name` in the bundle's resource folder. A name without the extension .png,
// .jpg or .jpeg is looked for as PNG, then as JPEG; variants for a scale carry "@2x" or "@3x" before the
// extension. The variant of the main screen's scale (rounded, 1 to 3) comes first, then
// the lower ones down to the plain name, then the higher ones; the image gets the scale
// of the variant found. A name is one file name: empty names, names with "/" or a NUL
// byte and "." or ".." find nothing (the name may come from content, and must not reach
// outside the bundle). Nothing found or not decodable: nullptr and `error`.
CORVELLA_EXPORT std::shared_ptr<Image> imageNamed(const Bundle& bundle, std::string_view name,
                                                  HXError* error = nullptr);

}  // namespace corvella::platform
