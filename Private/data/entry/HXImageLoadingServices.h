#pragma once
// The display rules' image loading through the image provider. A rule whose icon path is
// a web address asks the services for the image at that address (imageAtURL); that
// request goes to the image provider, so it is stored in the data set, read from there
// and from the application's resources offline, and sends credentials only to the
// service's own hosts.
#include <functional>
#include <memory>
#include <string>

#include "Private/data/services/HXServices.h"
#include "platform/dispatch/clock.h"

namespace corvella {

class HXImageProvider;

// The longest imageAtURL waits for the provider: a session wait and a download, each
// within the HTTP layer's time-out.
inline constexpr platform::Duration kHXImageAtURLLimit = std::chrono::seconds(120);

// The image at `url` at its own size from `provider`, waited for at most `limit` of the
// platform clock; none when it does not come in time, when the provider answers none, or
// on the main thread, where the provider delivers its images and so no wait could end.
HXImagePtr HXImageThroughProvider(HXImageProvider& provider, const std::string& url,
                                  platform::Duration limit = kHXImageAtURLLimit);

// Fills the services' image loading from the image provider that `imageProvider` gives
// at each request (the entry class's): `displayRules` becomes an object whose imageAtURL
// goes through that provider and whose other members are those of the display-rule
// services installed before (map display), or the built-in ones when there were none.
void HXInstallImageLoading(HXServices& services,
                           std::function<std::shared_ptr<HXImageProvider>()> imageProvider);

}  // namespace corvella
