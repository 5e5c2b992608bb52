#pragma once
// A route-network document: the solution's route networks, in document order.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Private/routing/HXRouteNetwork.h"
#include "platform/foundation/error.h"

namespace corvella {

class HXRouteNetworkData {
 public:
  // Reads a document: a JSON list of network objects. Elements that are not objects, and
  // network objects that cannot be read, are left out. A top level that is an object gives
  // no networks. Bytes that are not JSON give no networks and, when asked for, the
  // parser's error. The rows of a network are read one by one into their compact form,
  // so the document is never held whole.
  static std::shared_ptr<HXRouteNetworkData> initWithData(std::string_view bytes, HXError* error = nullptr);

  explicit HXRouteNetworkData(std::vector<std::shared_ptr<HXRouteNetwork>> networks)
      : networks_(std::move(networks)) {}

  const std::vector<std::shared_ptr<HXRouteNetwork>>& networks() const { return networks_; }

  // "<HXRouteNetworkData 0x...:\n  networks[N]\n    <network>...\n>"
  std::string debugDescription() const;

 private:
  std::vector<std::shared_ptr<HXRouteNetwork>> networks_;
};

}  // namespace corvella
