#pragma once
// Images of icons, labels and messages, loaded from URL texts.
//
// HXImageProvider is what every image provider implements: an application may subclass
// it, override getImageFromUrlStringAsync and install its own provider on the entry
// class. Made as it is, an HXImageProvider hands every request to the SDK's own
// provider, HXPngImageProvider.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella {

class HXPngImageProvider;

// An image, or none and an error.
using HXImageCompletion = std::function<void(HXImagePtr image, std::optional<HXError> error)>;

class CORVELLA_EXPORT HXImageProvider {
 public:
  // Forwards to a new HXPngImageProvider.
  HXImageProvider();
  virtual ~HXImageProvider();
  HXImageProvider(const HXImageProvider&) = delete;
  HXImageProvider& operator=(const HXImageProvider&) = delete;

  // The image at `url`, asked for at `size` in points (0 x 0: at its own size). The
  // completion is required and is called exactly once.
  virtual void getImageFromUrlStringAsync(const std::string& url, platform::Size size,
                                          HXImageCompletion completion);

  // The image at `url` at its own size, through a new HXPngImageProvider.
  static void getImageFromUrlStringAsync(const std::string& url, HXImageCompletion completion);

 protected:
  // For providers that answer requests themselves: nothing to forward to.
  struct AnswersItself {};
  explicit HXImageProvider(AnswersItself);

 private:
  std::shared_ptr<HXPngImageProvider> pngImageProvider_;
};

}  // namespace corvella
