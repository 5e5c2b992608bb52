/*
 * Fetches images over the platform's shared HTTP session for tests, counting the requests, and
 * draws PNG images of a chosen size for a server to return.
 */
#include "tests/map/rules/http_image_provider.h"

#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_context.h"
#include "platform/net/http_session.h"

namespace corvella::testing {

void HttpImageProvider::getImageFromUrlStringAsync(const std::string& url, platform::Size,
                                                   HXImageCompletion completion) {
  // Counted before sending, so failed loads count too.
  ++requests;
  platform::HttpRequest request;
  request.url = url;
  platform::HttpSession::shared().dataTask(std::move(request), [completion = std::move(completion)](
                                                                   auto bytes, auto response, auto error) {
    // A reply with a status such as 404 is a failure even if it has bytes; the error is passed on
    // as it came.
    if (!bytes || !response || response->statusCode != 200) {
      completion(nullptr, error);
      return;
    }
    completion(
        platform::decodeImage(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())),
        std::nullopt);
  });
}

std::string pngOf(double width, double height) {
  // At scale 1.0 the width and height are pixels.
  auto context = platform::ImageContext::create({width, height}, true, 1.0);
  context->setFillColor(platform::Color(0, 0.5, 1));
  context->fillEllipse({{0, 0}, {width, height}});
  return *platform::encodePng(*context->finishImage());
}

}  // namespace corvella::testing
