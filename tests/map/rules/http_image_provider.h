#pragma once
// An application's image provider for the map tests: it loads the image at a URL over HTTP
// (from a loopback server) and answers on the HTTP layer's callback queue, as a provider
// that never touches the main thread would. It counts the requests it was given.
#include <atomic>
#include <string>

#include "Public/data/providers/HXImageProvider.h"

namespace corvella::testing {

class HttpImageProvider : public HXImageProvider {
 public:
  HttpImageProvider() : HXImageProvider(AnswersItself{}) {}
  void getImageFromUrlStringAsync(const std::string& url, platform::Size size,
                                  HXImageCompletion completion) override;

  std::atomic<int> requests{0};
};

// A PNG of `width` x `height` pixels: a blue ellipse on black.
std::string pngOf(double width, double height);

}  // namespace corvella::testing
