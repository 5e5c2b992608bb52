/*
 * Passes sized image requests to the provider made at construction, or answers ImageNotFound when
 * a subclass chose to have none. The static overload needs no instance.
 */
#include "Public/data/providers/HXImageProvider.h"

#include "Public/data/providers/HXPngImageProvider.h"
#include "platform/dispatch/dispatch_queue.h"

namespace corvella {

HXImageProvider::HXImageProvider() : pngImageProvider_(std::make_shared<HXPngImageProvider>()) {}

// Leaves pngImageProvider_ null. HXPngImageProvider builds its base this way, because the default
// constructor would make another HXPngImageProvider, and so on without end.
HXImageProvider::HXImageProvider(AnswersItself) {}

HXImageProvider::~HXImageProvider() = default;

void HXImageProvider::getImageFromUrlStringAsync(const std::string& url, platform::Size size,
                                                 HXImageCompletion completion) {
  if (pngImageProvider_) {
    pngImageProvider_->getImageFromUrlStringAsync(url, size, std::move(completion));
  } else if (completion) {
    // A provider that answers itself but does not: still one answer, on the main queue.
    platform::DispatchQueue::main().async([completion = std::move(completion)] {
      completion(nullptr, HXSDKError(HXErrorCode::ImageNotFound));
    });
  }
}

void HXImageProvider::getImageFromUrlStringAsync(const std::string& url, HXImageCompletion completion) {
  // The temporary may go before the answer comes: its queued work captures the URLs, file and
  // completion, not the provider.
  HXPngImageProvider().getImageFromUrlStringAsync(url, platform::Size{0, 0}, std::move(completion));
}

}  // namespace corvella
