/*
 * Turns the image provider's asynchronous answer into the blocking imageAtURL that display rules
 * call. A wrapper object takes the place of the installed display-rule services, sends URL
 * requests through HXImageThroughProvider and forwards the rest. The waiting caller and the
 * provider's callback share one small answer object, so either may finish first.
 */
#include "Private/data/entry/HXImageLoadingServices.h"

#include "Public/data/providers/HXImageProvider.h"
#include "platform/dispatch/main_loop.h"
#include "platform/dispatch/semaphore.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/graphics/image.h"

namespace corvella {

namespace {

// Hands imageAtURL to the image provider and every other member to the services it wraps.
class ImageProviderDisplayRuleServices : public HXDisplayRuleServices {
 public:
  // Both arguments may be empty: without wrapped services the members fall back to simple
  // defaults, and without a provider imageAtURL gives no image.
  ImageProviderDisplayRuleServices(std::shared_ptr<HXDisplayRuleServices> wrapped,
                                   std::function<std::shared_ptr<HXImageProvider>()> imageProvider)
      : wrapped_(std::move(wrapped)), imageProvider_(std::move(imageProvider)) {}

  // Blocks the calling thread for up to the default limit. The provider is looked up at each call,
  // so one exchanged later is used without a new installation.
  HXImagePtr imageAtURL(const std::string& url) const override {
    auto provider = imageProvider_ ? imageProvider_() : nullptr;
    return provider ? HXImageThroughProvider(*provider, url) : nullptr;
  }

  HXIconSize mapIconSize() const override { return wrapped_ ? wrapped_->mapIconSize() : HXIconSize{}; }
  void model2DImage(const std::string& url, double maxSize,
                    std::function<void(HXImagePtr)> completion) override {
    if (wrapped_) {
      wrapped_->model2DImage(url, maxSize, std::move(completion));
    } else if (completion) {
      // The completion runs even when there is nothing to load with, so a caller waiting for it is
      // not left hanging.
      completion(nullptr);
    }
  }
  HXImagePtr mainResourceImage(const std::string& fileName) const override {
    return wrapped_ ? wrapped_->mainResourceImage(fileName) : nullptr;
  }
  HXImagePtr bundleImage(const std::string& bundlePath, const std::string& name) const override {
    return wrapped_ ? wrapped_->bundleImage(bundlePath, name) : nullptr;
  }
  HXImagePtr sdkResourceImage(const std::string& name) const override {
    return wrapped_ ? wrapped_->sdkResourceImage(name) : nullptr;
  }
  HXImagePtr emptyImage() const override { return wrapped_ ? wrapped_->emptyImage() : nullptr; }
  double widthInPoints(const HXImagePtr& image) const override {
    if (wrapped_) return wrapped_->widthInPoints(image);
    // Without wrapped services the image's own width is the answer, and 0 when there is no image.
    return image ? image->size().width : 0;
  }
  HXImagePtr withScale(const HXImagePtr& image, double scale) const override {
    if (wrapped_) return wrapped_->withScale(image, scale);
    return image ? image->withScale(scale) : nullptr;
  }

 private:
  const std::shared_ptr<HXDisplayRuleServices> wrapped_;
  const std::function<std::shared_ptr<HXImageProvider>()> imageProvider_;
};

}  // namespace

HXImagePtr HXImageThroughProvider(HXImageProvider& provider, const std::string& url,
                                  platform::Duration limit) {
  if (platform::isMainThread()) {
    platform::devLog("The image at a URL cannot be waited for on the main thread", platform::LogLevel::Error);
    return nullptr;
  }
  struct Answer {
    platform::Mutex mutex;  // image
    HXImagePtr image CORVELLA_GUARDED_BY(mutex);
    platform::Semaphore arrived;
  };
  // Held by both the caller and the callback: after a time-out the caller returns, and a late
  // answer still writes into living memory.
  auto answer = std::make_shared<Answer>();
  // The zero size stands for the image's own size, so no scaling is asked for.
  provider.getImageFromUrlStringAsync(url, platform::Size{0, 0}, [answer](HXImagePtr image, auto) {
    {
      platform::MutexLock lock(answer->mutex);
      answer->image = std::move(image);
    }
    // Signalled after the lock is released, so the woken caller does not run straight into a held
    // mutex.
    answer->arrived.signal();
  });
  if (!answer->arrived.wait(limit)) return nullptr;
  platform::MutexLock lock(answer->mutex);
  return answer->image;
}

// The earlier display rules are moved into the wrapper before the field is assigned, so the
// wrapper takes over this reference to them; none at all is allowed.
void HXInstallImageLoading(HXServices& services,
                           std::function<std::shared_ptr<HXImageProvider>()> imageProvider) {
  services.displayRules = std::make_shared<ImageProviderDisplayRuleServices>(std::move(services.displayRules),
                                                                             std::move(imageProvider));
}

}  // namespace corvella
