#pragma once
// The SDK's own image provider, the entry class's default.
//
// A request asks for the image at the size it is drawn at: "width" and "height" in pixels
// of the main screen (points times its scale) and "fitMode" "cover" are added after the
// URL's own query items. The answer is downloaded, conditionally, into the current API
// key's data set, one file per sized URL. When the download fails, or in offline mode,
// the image comes from what is stored: the data set's file of the URL without size, then
// the application's resource "res/cr<the URL's path, "/" as "_">".
//
// Every answer arrives on the main thread, after the call has returned: images decoded at
// the main screen's scale when a size was asked for (so they measure that size in points),
// else at scale 1; errors (101110, the SDK's domain, no user info) for a text that gives
// no URL with a host, no API key, a failed download or offline with nothing stored, and a
// downloaded file that is not an image. Holds no state: one instance may serve any number
// of callers at once.
#include <string>

#include "Public/data/providers/HXImageProvider.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXPngImageProvider : public HXImageProvider {
 public:
  HXPngImageProvider();

  void getImageFromUrlStringAsync(const std::string& url, platform::Size size,
                                  HXImageCompletion completion) override;
  using HXImageProvider::getImageFromUrlStringAsync;

  // The image of a URL text from what is stored only: the data set's file of the URL,
  // then the application's resource. No image: 101110, on the main thread.
  void getLocalImageFromUrlStringAsync(const std::string& url, HXImageCompletion completion);
};

}  // namespace corvella
