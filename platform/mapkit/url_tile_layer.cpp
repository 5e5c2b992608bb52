/*
 * Turns a tile request into an HTTP fetch and answers the receiver with the decoded image, or with
 * null when there is no address or no usable response.
 */
#include "platform/mapkit/url_tile_layer.h"

#include "platform/graphics/image_codec.h"
#include "platform/net/http_session.h"

namespace corvella::platform {

std::shared_ptr<UrlTileLayer> UrlTileLayer::create(UrlMaker urlMaker, std::shared_ptr<HttpSession> session) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<UrlTileLayer>(new UrlTileLayer(std::move(urlMaker), std::move(session)));
}

void UrlTileLayer::requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                               std::shared_ptr<TileReceiver> receiver) {
  const auto url = urlMaker_ ? urlMaker_(x, y, zoom) : std::nullopt;
  if (!url) {
    receiver->receiveTile(x, y, zoom, nullptr);
    return;
  }
  HttpRequest request;
  request.url = *url;
  auto& session = session_ ? *session_ : HttpSession::shared();
  // The callback captures the receiver but not the layer: the receiver lives until the answer, and
  // the layer may be gone by then.
  session.dataTask(std::move(request), [receiver, x, y, zoom](std::optional<Bytes> body,
                                                              std::optional<HttpResponse> response,
                                                              std::optional<HXError>) {
    const bool ok = body && response && response->statusCode >= 200 && response->statusCode < 300;
    receiver->receiveTile(
        x, y, zoom,
        ok ? decodeImage(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()))
           : nullptr);
  });
}

}  // namespace corvella::platform
