#pragma once
// A tile layer whose tiles are images at URLs: the layer's URL maker names the address of
// each tile, and the layer fetches it with a plain GET. A tile without address, an answer
// outside the 2xx statuses, a transport failure or bytes that are not an image give no
// tile.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/mapkit/tile_layer.h"

namespace corvella::platform {

class HttpSession;

class CORVELLA_EXPORT UrlTileLayer final : public TileLayer {
 public:
  // The address of tile (x, y, zoom), or none when there is no such tile. Called on the
  // thread that pumps the tiles.
  using UrlMaker =
      std::function<std::optional<std::string>(std::uint32_t x, std::uint32_t y, std::uint32_t zoom)>;

  // Fetches through `session` (the process's shared session when none is given).
  static std::shared_ptr<UrlTileLayer> create(UrlMaker urlMaker,
                                              std::shared_ptr<HttpSession> session = nullptr);

  void requestTile(std::uint32_t x, std::uint32_t y, std::uint32_t zoom,
                   std::shared_ptr<TileReceiver> receiver) override;

 private:
  UrlTileLayer(UrlMaker urlMaker, std::shared_ptr<HttpSession> session)
      : urlMaker_(std::move(urlMaker)), session_(std::move(session)) {}
  const UrlMaker urlMaker_;
  const std::shared_ptr<HttpSession> session_;
};

}  // namespace corvella::platform
